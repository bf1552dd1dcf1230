// Where the pointer is, kept from the mouse events of the program's own windows.
//
// Asking the X server for the pointer is a round trip that wakes both of Qt's threads, and
// the hover colouring asks ten times a second even while nothing moves. While the pointer is
// over one of the program's windows every move is reported to it anyway, so the last event
// already holds the answer. Whenever the pointer or a window could have moved without an
// event saying where (the pointer left, a button was let go outside the window, a window
// moved, was resized, shown or hidden, a drag), the next reading asks the server again, as it
// does while the pointer is outside the program's windows.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

#include "platform/backend.h"

namespace platform::qt {

class PointerWatch final : public QObject {
  public:
    // Watches every window of the application; the application must exist.
    PointerWatch();
    ~PointerWatch() override;
    PointerWatch(const PointerWatch&) = delete;
    PointerWatch& operator=(const PointerWatch&) = delete;

    // The pointer in logical screen pixels, as QCursor::pos() reports it.
    Point Position();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Follow(QPointF global);
    void Forget() { followed_ = false; }

    bool followed_ =
        false;  // at_ is where the last event put the pointer, and nothing since can have moved it
    QPoint at_;
    QElapsedTimer asked_;  // since the server was last asked
};

}  // namespace platform::qt
