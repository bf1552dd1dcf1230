// The table of pinyin initials, generated at build time from a public dictionary
// of character readings (see the README for its source and licence).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora {

struct InitialsEntry {
    std::uint32_t codePoint;
    std::uint32_t letters;  // bit n: a reading starts with 'a' + n
};

// Sorted by code point, without repeats.
extern const InitialsEntry kInitialsTable[];
extern const std::size_t kInitialsTableSize;

}  // namespace lumora
