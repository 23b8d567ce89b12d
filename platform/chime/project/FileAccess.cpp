// FileAccess: positional reads of the open sound-project file.
#include "platform/chime/project/FileAccess.h"

#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace chime {

// The result goes to readAt and closeFile, the counterparts here; closeFile accepts the -1 of a
// failed open.
int openForReading(const char* path) {
#ifdef _WIN32
    return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path, O_RDONLY | O_CLOEXEC);
#endif
}

bool readAt(int fd, std::uint64_t offset, std::size_t n, std::uint8_t* out) {
#ifdef _WIN32
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) return false;
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // One request is capped at 1 GiB so that the count fits a 32-bit DWORD; the loop fetches
        // the rest.
        const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD got = 0;
        if (!::ReadFile(file, out, want, &got, &at) || got == 0) return false;
        out += got;
        offset += got;
        n -= got;
    }
    return true;
#else
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
        // A signal interrupted the call before a byte arrived, so the same range is asked for
        // again.
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file, where looping on would never finish. A short read is no
        // failure: with n = 100 and got = 60, the next round reads 40 bytes from 60 further on.
        if (got <= 0) return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
#endif
}

void closeFile(int fd) {
    if (fd < 0) return;
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}

} // namespace chime
