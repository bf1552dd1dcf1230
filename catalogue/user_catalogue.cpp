/*
 * Picks the user's catalogue path from XDG_DATA_HOME or HOME, and accepts either one only when it
 * is absolute.
 */
#include "catalogue/user_catalogue.h"

#include <cstdlib>

namespace lumora {

std::filesystem::path UserCatalogueFileFor(const char* xdgDataHome, const char* home) {
    std::filesystem::path data;
    // An empty or relative XDG_DATA_HOME falls through to HOME: HOME=/home/u gives
    // /home/u/.local/share/lumora/DEZUV.dll.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        data = xdgDataHome;
    } else if (home != nullptr && home[0] == '/') {
        data = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return data / "lumora" / "DEZUV.dll";
}

std::filesystem::path UserCatalogueFile() {
    return UserCatalogueFileFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace lumora
