// The player's full screen, as people expect it of a player:
// - the window manager's full-screen state, not "stay on top": another program
//   brought to the front (Alt+Tab) comes in front of it;
// - Esc and F11 leave, F toggles (so it leaves too), and a double-click on the
//   picture toggles (wired by the player, which also enters with it);
// - the pointer and the player's bar go after a while without mouse movement
//   and come back with the next movement.
#pragma once

#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QPalette>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

namespace platform::qt {

inline constexpr int kPointerIdleMs = 3000;

// The player alone on the whole screen. leave runs on Esc, F11, F and a close request from the
// window manager.
class FullScreenWindow final : public QWidget {
  public:
    std::function<void()> leave;
    FullScreenWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setWindowTitle("Lumora");
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_F11), int(Qt::Key_F)}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, this, [this] {
                if (leave) leave();
            });
        }
    }

  protected:
    // Accepted: Qt's own quit closes every window and gives up if one refuses.
    void closeEvent(QCloseEvent* event) override {
        if (leave) leave();
        QWidget::closeEvent(event);
    }
};

// Hides the pointer and the bar over the watched windows after kPointerIdleMs without mouse
// movement, and brings them back on the next movement. Watches only between Start and Stop.
class PointerIdleHider final : public QObject {
  public:
    // idle(true) when they should go, idle(false) when they should come back.
    std::function<void(bool idle)> changed;

    PointerIdleHider() {
        timer_.setSingleShot(true);
        timer_.setInterval(kPointerIdleMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { SetIdle(true); });
    }

    // windows: every native window the pointer can be over (the picture is a window of its own).
    void Start(std::vector<QWindow*> windows) {
        Stop();
        for (QWindow* window : windows) {
            if (!window) continue;
            window->installEventFilter(this);
            windows_.emplace_back(window);
        }
        timer_.start();
    }

    void Stop() {
        timer_.stop();
        for (const QPointer<QWindow>& window : windows_) {
            if (window) window->removeEventFilter(this);
        }
        SetIdle(false);
        windows_.clear();
    }

    bool Idle() const { return idle_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
                SetIdle(false);
                timer_.start();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void SetIdle(bool idle) {
        if (idle == idle_) return;
        idle_ = idle;
        for (const QPointer<QWindow>& window : windows_) {
            if (!window) continue;
            if (idle)
                window->setCursor(Qt::BlankCursor);
            else
                window->unsetCursor();
        }
        if (changed) changed(idle);
    }

    QTimer timer_;
    std::vector<QPointer<QWindow>> windows_;
    bool idle_ = false;
};

}  // namespace platform::qt
