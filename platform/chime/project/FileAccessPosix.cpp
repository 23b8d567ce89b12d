// FileAccess, on Linux and in the browser: open, fstat and pread on UTF-8
// paths as they are.
#include "platform/chime/project/FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chime {

// Classifies a path, opens it as a descriptor or a stdio stream, and takes size and bytes from the
// descriptor. Sizing uses fstat, so the answer describes the file actually open even if the path
// has since come to name another one.
PathState pathState(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? PathState::Missing : PathState::Unreadable;
    return S_ISREG(st.st_mode) ? PathState::File : PathState::NotAFile;
}

int openForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

std::FILE* openStreamForReading(const char* path) { return std::fopen(path, "rb"); }

bool regularFileSize(int fd, std::uint64_t* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool readAt(int fd, std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before n bytes arrived, so it fails like an error; out may
        // already be partly filled.
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

void closeFile(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace chime
