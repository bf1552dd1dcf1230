// Reading a local file whole, for every list and playlist the programs take
// from the disk. Only a regular file is read, and at most kMaxLocalFileBytes of
// it: a FIFO would block the reader until someone writes to it, and a device
// such as /dev/zero would fill the memory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lumora {

inline constexpr long long kMaxLocalFileBytes = 64LL * 1024 * 1024;

enum class LocalRead {
    Ok,
    Missing,     // no such file (a dangling link included)
    CannotOpen,  // it exists, but opening it failed
    Refused,     // not a regular file, or larger than kMaxLocalFileBytes
    CannotRead,  // reading it failed
};

struct LocalFile {
    LocalRead outcome = LocalRead::Ok;
    // Why not, one phrase: the system's words ("Permission denied"),
    // "not a regular file" or "larger than 64 MB".
    std::string reason;
};

// Reads `file` into `bytes` (replacing what it held). Never blocks on a FIFO.
LocalFile ReadLocalFile(const std::filesystem::path& file, std::string& bytes);

// The same rules with another size limit, handing the bytes to `piece` as they are read instead
// of holding them; reading ends early, with outcome Ok, when `piece` returns false.
LocalFile ReadLocalFileInPieces(const std::filesystem::path& file, long long maxBytes,
                                const std::function<bool(std::string_view)>& piece);

}  // namespace lumora
