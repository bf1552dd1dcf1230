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

}  // namespace platform::qt
