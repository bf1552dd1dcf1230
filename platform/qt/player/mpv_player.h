// The media player control of the desktop backend, on libmpv.
#pragma once

#include <memory>
#include <string>

#include "platform/media.h"

namespace platform::qt {

// The returned player also implements QtHosted: its host widget is what the
// backend places in the window. Throws platform::ControlCreationError when
// libmpv cannot be created or initialised.
//
// Environment: LUMORA_MPV_TEST=1 plays without a sound card or hardware decoder
// (tests under Xvfb), and with LUMORA_MPV_SOUND_FILE=PATH writes its sound there
// (raw 16-bit mono) for tests that measure the level; LUMORA_PLAYER_TRACE=1
// prints one line per state change on standard error ("player: playing",
// "player: first-frame 97 ms", ...).
std::unique_ptr<platform::MediaPlayer> CreateMpvPlayer(std::string name);

class QtHosted;

// The player is built as a library of its own (the only one that links libmpv, which brings
// all of FFmpeg), loaded once the program's window is on the screen: see deferred_player.h.
inline constexpr const char* kMediaPlayerPluginFile = "liblumora_mpv.so";
inline constexpr const char* kMediaPlayerEntry = "lumora_create_media_player";
// The entry point: a new player and its hosted side (the same object), or null when libmpv
// cannot be created or initialised.
using CreateMediaPlayerFunction = platform::MediaPlayer* (*)(const char* name, QtHosted** hosted);

}  // namespace platform::qt
