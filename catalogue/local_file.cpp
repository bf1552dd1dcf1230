#include "catalogue/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumora {

LocalFile ReadLocalFile(const std::filesystem::path& file, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO without a writer returns at once, and fstat then refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return {error == ENOENT ? LocalRead::Missing : LocalRead::CannotOpen, std::strerror(error)};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {LocalRead::CannotRead, std::strerror(errno)};
    if (!S_ISREG(info.st_mode)) return {LocalRead::Refused, "not a regular file"};
    LocalFile tooLarge{LocalRead::Refused, "larger than 64 MB"};
    if (info.st_size > kMaxLocalFileBytes) return tooLarge;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            bytes.clear();
            return {LocalRead::CannotRead, std::strerror(error)};
        }
        // The file may have grown since fstat.
        if (bytes.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxLocalFileBytes)) {
            bytes.clear();
            return tooLarge;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace lumora
