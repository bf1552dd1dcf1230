// The window-manager calls the system makes, over a Form and the active backend.
#pragma once

#include <cstdint>

#include "platform/backend.h"
#include "platform/form.h"

namespace platform {

inline constexpr std::int32_t GWL_STYLE = -16;
inline constexpr std::int32_t HWND_TOPMOST = -1;
inline constexpr std::int32_t HWND_NOTOPMOST = -2;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;

std::int32_t GetWindowLongA(Form& form, std::int32_t index);
std::int32_t SetWindowLongA(Form& form, std::int32_t index, std::int32_t value);

// Places, sizes and orders the window in pixels; SWP_SHOWWINDOW also shows it.
bool SetWindowPos(Form& form, std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t flags);

WindowProc GetWindowProc(Form& form);
WindowProc SetWindowProc(Form& form, WindowProc proc);  // returns the previous one
std::int32_t CallWindowProcA(const WindowProc& proc, Form& form, std::uint32_t msg, std::int32_t wParam,
                             std::int32_t lParam);

}  // namespace platform
