// FileAccess, on Windows: the UTF-8 path widened for the wide C run-time
// calls, and ReadFile at an offset on the descriptor's handle.
#include "platform/chime/project/FileAccess.h"

#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace chime {
namespace {

// The path in UTF-16; empty when it is not valid UTF-8.
std::wstring widened(const char* path) {
    // The length -1 makes the call count the terminating zero, so an empty path gives n = 1 and
    // ends as an empty string, the same result as invalid UTF-8.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), n) != n) return {};
    wide.resize(static_cast<std::size_t>(n - 1)); // without the terminating zero
    return wide;
}

} // namespace

PathState pathState(const char* path) {
    const std::wstring wide = widened(path);
    // An empty result has two causes, and the first byte of the path tells them apart: a non-empty
    // path was not valid UTF-8, an empty one names nothing.
    if (wide.empty()) return *path ? PathState::Unreadable : PathState::Missing;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? PathState::Missing
                   : PathState::Unreadable;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ? PathState::NotAFile : PathState::File;
}

int openForReading(const char* path) {
    const std::wstring wide = widened(path);
    if (wide.empty()) return -1;
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::FILE* openStreamForReading(const char* path) {
    const std::wstring wide = widened(path);
    if (wide.empty()) return nullptr;
    return ::_wfopen(wide.c_str(), L"rb");
}

bool regularFileSize(int fd, std::uint64_t* size) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool readAt(int fd, std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    // The handle is borrowed: the descriptor still owns it, so it must not be closed here.
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) return false;
    while (n > 0) {
        OVERLAPPED at{};
        // OVERLAPPED holds the 64-bit offset as two 32-bit halves; offset 0x100000010 becomes
        // Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // ReadFile counts in a 32-bit DWORD, so a large read goes in pieces of at most 1 GiB and
        // the loop advances by what arrived.
        const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD got = 0;
        if (!::ReadFile(file, out, want, &got, &at) || got == 0) return false;
        out += got;
        offset += got;
        n -= got;
    }
    return true;
}

void closeFile(int fd) {
    if (fd >= 0) ::_close(fd);
}

} // namespace chime
