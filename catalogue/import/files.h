// File helpers shared by the subcommands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumora {

// The whole file, or nullopt with `error` set. Only a regular file of at
// most 64 MB is read (see ReadLocalFile).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error);

// Whether both name the same existing file (through links too).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lumora
