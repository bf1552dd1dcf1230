/*
 * Small file helpers: one reads a whole file into memory with a message on failure, and the other
 * asks whether two paths name the same file.
 */
#include "tools/lumora-catalogue/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace lumora::tool {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    // The file is read in 64 KiB chunks until fread gives nothing; ferror is what tells the end of
    // the file from a read error.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
    const bool failed = std::ferror(in) != 0;
    // errno is saved before fclose, which may change it.
    const int readError = errno;
    std::fclose(in);
    if (failed) {
        error = "cannot read " + file.string() + ": " + std::strerror(readError);
        return std::nullopt;
    }
    return bytes;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Any error, such as either path not existing, counts as not the same file.
    const bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

}  // namespace lumora::tool
