// Text over the picture, for the modes where the player's bar (and the status
// line in it) is hidden: the floating and the mini window. There a dead channel
// would be a black rectangle without a word, so its failure, and the news that
// a dropped live stream is being reconnected, show over the picture for a few
// seconds. Playing, connecting and buffering show nothing.
//
// The text is drawn by our own renderer in the picture's paint pass rather
// than by mpv's OSD: between channels and after a failure the picture window
// paints black itself (mpv's last picture must not stay), and mpv's OSD lives
// only in the frames mpv renders.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/qt/mpv_status.h"

namespace platform::qt {

inline constexpr int kOnScreenTextMs = 4000;

// Whether a status goes over the picture when the bar is hidden.
inline bool ShowsOverPicture(PlayerStatus status) {
    return IsFailure(status) || status == PlayerStatus::Reconnecting;
}

class OnScreenText {
  public:
    // Receives the text to draw, or the empty text when it goes.
    explicit OnScreenText(std::function<void(const QString&)> draw) : draw_(std::move(draw)) {
        timer_.setSingleShot(true);
        timer_.setInterval(kOnScreenTextMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Clear(); });
    }

    void Show(const std::string& text) {
        shown_ = QString::fromStdString(text);
        draw_(shown_);
        timer_.start();
    }

    void Clear() {
        timer_.stop();
        if (shown_.isEmpty()) return;
        shown_.clear();
        draw_(shown_);
    }

    const QString& Shown() const { return shown_; }

  private:
    std::function<void(const QString&)> draw_;
    QTimer timer_;
    QString shown_;
};

}  // namespace platform::qt
