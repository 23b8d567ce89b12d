// VorbisStream: decodes one checked Ogg Vorbis stream (OggVorbis.h) into
// 16-bit frames with libvorbis, forward from wherever it is asked to start.
// The engine's reader asks it for the frames of one span after another; it
// reads the stream's pages a run at a time, checks each against the stream's
// index before the decoder sees a byte of it, takes the packets out of them
// and seeks by the index when asked for frames behind it (a loop coming
// round) or far ahead of it (a reader that fell behind). A page that no
// longer matches (the file cut short, replaced in place, overwritten) or a
// packet the decoder refuses makes read() fail: those frames are heard as
// silence, and a later read() starts afresh from a page after them.
//
//   VorbisStream s;
//   if (s.open(bytes, index)) ok = s.read(lead + first, count, out);
//
// Memory: open() sets the decoder up (libvorbis allocates its tables there)
// and sizes the buffers for a run of pages, a packet and a packet's frames;
// read() adds nothing to them. One thread at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/chime/project/OggVorbis.h"

namespace chime::vorbis {

struct Decoder; // libvorbis's state for one stream

class VorbisStream {
public:
    VorbisStream();
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // A decoder for `stream`, whose index the caller keeps alive; false when
    // its headers cannot be read or do not set up a decoder (every read()
    // then fails).
    bool open(const Bytes& stream, const StreamIndex& index);
    // Writes frames [from, from + count) of the decoded stream, interleaved,
    // into `out`; false when any of them cannot be had (`out` then holds what
    // was had, up to where it failed, and the caller plays silence).
    bool read(std::uint64_t from, std::uint32_t count, std::int16_t* out);
    // A flag another thread may set to end a read between two page reads.
    void stopOn(const std::atomic<bool>* stop) { stop_ = stop; }

private:
    bool restart();                 // the decoder as at the stream's start
    bool seek(std::uint64_t frame); // the decoder at the page whose end lies at or before `frame`
    bool decodePacket();            // the next packet's frames into pending_
    bool nextPacket();              // the next packet's bytes into packet_
    bool loadPage();                // the next page, read and checked, to take packets from

    Bytes bytes_;
    const StreamIndex* index_ = nullptr;
    std::unique_ptr<Decoder> decoder_;
    std::vector<std::int64_t> ends_; // each page's known end: its granule, or the last before it
    // Whole pages [runPage_, runEnd_) as read from the stream.
    std::vector<std::uint8_t> run_;
    std::size_t runPage_ = 0, runEnd_ = 0;
    // The page packets are being taken from, and where in it.
    std::size_t nextPage_ = 0; // the next audio page to load
    const std::uint8_t* page_ = nullptr;
    std::size_t pageIndex_ = 0, segment_ = 0, segments_ = 0, body_ = 0, lastEnd_ = 0;
    bool dropFragment_ = false; // a page sought to may begin with the end of a packet: not wanted
    // The packet taken out, with what the decoder is told of it.
    std::vector<std::uint8_t> packet_;
    std::int64_t packetGranule_ = -1;
    bool packetLast_ = false;
    std::int64_t packetNumber_ = 0;
    bool inPacket_ = false; // packet_ holds the start of a packet that goes on
    // The last packet's frames, from stream frame pendingAt_; the next packet starts at position_.
    std::vector<std::int16_t> pending_;
    std::uint64_t pendingAt_ = 0;
    std::uint32_t pendingCount_ = 0;
    std::uint64_t position_ = 0;
    bool positionKnown_ = false;
    bool broken_ = true;          // the decoder must be placed again before the next packet
    std::uint64_t skipUntil_ = 0; // while broken, frames before this are silence unread
    const std::atomic<bool>* stop_ = nullptr;
};

// Whether libvorbis sets a decoder up from the three header packets, for
// `channels` and `sampleRate`.
bool probeDecoder(const std::vector<std::uint8_t> (&packets)[3], int channels, int sampleRate);

} // namespace chime::vorbis
