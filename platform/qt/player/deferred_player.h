// The media player control as the program sees it from the start: a black frame that keeps
// the address, the volume, the mute and the control-bar mode it is given, until the player's library
// (libmpv and FFmpeg, kMediaPlayerPluginFile) has been loaded after the window showed; from
// then on every call goes to the real player.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media.h"

namespace platform::qt {

// Throws ControlCreationError when the player's library is missing; playerFailed runs when
// the library, loaded later, does not come up.
std::unique_ptr<MediaPlayer> CreateDeferredPlayer(std::string name,
                                                  const std::filesystem::path& programFolder,
                                                  std::function<void()> playerFailed);

}  // namespace platform::qt
