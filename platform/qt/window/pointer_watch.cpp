#include "platform/qt/window/pointer_watch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

namespace platform::qt {

namespace {

// The hover tick reads the pointer once for each of its labels: readings this close share
// one answer from the server.
constexpr qint64 kShareMs = 5;
// Even while the events tell where the pointer is, the server is asked now and then, so that
// a case no event covers (another program grabbing the pointer, whose leave Qt may drop)
// cannot leave a stale answer for long.
constexpr qint64 kRecheckMs = 1000;

}  // namespace

PointerWatch::PointerWatch() {
    QCoreApplication::instance()->installEventFilter(this);
}

PointerWatch::~PointerWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

Point PointerWatch::Position() {
    const qint64 limit = followed_ ? kRecheckMs : kShareMs;
    if (!asked_.isValid() || asked_.elapsed() > limit) {
        at_ = QCursor::pos();
        asked_.start();
    }
    return {at_.x(), at_.y()};
}

void PointerWatch::Follow(QPointF global) {
    // QCursor::pos() rounds a scaled screen's position to the nearest logical pixel, too.
    at_ = global.toPoint();
    followed_ = true;
}

bool PointerWatch::eventFilter(QObject* watched, QEvent* event) {
    // A window gets every pointer event of its area before its widgets see them, whether
    // they track the mouse or not; widgets get copies, which are not needed here.
    if (!watched->isWindowType()) return false;
    const auto* window = static_cast<const QWindow*>(watched);
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Follow(static_cast<QMouseEvent*>(event)->globalPosition());
            break;
        case QEvent::Enter:
            if (const auto* enter = dynamic_cast<const QEnterEvent*>(event)) {
                Follow(enter->globalPosition());
            } else {
                Forget();
            }
            break;
        case QEvent::MouseButtonRelease: {
            // A window keeps the pointer while a button is held; let go outside it, the pointer is
            // elsewhere's to report.
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
            if (QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(at.toPoint())) {
                Follow(at);
            } else {
                Forget();
            }
            break;
        }
        case QEvent::Leave:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::DragEnter:
        case QEvent::DragLeave:
        case QEvent::Drop:
            Forget();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace platform::qt
