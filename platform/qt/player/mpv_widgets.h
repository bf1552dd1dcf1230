// The widgets of the media player control: the frame the backend places in the
// window, the picture with its control bar, and the full-screen window. They
// hold no playback state; the control wires their buttons and callbacks.
#pragma once

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHideEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/qt/mouse_codes.h"
#include "platform/qt/player/mpv_video.h"
#include "platform/ui.h"

namespace platform::qt {

inline constexpr int kControlBarHeight = 26;

// What the backend places in the window: the picture and the bar, or, while the player is in full
// screen, an empty black frame.
class HostFrame final : public QWidget {
  public:
    std::function<void()> hidden;
    HostFrame() {
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        setContextMenuPolicy(Qt::PreventContextMenu);
    }

  protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (hidden) hidden();
    }
};

enum class Glyph { Play, Stop, Sound, Muted };

// The bar's symbols, drawn light on the dark bar (the style's own media icons are dark).
inline QIcon BarIcon(Glyph glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(225, 225, 225);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (glyph) {
        case Glyph::Play:
            painter.drawPolygon(QPolygonF({{4, 2.5}, {13.5, 8}, {4, 13.5}}));
            break;
        case Glyph::Stop:
            painter.drawRect(QRectF(3.5, 3.5, 9, 9));
            break;
        case Glyph::Sound:
        case Glyph::Muted: {
            painter.drawPolygon(
                QPolygonF({{1.5, 5.5}, {4.5, 5.5}, {8.5, 2}, {8.5, 14}, {4.5, 10.5}, {1.5, 10.5}}));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
            if (glyph == Glyph::Sound) {
                painter.drawArc(QRectF(6, 5, 5, 6), -60 * 16, 120 * 16);
                painter.drawArc(QRectF(5, 2.5, 9, 11), -60 * 16, 120 * 16);
            } else {
                painter.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
                painter.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
            }
            break;
        }
    }
    return QIcon(pixmap);
}

// The picture with the control bar below it (play, stop, mute, volume and the status line).
class PlayerView final : public QWidget {
  public:
    PlayerView(mpv_handle* mpv, QWidget* parent) : QWidget(parent) {
        setContextMenuPolicy(Qt::PreventContextMenu);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        video = new MpvVideoWindow(mpv);
        layout->addWidget(QWidget::createWindowContainer(video, this), 1);  // takes the window
        bar = new QWidget(this);
        layout->addWidget(bar);
        BuildBar();
    }

    MpvVideoWindow* video;
    QWidget* bar;
    QToolButton* playButton = nullptr;
    QToolButton* stopButton = nullptr;
    QToolButton* muteButton = nullptr;
    QSlider* volumeSlider = nullptr;
    QLabel* status = nullptr;

    void ShowMuted(bool muted) { muteButton->setIcon(BarIcon(muted ? Glyph::Muted : Glyph::Sound)); }

  private:
    void BuildBar() {
        bar->setFixedHeight(kControlBarHeight);
        bar->setAutoFillBackground(true);
        QPalette dark = bar->palette();
        dark.setColor(QPalette::Window, QColor(32, 32, 32));
        dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
        dark.setColor(QPalette::Button, QColor(48, 48, 48));
        dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
        bar->setPalette(dark);
        bar->setContextMenuPolicy(Qt::PreventContextMenu);

        auto button = [this](Glyph glyph, const char* tip) {
            auto* b = new QToolButton(bar);
            b->setIcon(BarIcon(glyph));
            b->setToolTip(QString::fromUtf8(tip));
            b->setAccessibleName(QString::fromUtf8(tip));  // a picture: its tip says what it does
            b->setAutoRaise(true);
            b->setFocusPolicy(Qt::NoFocus);
            return b;
        };
        playButton = button(Glyph::Play, "播放");
        stopButton = button(Glyph::Stop, "停止");
        muteButton = button(Glyph::Sound, "静音");
        muteButton->setCheckable(true);
        volumeSlider = new QSlider(Qt::Horizontal, bar);
        volumeSlider->setRange(0, 100);
        volumeSlider->setFixedWidth(70);
        volumeSlider->setToolTip(QString::fromUtf8("音量"));
        volumeSlider->setAccessibleName(QString::fromUtf8("音量"));
        volumeSlider->setFocusPolicy(Qt::NoFocus);
        status = new QLabel(bar);
        // Long texts must not widen the player: the label takes what is left.
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 1, 6, 1);
        row->setSpacing(2);
        row->addWidget(playButton);
        row->addWidget(stopButton);
        row->addWidget(muteButton);
        row->addWidget(volumeSlider);
        row->addSpacing(8);
        row->addWidget(status, 1);
    }
};

}  // namespace platform::qt
