// Tests and benchmarks follow the player and the browser through lines on standard
// error, switched on with LUMORA_PLAYER_TRACE=1. The player and the web engine live in
// libraries of their own, and each reads the switch once.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform::qt {

inline bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("LUMORA_PLAYER_TRACE");
        return value && std::string_view(value) == "1";
    }();
    return enabled;
}

// One line of the player's trace, with the monotonic clock so a benchmark can line it up with
// its own.
inline void TracePlayer(const std::string& what) {
    if (!TraceEnabled()) return;
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "player: %s t=%.6f\n", what.c_str(), now);
    std::fflush(stderr);
}

}  // namespace platform::qt
