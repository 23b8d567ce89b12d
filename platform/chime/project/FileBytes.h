// FileBytes: the bytes of a whole file in page-aligned storage, so that the
// 16-bit samples of a sound project can be read where they lie. The pages are
// mapped and faulted in by one call before the file is read into them: taking
// a page fault per 4 KiB page cost more than the read itself for a 60 MB
// project.
#pragma once
#include <cstddef>
#include <cstdint>

namespace chime {

class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Storage for `bytes` bytes, not yet filled; false when out of memory.
    // Without `populate` the pages cost nothing until they are written, so a
    // range that is never filled (a streamed project's sample data) stays
    // out of memory.
    [[nodiscard]] bool allocate(std::size_t bytes, bool populate = true);
    std::uint8_t* data() { return static_cast<std::uint8_t*>(base_); }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(base_); }
    const std::int16_t* words() const { return static_cast<const std::int16_t*>(base_); }
    std::size_t size() const { return size_; }

private:
    void free();
    void* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

namespace detail {
// Zeroed, page-aligned storage of `length` bytes (a whole number of pages)
// from the system, faulted in at once when `populate` asks for it and the
// system can; null when there is none. One file a platform.
void* mapPages(std::size_t length, bool populate);
void unmapPages(void* base, std::size_t length);
} // namespace detail

} // namespace chime
