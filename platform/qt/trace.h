// Tests and benchmarks follow the player and the browser through lines on standard
// error, switched on with LUMORA_PLAYER_TRACE=1. The player and the web engine live in
// libraries of their own, and each reads the switch once.
#pragma once

#include <cstdlib>
#include <string_view>

namespace platform::qt {

inline bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("LUMORA_PLAYER_TRACE");
        return value && std::string_view(value) == "1";
    }();
    return enabled;
}

}  // namespace platform::qt
