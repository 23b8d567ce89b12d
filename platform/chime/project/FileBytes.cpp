// FileBytes: the moves and the sizes; the pages themselves come from the
// system, one file a platform (FileBytesPosix.cpp, FileBytesWindows.cpp).
#include "platform/chime/project/FileBytes.h"

#include <utility>

namespace chime {

// Owns one mapping at a time and hands it on by move, leaving the source empty so that the pages
// are unmapped once. An empty object has a null base, which free() accepts.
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
    // Rounds up to whole 4096-byte pages: 5000 bytes map 8192. size_ keeps the 5000, while mapped_
    // keeps the length that unmapping needs.
    const std::size_t length = (bytes + 4095) & ~std::size_t(4095);
    void* p = detail::mapPages(length, populate);
    if (!p) return false;
    base_ = p;
    size_ = bytes;
    mapped_ = length;
    return true;
}

void FileBytes::free() {
    if (base_) detail::unmapPages(base_, mapped_);
    base_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace chime
