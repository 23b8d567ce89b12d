// VorbisStream: decodes one checked Ogg Vorbis stream (OggVorbis.h) into
// 16-bit frames, forward from wherever it is asked to start. The engine's
// reader asks it for the frames of one span after another; it reads the
// stream's pages a run at a time, checks each against the stream's index
// before the decoder (stb_vorbis's push API) sees it, and seeks by the index
// when asked for frames behind it (a loop coming round) or far ahead of it (a
// reader that fell behind). A page that no longer matches (the file cut
// short, replaced in place, overwritten) or a packet the decoder refuses
// makes read() fail: those frames are heard as silence, and the next read()
// starts afresh from a page after them.
//
//   VorbisStream s;
//   if (s.open(bytes, index)) ok = s.read(lead + first, count, out);
//
// Memory: everything is allocated by open(): the decoder's own
// (StreamIndex::decoderBytes), one run of pages and one packet's frames;
// read() allocates nothing. One thread at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/chime/project/OggVorbis.h"

struct stb_vorbis;

namespace chime::vorbis {

class VorbisStream {
public:
    VorbisStream();
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // A decoder for `stream`, whose index the caller keeps alive; false when
    // its headers cannot be read or set up (every read() then fails).
    bool open(const Bytes& stream, const StreamIndex& index);
    // Writes frames [from, from + count) of the decoded stream, interleaved,
    // into `out`; false when any of them cannot be had (`out` then holds what
    // was had, up to where it failed, and the caller plays silence).
    bool read(std::uint64_t from, std::uint32_t count, std::int16_t* out);
    // A flag another thread may set to end a read between two page reads.
    void stopOn(const std::atomic<bool>* stop) { stop_ = stop; }

private:
    bool restart();                     // the decoder as at the stream's start
    bool seek(std::uint64_t frame);     // the decoder at a page before `frame`
    bool decodePacket();                // the next packet's frames into pending_
    bool appendPage();                  // the next page, checked, onto what the decoder is fed
    void flushFeed();

    Bytes bytes_;
    const StreamIndex* index_ = nullptr;
    std::unique_ptr<char[]> memory_; // the decoder's, StreamIndex::decoderBytes
    stb_vorbis* decoder_ = nullptr;
    std::vector<std::uint8_t> headers_; // the header pages, read once
    std::vector<std::int64_t> ends_;    // each page's known end: its granule, or the last before it
    // Whole pages [runPage_, runEnd_) as read from the stream.
    std::vector<std::uint8_t> run_;
    std::size_t runPage_ = 0, runEnd_ = 0;
    // What the decoder is fed: bytes [used_, feed_.size()) not yet taken.
    std::vector<std::uint8_t> feed_;
    std::size_t used_ = 0;
    std::size_t nextPage_ = 0; // the next audio page to feed
    // The last packet's frames, from stream frame pendingAt_; the next packet starts at position_.
    std::vector<std::int16_t> pending_;
    std::uint64_t pendingAt_ = 0;
    std::uint32_t pendingCount_ = 0;
    std::uint64_t position_ = 0;
    bool positionKnown_ = false;
    bool broken_ = true;         // the decoder must be placed again before the next packet
    std::uint64_t skipUntil_ = 0; // while broken, frames before this are silence unread
    const std::atomic<bool>* stop_ = nullptr;
};

// The memory a decoder of the stream whose header pages are the `n` bytes at
// `headers` needs; false when no decoder can be set up from them within
// kMaxDecoderBytes, or the headers are not those of `channels` and `sampleRate`.
bool probeDecoder(const std::uint8_t* headers, std::size_t n, int channels, int sampleRate,
                  std::uint32_t* decoderBytes);

} // namespace chime::vorbis
