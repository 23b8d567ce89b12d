// FileAccess: the open sound-project file the engine streams from, read at
// an offset by the reader thread while the game thread may read it too.
//
// POSIX reads with pread, which leaves the file position alone, so the two
// threads never disturb each other. Windows has no pread: ReadFile with an
// offset in its OVERLAPPED record does the same on the descriptor's handle.
#pragma once
#include <cstddef>
#include <cstdint>

namespace chime {

// Opens `path` for reading, not inherited by child processes; -1 on failure.
int openForReading(const char* path);

// Reads `n` bytes at `offset` into `out`; false on an error or a file that
// ends sooner (a file cut short while it plays).
bool readAt(int fd, std::uint64_t offset, std::size_t n, std::uint8_t* out);

// Closes a descriptor from openForReading; a negative one is left alone.
void closeFile(int fd);

} // namespace chime
