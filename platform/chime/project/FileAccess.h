// FileAccess: the sound-project file as the loader and the streamer reach it,
// one file a platform behind this header (FileAccessPosix.cpp,
// FileAccessWindows.cpp).
//
// Paths are UTF-8 everywhere. Windows' narrow file calls would read them in
// the system's code page and miss a folder named in Cyrillic or Japanese, so
// there the path is widened and the wide calls are used.
//
// The open file is read at an offset by the reader thread while the game
// thread may read it too. POSIX reads with pread, which leaves the file
// position alone, so the two threads never disturb each other. Windows has no
// pread: ReadFile with an offset in its OVERLAPPED record does the same on the
// descriptor's handle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace chime {

// What a path names, looked at before it is opened.
enum class PathState {
    File,       // a regular file
    Missing,    // nothing there, or a folder on the way is missing
    NotAFile,   // a folder or a device
    Unreadable, // the system would not say (no permission, a broken link...)
};
PathState pathState(const char* path);

// Opens `path` for reading, not inherited by child processes; -1 on failure.
int openForReading(const char* path);
// The same as a stdio stream in binary mode; null on failure.
std::FILE* openStreamForReading(const char* path);

// The size of the regular file open on `fd`; false when it is not one.
bool regularFileSize(int fd, std::uint64_t* size);

// Reads `n` bytes at `offset` into `out`; false on an error or a file that
// ends sooner (a file cut short while it plays).
bool readAt(int fd, std::uint64_t offset, std::size_t n, std::uint8_t* out);

// Closes a descriptor from openForReading; a negative one is left alone.
void closeFile(int fd);

} // namespace chime
