// Mouse buttons and modifier keys as the program's events report them: buttons 1 left,
// 2 right, 4 middle (0 for others); shift 1, control 2, alt 4. The window's widgets and
// the media player's library both raise such events.
#pragma once

#include <QtCore/qnamespace.h>

#include <cstdint>

#include "platform/ui.h"

namespace platform::qt {

inline std::int16_t ButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return kLeftButton;
        case Qt::RightButton:
            return kRightButton;
        case Qt::MiddleButton:
            return kMiddleButton;
        default:
            return 0;
    }
}

inline std::int16_t ShiftState(Qt::KeyboardModifiers modifiers) {
    std::int16_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

}  // namespace platform::qt
