/*
 * Reads local files with every check made on the opened descriptor, so the file checked is the
 * file read. ReadLocalFileInPieces refuses anything but a regular file and enforces the size limit
 * both from fstat and as bytes arrive. ReadLocalFile gathers the pieces into one string.
 */
#include "catalogue/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lumora {

LocalFile ReadLocalFileInPieces(const std::filesystem::path& file, long long maxBytes,
                                const std::function<bool(std::string_view)>& piece) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once, and fstat then refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // Only ENOENT counts as Missing; any other failure to open is CannotOpen.
        return {error == ENOENT ? LocalRead::Missing : LocalRead::CannotOpen, std::strerror(error)};
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {LocalRead::CannotRead, std::strerror(errno)};
    if (!S_ISREG(info.st_mode)) return {LocalRead::Refused, "not a regular file"};
    // The limit is shown in whole megabytes, rounded down: 67108864 bytes gives "larger than 64
    // MB".
    LocalFile tooLarge{LocalRead::Refused,
                       "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB"};
    if (info.st_size > maxBytes) return tooLarge;
    long long total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read of zero bytes is the end of the file, which is success.
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return {LocalRead::CannotRead, std::strerror(errno)};
        }
        // The file may have grown since fstat.
        total += got;
        if (total > maxBytes) return tooLarge;
        if (!piece(std::string_view(buffer, static_cast<size_t>(got)))) return {};
    }
}

LocalFile ReadLocalFile(const std::filesystem::path& file, std::string& bytes) {
    bytes.clear();
    const LocalFile read = ReadLocalFileInPieces(file, kMaxLocalFileBytes, [&](std::string_view piece) {
        // Reserves once, on the first piece.
        if (bytes.empty()) bytes.reserve(piece.size());
        bytes.append(piece);
        return true;
    });
    // On failure the caller gets no partial content.
    if (read.outcome != LocalRead::Ok) bytes.clear();
    return read;
}

}  // namespace lumora
