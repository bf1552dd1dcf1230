#include "platform/qt/window/screen_units.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "platform/form.h"
#include "platform/qt/x11_window.h"
#include "platform/ui.h"

namespace platform::qt {

int ToPixels(std::int32_t twips) {
    return TwipsToPixels(twips);
}

QRect ToPixels(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

QRect ToPixels(const Control& control) {
    return ToPixels(control.Left(), control.Top(), control.Width(), control.Height());
}

QRect ToPixels(const Form& form) {
    return ToPixels(form.Left(), form.Top(), form.Width(), form.Height());
}

std::int32_t ToTwips(int pixels) {
    return static_cast<std::int32_t>(pixels) * kTwipsPerPixel;
}

std::int32_t ToTwips(double pixels) {
    return ToTwips(static_cast<int>(std::lround(pixels)));
}

Point MapFromScreen(const QWidget& widget, Point screen) {
    const QPoint local = widget.mapFromGlobal(QPoint(screen.x, screen.y));
    return {local.x(), local.y()};
}

QScreen* ScreenOf(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

Rect AvailableAreaTwips(const QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) return {};
    QRect area = screen->availableGeometry();
    // Qt keeps the window manager's work area only while there is one monitor; with more it
    // gives each the whole monitor, panel included. The work area is in the server's pixels,
    // which a scaled screen divides from its top left corner on.
    if (const std::optional<QRect> work = X11WorkArea()) {
        const QRect monitor = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        const QRect logical(monitor.topLeft() + (work->topLeft() - monitor.topLeft()) / ratio,
                            work->size() / ratio);
        const QRect free = monitor & logical;
        if (!free.isEmpty()) area = free;
    }
    return {ToTwips(area.x()), ToTwips(area.y()), ToTwips(area.width()), ToTwips(area.height())};
}

}  // namespace platform::qt
