// The media player control of the desktop: the system's player (lumora::SessionPlayer) over an
// engine that is a black frame from the start, remembering what it is told, until the player's
// library (libmpv and FFmpeg, kMediaPlayerPluginFile) has been loaded after the window showed;
// from then on every call of the engine port goes to the real engine.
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
