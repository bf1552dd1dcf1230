/*
 * Wraps ReadLocalFile so that a refusal becomes one message naming the file, and compares two
 * paths by what they resolve to on disk.
 */
#include "catalogue/import/files.h"

#include <system_error>

#include "catalogue/local_file.h"

namespace lumora {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    if (const LocalFile read = ReadLocalFile(file, bytes); read.outcome != LocalRead::Ok) {
        error = "cannot read " + file.string() + ": " + read.reason;
        return std::nullopt;
    }
    return bytes;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    // A path that does not exist, or a check that fails, counts as not the same file.
    return !error && same;
}

}  // namespace lumora
