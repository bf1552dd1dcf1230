// UTF-8 as the catalogue writers need it: one code point at a time, with every
// malformed sequence read as U+FFFD so that no input can stop a reader.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads the code point at `at` and moves `at` past it. A byte that does not
// start a well-formed sequence (overlong forms, surrogates and values above
// U+10FFFF included) is read alone as U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& at);

void AppendUtf8(std::string& out, char32_t c);

// `text` with every malformed sequence replaced by U+FFFD; `replaced` counts them.
std::string ValidUtf8(std::string_view text, int* replaced = nullptr);

}  // namespace lumora
