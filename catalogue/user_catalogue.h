// The user's own channel list. An installed program's folder belongs to root,
// so a list the user makes goes to the user's data folder, and the player
// looks there first: $XDG_DATA_HOME/lumora/DEZUV.dll, where XDG_DATA_HOME
// defaults to ~/.local/share. Deleting that file brings back the list beside
// the program.
#pragma once

#include <filesystem>

namespace lumora {

// From the two variables' values (null when unset); empty when neither gives a
// place. A relative XDG_DATA_HOME is ignored, as the base directory rules say.
std::filesystem::path UserCatalogueFileFor(const char* xdgDataHome, const char* home);

// The same from this process's environment.
std::filesystem::path UserCatalogueFile();

}  // namespace lumora
