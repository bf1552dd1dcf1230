// Where the system's twips meet the screen, and the only place that knows how.
//
// Qt places widgets, reports the pointer and describes screens in logical pixels: on a
// screen scaled to 150 % or 200 % (QT_SCALE_FACTOR, Xft.dpi) a logical pixel covers 1.5
// or 2 device pixels, and Qt does that arithmetic itself. The system's twips are
// fifteenths of a logical pixel, so that the window keeps its designed proportions
// whatever the scale. Device pixels never reach the system: mixing them with logical
// ones made the pointer and the labels disagree and put the mini window off the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>

#include "platform/backend.h"

class QScreen;
class QWidget;

namespace platform::qt {

inline constexpr int kTwipsPerPixel = 15;

// Twips to logical pixels: the nearest whole pixel, halves to the even neighbour.
int ToPixels(std::int32_t twips);
QRect ToPixels(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
QRect ToPixels(const Control& control);
QRect ToPixels(const Form& form);
// Logical pixels (a widget's geometry, a mouse event's position) to twips.
std::int32_t ToTwips(int pixels);
std::int32_t ToTwips(double pixels);  // the nearest whole pixel

// A point in logical screen pixels, relative to a widget's top left corner.
Point MapFromScreen(const QWidget& widget, Point screen);

// The screen a window is on (the primary one before it is shown), and the part of it that
// panels and docks leave free, in twips of the same screen coordinates as the window's place.
QScreen* ScreenOf(const QWidget* window);
Rect AvailableAreaTwips(const QWidget* window);

}  // namespace platform::qt
