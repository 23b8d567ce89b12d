// FileBytes' pages, on Windows: committed pages from VirtualAlloc.
#include "platform/chime/project/FileBytes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace chime::detail {

// Windows has no mmap: whole pages, zeroed, straight from the system all the
// same. Committed pages are faulted in as they are touched; there is nothing
// to populate.
void* mapPages(std::size_t length, bool /*populate*/) {
    return ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapPages(void* base, std::size_t /*length*/) { ::VirtualFree(base, 0, MEM_RELEASE); }

} // namespace chime::detail
