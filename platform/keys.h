// Key codes as the key events report them (the window system's virtual keys),
// and the shift state bits that come with them.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

inline constexpr std::int16_t VK_TAB = 0x09;
inline constexpr std::int16_t VK_RETURN = 0x0D;
inline constexpr std::int16_t VK_ESCAPE = 0x1B;
inline constexpr std::int16_t VK_SPACE = 0x20;
inline constexpr std::int16_t VK_PRIOR = 0x21;  // Page Up
inline constexpr std::int16_t VK_NEXT = 0x22;   // Page Down
inline constexpr std::int16_t VK_LEFT = 0x25;
inline constexpr std::int16_t VK_UP = 0x26;
inline constexpr std::int16_t VK_RIGHT = 0x27;
inline constexpr std::int16_t VK_DOWN = 0x28;
// Letters and digits are their upper-case ASCII codes: 'F', 'M', '1'.
inline constexpr std::int16_t VK_ADD = 0x6B;       // + on the main keys or the keypad
inline constexpr std::int16_t VK_SUBTRACT = 0x6D;  // - on the main keys or the keypad
inline constexpr std::int16_t VK_F11 = 0x7A;
inline constexpr std::int16_t VK_SLASH = 0xBF;  // / on the main keys or the keypad

}  // namespace platform
