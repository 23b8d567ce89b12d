// FileBytes' pages, on Linux and in the browser: anonymous private mappings,
// populated at once where Linux can.
#include "platform/chime/project/FileBytes.h"

#include <sys/mman.h>

namespace chime::detail {

void* mapPages(std::size_t length, bool populate) {
    // MAP_POPULATE faults every page in now, in one call (the browser's
    // mmap takes the flag and has nothing to fault).
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void unmapPages(void* base, std::size_t length) { ::munmap(base, length); }

} // namespace chime::detail
