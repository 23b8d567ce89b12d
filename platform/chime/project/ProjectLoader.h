// ProjectLoader: reads the bytes of a sound project file back into a
// ProjectData, checking every length, offset, count and value before use
// (docs/sound-project-format.md lists the rules). A damaged, truncated,
// oversized or hostile file gives an error result, never a crash, a read
// outside the bytes given or an allocation larger than the file; a file is
// read whole only once its header has been checked against its real size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/FileBytes.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectData.h"

namespace chime {

// Which rule a refused file broke, for a debug line: a fixed sentence naming
// the field or record ("layer: byteCount does not match frameCount and the
// encoding") and the byte offset of the header field or record that broke it.
struct LoadFailure {
    const char* rule = "";
    std::uint64_t offset = 0;
};

// ERR_FILE_BAD for any broken rule, ERR_FILE_VERSION for another format
// version, ERR_FILE_TOOLARGE above the size limit. *out is only written on
// OK, *why (if given) only on an error the file caused.
[[nodiscard]] Result readProject(const void* data, std::size_t size, ProjectData* out, LoadFailure* why = nullptr);
// The same from a file: ERR_FILE_NOTFOUND, ERR_FILE_READ as well.
[[nodiscard]] Result readProjectFile(const char* path, ProjectData* out, LoadFailure* why = nullptr);

// The header's own rules (magic, version, size field, flags) for a file of
// `fileSize` bytes whose first `available` bytes are `bytes`.
[[nodiscard]] Result checkHeader(const std::uint8_t* bytes, std::size_t available, std::uint64_t fileSize,
                                 LoadFailure* why = nullptr);

// The bytes of a sound project file: ERR_FILE_NOTFOUND, ERR_FILE_READ,
// ERR_FILE_TOOLARGE, and the header's errors (checkHeader), all found
// before the whole file is allocated or read.
[[nodiscard]] Result readProjectBytes(const char* path, FileBytes* out, LoadFailure* why = nullptr);

// The engine plays a layer left in the file span by span: adpcm::spanFrames
// frames at a time, so four mono or two stereo ADPCM blocks, or as many
// 16-bit frames. The bytes of one span (the last one of a layer may hold fewer).
inline std::uint32_t spanBytes(SampleEncoding encoding, int channels) {
    return encoding == SampleEncoding::ImaAdpcm
               ? std::uint32_t(std::uint64_t(adpcm::spanBlocks(channels)) * adpcm::blockBytes(channels))
               : adpcm::spanFrames(channels) * std::uint32_t(channels) * 2u;
}

// Where one layer's sample data lie in the file: byte offset and length
// (16-bit samples, ADPCM blocks or an Ogg stream, as the layer's encoding
// says), and, for a layer played from the file, what lets the engine know
// that what it reads there later is what was checked.
struct SampleSpan {
    std::size_t offset = 0;
    std::size_t bytes = 0;
    std::vector<std::uint32_t> spanSums; // 16-bit and ADPCM layers: each span's vorbis::crc32
    vorbis::StreamIndex vorbis;          // Ogg Vorbis layers: where their pages lie
    bool late = false;                   // among the late bytes: not checked yet (checkLateLayer)
};

// Bytes [from, to) of a project file that are not there yet when it is
// loaded and come later (a browser page fetches the music after the title).
// Only the data of looping events' layers (the music) may be late, and each
// such layer's all together; empty: the file is whole.
struct LateRange {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool empty() const { return to <= from; }
};
// For the engine, which plays the samples from the file's bytes: checks and
// reads like readProject, but leaves every layer's `samples` and `blocks`
// empty (an ADPCM layer keeps its `frames`) and notes instead, layer by layer
// in file order, where they lie in `bytes`.
[[nodiscard]] Result readProjectInPlace(const FileBytes& bytes, ProjectData* out, std::vector<SampleSpan>* spans,
                                        LoadFailure* why = nullptr);

// For the engine, which plays the music from the file: checks and reads
// `path` like readProjectFile, with the same results, but holds only the
// records in memory. It reads the header and checks the section table
// before anything else, then only the record sections. The layers of
// looping events keep no samples, blocks or stream (an ADPCM or Ogg Vorbis
// layer keeps its `frames`, lead and tail): their data are checked in the
// file a run at a time and not kept. The other layers are read whole.
// `spans` notes every layer's data in file order. On OK *fd is the file, left
// open for reading the looping layers as they play; the caller closes it.
//
// With `late` the file's bytes in that range are still on their way: a
// record, or the data of a layer that is not looping, among them refuses the
// file (ERR_FILE_BAD); a looping layer whose data lie there is noted late and
// left unchecked until checkLateLayer.
[[nodiscard]] Result readProjectStreaming(const char* path, ProjectData* out, std::vector<SampleSpan>* spans, int* fd,
                                          LoadFailure* why = nullptr, LateRange late = {});

// A layer the streaming loader noted late, once its bytes are in the open
// file `fd`: the checks the load left out, as strict as the load's and with
// the same results, filling in *place's checksums or index and clearing
// its `late`. `layer` is what the load read of its record.
[[nodiscard]] Result checkLateLayer(int fd, const ProjectLayer& layer, SampleSpan* place, LoadFailure* why = nullptr);

} // namespace chime
