#include "platform/qt/player/player_frame.h"

#include <QMetaObject>
#include <QScreen>
#include <QSignalBlocker>
#include <utility>

#include "platform/qt/player/status_trace.h"
#include "platform/qt/trace.h"
#include "session/playback_session.h"

namespace platform::qt {

PlayerFrame::PlayerFrame(mpv_handle* core, Callbacks callbacks) : callbacks_(std::move(callbacks)) {
    auto* host = new HostFrame();
    host->hidden = [this] {
        // The player cannot stay alone on the screen once its place in the window is gone.
        if (fullScreen_) SetFullScreen(false);
    };
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    auto* view = new PlayerView(core, host);
    hostLayout->addWidget(view);
    host_ = host;
    view_ = view;

    MpvVideoWindow* video = view->video;
    video->frameShown = [this] { callbacks_.frameShown(); };
    // A double-click on the picture goes to the player (it enters or leaves full screen). Queued
    // like the press: the picture may move to another window, which must not happen inside its own
    // event.
    video->doubleClicked = [this] {
        TracePlayer("double-click");
        QMetaObject::invokeMethod(
            queue_.get(), [this] { callbacks_.doubleClicked(); }, Qt::QueuedConnection);
    };
    video->mousePressed = [this](QMouseEvent& event) {
        const std::int16_t button = ButtonCode(event.button());
        if (button == 0) return;
        const std::int16_t shift = ShiftState(event.modifiers());
        const QPoint at = event.position().toPoint();
        TracePlayer("mouse " + std::to_string(button));
        QMetaObject::invokeMethod(
            queue_.get(), [this, button, shift, at] { callbacks_.pressed(button, shift, at.x(), at.y()); },
            Qt::QueuedConnection);
    };
    idleHider_ = std::make_unique<PointerIdleHider>();
    idleHider_->changed = [this](bool idle) {
        ShowBar();
        TracePlayer(idle ? "pointer hidden" : "pointer shown");
    };

    QObject::connect(view->playButton, &QToolButton::clicked, host, [this] { callbacks_.play(); });
    QObject::connect(view->stopButton, &QToolButton::clicked, host, [this] { callbacks_.stop(); });
    QObject::connect(view->muteButton, &QToolButton::toggled, host,
                     [this](bool on) { callbacks_.muteToggled(on); });
    QObject::connect(view->volumeSlider, &QSlider::valueChanged, host,
                     [this](int v) { callbacks_.volumeMoved(v); });
}

PlayerFrame::~PlayerFrame() {
    if (idleHider_) idleHider_->Stop();
    delete fullScreenWindow_.data();
    delete host_.data();
}

void PlayerFrame::FreeRenderer() {
    if (idleHider_) idleHider_->Stop();
    if (PlayerView* view = view_.data()) view->video->FreeRenderer();
}

bool PlayerFrame::SetFullScreen(bool on) {
    if (on == fullScreen_) return true;
    HostFrame* host = host_.data();
    PlayerView* view = view_.data();
    if (!host || !view) return false;
    if (!lumora::FullScreenAllowed(on, host->isVisible())) return false;
    if (on) {
        FullScreenWindow* window = fullScreenWindow_.data();
        if (!window) {
            window = new FullScreenWindow();
            window->leave = [this] { SetFullScreen(false); };
            fullScreenWindow_ = window;
        }
        // The picture's native window follows the view only into a window that exists natively.
        window->winId();
        QScreen* screen = host->screen();
        window->layout()->addWidget(view);
        view->show();
        if (screen) window->setGeometry(screen->geometry());
        window->showFullScreen();
        window->raise();
        window->activateWindow();
        idleHider_->Start({window->windowHandle(), view->video});
    } else {
        idleHider_->Stop();
        host->layout()->addWidget(view);
        view->show();
        if (FullScreenWindow* window = fullScreenWindow_.data()) window->hide();
        if (host->isVisible()) host->window()->activateWindow();
    }
    fullScreen_ = on;
    TracePlayer(on ? "fullscreen on" : "fullscreen off");
    return true;
}

void PlayerFrame::SetBarWanted(bool wanted) {
    barWanted_ = wanted;
    ShowBar();
}

void PlayerFrame::ShowBar() {
    if (PlayerView* view = view_.data()) view->bar->setVisible(barWanted_ && !idleHider_->Idle());
}

void PlayerFrame::ShowVolume(int volume) {
    if (PlayerView* view = view_.data()) {
        const QSignalBlocker quiet(view->volumeSlider);
        view->volumeSlider->setValue(volume);
    }
}

void PlayerFrame::ShowMuted(bool muted) {
    if (PlayerView* view = view_.data()) {
        {
            const QSignalBlocker quiet(view->muteButton);
            view->muteButton->setChecked(muted);
        }
        view->ShowMuted(muted);
    }
}

void PlayerFrame::ShowStatusLine(lumora::PlayerStatus status, int percent, const std::string& text) {
    if (PlayerView* view = view_.data()) view->status->setText(QString::fromStdString(text));
    TracePlayer(StatusTraceWord(status, percent, text));
}

// Drawn by our own renderer in the picture's paint pass rather than by mpv's OSD: between
// channels and after a failure the picture window paints black itself, and mpv's OSD lives only
// in the frames mpv renders.
void PlayerFrame::DrawOverPicture(const std::string& text) {
    if (PlayerView* view = view_.data()) view->video->SetCaption(QString::fromStdString(text));
    TracePlayer(text.empty() ? std::string("osd off") : "osd " + text);
}

void PlayerFrame::Blank() {
    if (PlayerView* view = view_.data()) view->video->ShowBlack();
}

}  // namespace platform::qt
