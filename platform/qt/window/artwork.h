// The pictures the program draws itself: its icon, the four mode pictures and
// the pointing-hand cursor. All are pixel art held in code, so they are exact
// at their only size and need no files at run time.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>

#include "platform/ui.h"

namespace platform::qt {

inline constexpr QPoint kHandHotSpot{12, 1};  // the tip of the index finger

// 16 x 16 pixels with a transparent background; a null image for Picture::None.
QImage PictureImage(Picture picture);
// The 32 x 32 pointing hand.
QImage HandImage();
QCursor HandCursor();

}  // namespace platform::qt
