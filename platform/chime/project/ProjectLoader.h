// ProjectLoader: reads the bytes of a sound project file back into a
// ProjectData, checking every length, offset, count and value before use
// (docs/sound-project-format.md lists the rules). A damaged, truncated,
// oversized or hostile file gives an error result, never a crash, a read
// outside the bytes given or an allocation larger than the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/chime/project/ProjectData.h"

namespace chime {

// ERR_FILE_BAD for any broken rule, ERR_FILE_VERSION for another format
// version, ERR_FILE_TOOLARGE above the size limit. *out is only written on OK.
Result readProject(const void* data, std::size_t size, ProjectData* out);
// The same from a file: ERR_FILE_NOTFOUND, ERR_FILE_READ as well.
Result readProjectFile(const char* path, ProjectData* out);

// The bytes of a whole file, in page-aligned storage (so 16-bit samples may
// be read in place). The pages are mapped and filled in one call before the
// file is read into them: taking a page fault per 4 KiB page cost more than
// the read itself for a 60 MB project.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Storage for `bytes` bytes, not yet filled; false when out of memory.
    bool allocate(std::size_t bytes);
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
// ERR_FILE_NOTFOUND, ERR_FILE_READ, ERR_FILE_TOOLARGE (checked before anything is allocated).
Result readFileBytes(const char* path, FileBytes* out);

// Where one layer's sample data lie in the file: byte offset and length
// (16-bit samples or ADPCM blocks, as the layer's encoding says).
struct SampleSpan {
    std::size_t offset = 0;
    std::size_t bytes = 0;
};
// For the engine, which plays the samples from the file's bytes: checks and
// reads like readProject, but leaves every layer's `samples` and `blocks`
// empty (an ADPCM layer keeps its `frames`) and notes instead, layer by layer
// in file order, where they lie in `bytes`.
Result readProjectInPlace(const FileBytes& bytes, ProjectData* out, std::vector<SampleSpan>* spans);

} // namespace chime
