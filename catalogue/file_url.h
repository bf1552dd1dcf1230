// A file URL for a local path, as the player and the tools both make them.
#pragma once

#include <filesystem>
#include <string>

namespace lumora {

// "file://" and the path, with everything but letters, digits and "/-_.~" percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

}  // namespace lumora
