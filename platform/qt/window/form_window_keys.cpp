// The keyboard of a form's window, and the wheel over its media player.
//
// Keys go where the focus is: a text box of the form gets them first and edits
// with what it leaves; the window's own keys go to the form. A web page the user
// clicked into keeps every key but Esc, which (like a click elsewhere in the
// window) gives the keys back to the window.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>

#include "platform/keys.h"
#include "platform/media.h"
#include "platform/qt/mouse_codes.h"
#include "platform/qt/window/form_window.h"
#include "platform/qt/window/text_box.h"

namespace platform::qt {

namespace {

bool Inside(const QWidget* container, const QWidget* widget) {
    return container && widget && (container == widget || container->isAncestorOf(widget));
}

const TextBoxWidget* TextBoxOf(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto* box = dynamic_cast<const TextBoxWidget*>(at)) return box;
    }
    return nullptr;
}

}  // namespace

std::int16_t FormWindow::KeyCodeOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::int16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::int16_t>('0' + (key - Qt::Key_0));
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_F11:
            return VK_F11;
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // the + key without Shift
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Slash:
            return VK_SLASH;
        default:
            return 0;
    }
}

std::int16_t FormWindow::KeyShiftOf(const QKeyEvent& event) {
    std::int16_t shift = ShiftState(event.modifiers());
    // Shift+Tab arrives as its own key, sometimes without the modifier.
    if (event.key() == Qt::Key_Backtab) shift |= kShiftMask;
    return shift;
}

bool FormWindow::OwnsObject(QObject* object) const {
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window() == this;
    if (auto* window = qobject_cast<QWindow*>(object)) {
        // An embedded native window (the video) is a child window of ours.
        const QWindow* own = windowHandle();
        for (const QWindow* at = window->parent(); at; at = at->parent()) {
            if (at == own) return true;
        }
    }
    return false;
}

QWidget* FormWindow::HostOf(ControlKind kind) const {
    for (const auto& [control, mirror] : mirrors_) {
        if (control->kind() == kind) return mirror.widget;
    }
    return nullptr;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            return OwnsObject(watched) && RouteKey(watched, static_cast<QKeyEvent&>(*event));
        case QEvent::MouseButtonPress:
            if (OwnsObject(watched)) TakeKeysBackOnClick(watched);
            return false;
        case QEvent::FocusIn:
            if (OwnsObject(watched))
                KeepKeysFromUnclickedPage(watched, static_cast<QFocusEvent&>(*event).reason());
            return false;
        case QEvent::Wheel:
            return OwnsObject(watched) && RouteWheel(watched, static_cast<QWheelEvent&>(*event));
        default:
            return false;
    }
}

bool FormWindow::RouteKey(QObject* watched, QKeyEvent& event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key that nobody took travels up to the parents: it is routed once, where it started.
    if (widget && widget != QApplication::focusWidget() &&
        !(widget == this && !QApplication::focusWidget())) {
        return false;
    }
    const std::int16_t code = KeyCodeOf(event);
    if (code == 0) return false;
    const std::int16_t shift = KeyShiftOf(event);

    if (Inside(HostOf(ControlKind::WebBrowser), widget)) {
        if (code != VK_ESCAPE || shift != 0) return false;
        TakeKeysBack();
        return true;
    }
    if (const TextBoxWidget* box = TextBoxOf(widget)) return box->box().RaiseKeyDown(code, shift);
    return form_.RaiseKeyDown(code, shift);
}

void FormWindow::TakeKeysBack() {
    pageHasKeys_ = false;
    setFocus(Qt::OtherFocusReason);
}

void FormWindow::TakeKeysBackOnClick(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || TextBoxOf(widget)) return;
    const QWidget* page = HostOf(ControlKind::WebBrowser);
    if (Inside(page, widget)) {
        pageHasKeys_ = true;
    } else if (Inside(page, QApplication::focusWidget())) {
        TakeKeysBack();
    }
}

// The window system hands the focus to the page when the window is activated, and a page may
// take it when it loads: the keys stay with the window unless the user clicked into the page.
void FormWindow::KeepKeysFromUnclickedPage(QObject* watched, Qt::FocusReason reason) {
    if (pageHasKeys_ || reason == Qt::MouseFocusReason) return;
    if (!Inside(HostOf(ControlKind::WebBrowser), qobject_cast<QWidget*>(watched))) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!pageHasKeys_ && Inside(HostOf(ControlKind::WebBrowser), QApplication::focusWidget())) {
                setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

bool FormWindow::RouteWheel(QObject* watched, QWheelEvent& event) {
    // Only the picture itself: the control bar's slider has a wheel of its own.
    if (!qobject_cast<QWindow*>(watched)) return false;
    QWidget* host = HostOf(ControlKind::MediaPlayer);
    if (!host || !host->isVisible()) return false;
    const QPoint at = host->mapFromGlobal(event.globalPosition().toPoint());
    if (!host->rect().contains(at)) return false;
    const int delta = event.angleDelta().y();
    if (delta == 0) return false;
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    for (const auto& [control, mirror] : mirrors_) {
        if (control->kind() == ControlKind::MediaPlayer) {
            static_cast<MediaPlayer&>(const_cast<Control&>(*control)).RaisePlayerWheel(notches);
        }
    }
    return true;
}

}  // namespace platform::qt
