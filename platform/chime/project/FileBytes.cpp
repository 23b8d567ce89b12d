// FileBytes: anonymous private mappings, populated at once where Linux can
// (committed pages from VirtualAlloc on Windows).
#include "platform/chime/project/FileBytes.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif
#include <utility>

namespace chime {

FileBytes::~FileBytes() { free(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        free();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool FileBytes::allocate(std::size_t bytes, bool populate) {
    free();
    if (bytes == 0) return true;
    const std::size_t length = (bytes + 4095) & ~std::size_t(4095);
#ifdef _WIN32
    // Windows has no mmap: whole pages, zeroed, straight from the system all the same
    // (committed pages are faulted in as they are touched; there is nothing to populate).
    (void)populate;
    void* p = ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) return false;
#else
#ifdef MAP_POPULATE
    constexpr int kPopulate = MAP_POPULATE; // Linux: fault every page in now, in one call
#else
    constexpr int kPopulate = 0;
#endif
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? kPopulate : 0),
                     -1, 0);
    if (p == MAP_FAILED) return false;
#endif
    base_ = p;
    size_ = bytes;
    mapped_ = length;
    return true;
}

void FileBytes::free() {
#ifdef _WIN32
    if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) ::munmap(base_, mapped_);
#endif
    base_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace chime
