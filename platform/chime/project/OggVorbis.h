// OggVorbis: the Ogg Vorbis streams that hold a sound project's music layers
// (docs/sound-project-format.md). A stream is a run of Ogg pages: the three
// Vorbis headers (identification, comment, setup), then the audio, each page
// carrying a checksum, its place in the sequence and the sample position at
// which its last finished packet ends (its granule position).
//
// check() is what the loader makes of a stream before the engine may play it:
// every page whole, in sequence, of one stream and with a matching checksum;
// the headers there and in order, the identification header's channels and
// rate those of the layer, a decoder (libvorbis) set up from them; the last
// page's granule position the layer's decoded length. What
// it learns is the stream's index: where each audio page lies and where it
// ends, which the engine decodes and seeks by (VorbisStream.h), checking each
// page against it again as it reads it (pageMatches).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace chime::vorbis {

// Frames a layer's stream may hold before and after the layer's own.
constexpr std::uint32_t kMaxEdgeFrames = 65536;
// The three header pages together at most: the setup header of an
// encoder's highest quality takes some tens of kilobytes.
constexpr std::uint32_t kMaxHeaderBytes = 256u << 10;
constexpr std::uint32_t kPageHeaderBytes = 27; // before the segment table
constexpr std::uint32_t kMaxPageBytes = kPageHeaderBytes + 255 + 255 * 255;

// Ogg's CRC-32 (polynomial 0x04C11DB7, most significant bit first, no final
// inversion), continued from `crc`.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t n, std::uint32_t crc = 0);

// An audio page of a stream: from `offset` (from the stream's start), `bytes`
// long, its last finished packet ending at sample `granule` (-1 when no packet
// ends on it).
struct Page {
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0;
    std::int64_t granule = 0;
};

struct StreamIndex {
    std::uint32_t headerBytes = 0;   // the header pages, from the stream's start
    std::uint32_t serial = 0;        // the stream's serial number, on every page
    std::uint32_t firstSequence = 0; // the sequence number of the first audio page
    int channels = 0;
    int sampleRate = 0;
    int shortBlock = 0, longBlock = 0; // the two block sizes, in frames
    std::uint64_t frames = 0;          // decoded length: the last page's granule position
    std::vector<Page> pages;           // the audio pages, in order
};

// Where a stream's bytes are: in memory, or in the open file at `offset`.
struct Bytes {
    const std::uint8_t* memory = nullptr; // the stream's first byte, or
    int fd = -1;                          // the open file holding it
    std::uint64_t offset = 0;             // where the stream starts in the file
    std::uint32_t size = 0;
    // Copies [at, at + n) of the stream; false when it lies outside or the file cannot give it.
    bool read(std::uint64_t at, std::size_t n, std::uint8_t* out) const;
};

// Test seam: a function called with `user` before each read Bytes::read makes
// from a file, on the thread that reads (the engine's reader, or the
// loader's): storage as slow as a test likes. Set and cleared while no
// engine plays from a file; null: none.
using FileReadHook = void (*)(void* user);
void setFileReadHookForTesting(FileReadHook hook, void* user);

// What a layer's record says its stream must decode to.
struct Expected {
    int channels = 0;
    int sampleRate = 0;
    std::uint64_t frames = 0; // lead + frameCount + tail
};

// Why a stream was refused: a fixed sentence and the byte (from the stream's
// start) of the page or header that broke it; or the file could not be read.
struct Problem {
    const char* rule = nullptr;
    std::uint32_t at = 0;
    bool unreadable = false;
};

// Checks a whole stream, reading it a run at a time; true and *index filled
// when it keeps every rule, else *problem says why.
bool check(const Bytes& stream, const Expected& want, StreamIndex* index, Problem* problem);

// Whether the `n` bytes at `page` are audio page `i` of the stream as it was
// checked: the same place, sequence number, granule position and size, and a
// checksum that matches.
bool pageMatches(const std::uint8_t* page, std::size_t n, const StreamIndex& index, std::size_t i);

// The three header packets (identification, comment, setup) out of the
// stream's header pages (its first StreamIndex::headerBytes bytes); false
// when those pages are not whole, not of the stream or not what they were.
bool headerPackets(const std::uint8_t* pages, std::size_t n, const StreamIndex& index,
                   std::vector<std::uint8_t> (&packets)[3]);

} // namespace chime::vorbis
