// The media engine of the desktop backend, on libmpv and the player's widgets.
#pragma once

#include "session/media_engine.h"

namespace platform::qt {

class QtHosted;

// The player is built as a library of its own (the only one that links libmpv, which brings
// all of FFmpeg), loaded once the program's window is on the screen: see deferred_player.h.
//
// Environment: LUMORA_MPV_TEST=1 plays without a sound card or hardware decoder
// (tests under Xvfb), and with LUMORA_MPV_SOUND_FILE=PATH writes its sound there
// (raw 16-bit mono) for tests that measure the level; LUMORA_PLAYER_TRACE=1
// prints one line per state change on standard error ("player: playing",
// "player: first-frame 97 ms", ...).
inline constexpr const char* kMediaPlayerPluginFile = "liblumora_mpv.so";
inline constexpr const char* kMediaPlayerEntry = "lumora_create_media_engine";
// The entry point: a new engine reporting to `events`, and its hosted side (the same object), or
// null when libmpv cannot be created or initialised.
using CreateMediaEngineFunction = lumora::MediaEngine* (*)(lumora::EngineEvents* events, QtHosted** hosted);

}  // namespace platform::qt
