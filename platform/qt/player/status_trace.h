// The player's status as one word in the trace (LUMORA_PLAYER_TRACE=1), the same whether the
// player's library has been loaded or its stand-in still says it.
#pragma once

#include <string>

#include "session/player_status.h"

namespace platform::qt {

inline std::string StatusTraceWord(lumora::PlayerStatus status, int percent, const std::string& text) {
    using lumora::PlayerStatus;
    switch (status) {
        case PlayerStatus::Idle:
            return "idle";
        case PlayerStatus::Connecting:
            return "connecting";
        case PlayerStatus::Buffering:
            return "buffering " + std::to_string(percent);
        case PlayerStatus::Playing:
            return "playing";
        case PlayerStatus::Stopped:
            return "stopped";
        case PlayerStatus::Reconnecting:
            return "reconnecting";
        default:
            return "error " + text;
    }
}

}  // namespace platform::qt
