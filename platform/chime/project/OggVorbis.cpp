// OggVorbis: Ogg's checksum, and the walk over a stream's pages that checks
// it and builds its index. The walk reads the stream a run at a time (a page
// never straddles two reads) and keeps no page once it has looked at it.
#include "platform/chime/project/OggVorbis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include "platform/chime/project/FileAccess.h"
#include "platform/chime/project/VorbisStream.h"

namespace chime::vorbis {

namespace {

// Vets a whole Ogg Vorbis stream once and leaves an index against which pages read again later can
// be compared. check() pulls pages through Runs, which goes to Bytes::read for a stream in a file,
// and records the header size, the serial number and each audio page. pageMatches() and
// headerPackets() then work on bytes the caller has already read and need the index that check()
// filled. All three rely on pageCrc().
constexpr std::uint8_t kCapture[4] = {'O', 'g', 'g', 'S'};
constexpr std::uint8_t kContinued = 0x01, kFirst = 0x02, kLast = 0x04;
// The granule position of a page on which no packet ends; its eight bytes are all 0xFF.
constexpr std::int64_t kNoGranule = -1;
constexpr std::uint32_t kIdentificationBytes = 30;
// Bytes the check reads at once: whole pages, at least one.
constexpr std::uint32_t kRunBytes = 1u << 20;

// Entry i is what a top byte of i contributes after eight shifts, most significant bit first. For
// i = 1 the bit reaches the top after seven shifts and the eighth leaves 0x04C11DB7. The static is
// built on the first call, which C++ makes safe between threads.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int64_t i64(const std::uint8_t* p) {
    return std::int64_t(std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32));
}

// A page's checksum: the CRC of the page with its checksum field read as 0.
std::uint32_t pageCrc(const std::uint8_t* page, std::size_t n) {
    static constexpr std::uint8_t kZero[4] = {};
    // The checksum field is bytes 22..25, so the CRC runs over 0..21, four zeros, then 26 onward,
    // each call continuing from the last result. n must be at least 26, or the last length wraps.
    std::uint32_t crc = crc32(page, 22);
    crc = crc32(kZero, 4, crc);
    return crc32(page + 26, n - 26, crc);
}

// The stream's bytes a run at a time: get() gives a pointer to [at, at + n)
// while it lies inside the run last read, reading a new run from `at` when not.
class Runs {
public:
    explicit Runs(const Bytes& b) : b_(b) {}
    const std::uint8_t* get(std::uint32_t at, std::uint32_t n, bool* unreadable) {
        // Null with *unreadable untouched means the range passes the stream's end; null with it
        // set means the read failed. check() words its refusal by that difference.
        if (std::uint64_t(at) + n > b_.size) return nullptr;
        if (b_.memory) return b_.memory + at;
        if (at < first_ || std::uint64_t(at) + n > std::uint64_t(first_) + run_.size()) {
            // A new run starts at `at` itself, so a page cut by the end of the old run is read
            // again whole. The size is 1 MiB or what remains of the stream, but never less than n.
            const std::uint32_t want = std::max(n, std::min<std::uint32_t>(kRunBytes, b_.size - at));
            run_.resize(want);
            if (!b_.read(at, want, run_.data())) {
                // Emptied so that a later get() cannot take the failed read's bytes for a valid
                // run.
                run_.clear();
                *unreadable = true;
                return nullptr;
            }
            first_ = at;
        }
        return run_.data() + (at - first_);
    }

private:
    const Bytes& b_;
    std::vector<std::uint8_t> run_;
    std::uint32_t first_ = 0;
};

// The first bytes of a header packet: its type and "vorbis".
bool headerStart(const std::uint8_t* p, std::uint32_t n, std::uint8_t type) {
    return n >= 7 && p[0] == type && std::memcmp(p + 1, "vorbis", 6) == 0;
}

} // namespace

// Passing an earlier result as crc continues the sum over the next bytes, as pageCrc() does to
// splice in zeros.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t n, std::uint32_t crc) {
    const std::array<std::uint32_t, 256>& t = crcTable();
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ t[((crc >> 24) ^ bytes[i]) & 0xFFu];
    return crc;
}

namespace {
std::atomic<FileReadHook> readHook{nullptr};
std::atomic<void*> readHookUser{nullptr};
} // namespace

void setFileReadHookForTesting(FileReadHook hook, void* user) {
    // The user pointer is stored before the hook's release store, so a reader that sees the new
    // hook through its acquire load also sees the pointer that goes with it.
    readHookUser.store(user, std::memory_order_relaxed);
    readHook.store(hook, std::memory_order_release);
}

bool Bytes::read(std::uint64_t at, std::size_t n, std::uint8_t* out) const {
    // Written as a subtraction after the first test, so that at + n cannot overflow.
    if (at > size || n > size - at) return false;
    if (memory) {
        std::memcpy(out, memory + at, n);
        return true;
    }
    if (const FileReadHook hook = readHook.load(std::memory_order_acquire))
        hook(readHookUser.load(std::memory_order_relaxed));
    return readAt(fd, offset + at, n, out);
}

// Walks the pages in order, carrying the packet state from one to the next, and stops at the first
// broken rule. *index is written only on success and *problem only on refusal, so a caller's old
// index survives a failed check.
bool check(const Bytes& stream, const Expected& want, StreamIndex* index, Problem* problem) {
    Problem p;
    auto refuse = [&](const char* rule, std::uint32_t at) {
        p.rule = rule;
        p.at = at;
        *problem = p;
        return false;
    };
    StreamIndex out;
    Runs runs(stream);
    std::uint32_t at = 0, sequence = 0;
    int packets = 0;          // packets finished so far
    bool inPacket = false;    // the last segment read was 255: a packet goes on
    bool packetStarts = true; // the next segment starts a packet
    std::int64_t lastGranule = 0;
    std::uint32_t headerBytes = 0;
    std::vector<std::uint8_t> headers[3]; // the header packets' bytes
    while (at < stream.size) {
        const std::uint8_t* h = runs.get(at, kPageHeaderBytes, &p.unreadable);
        if (!h && p.unreadable) return refuse("vorbis: the stream could not be read", at);
        if (!h) return refuse("vorbis: a page runs past the layer's data", at);
        if (std::memcmp(h, kCapture, 4) != 0 || h[4] != 0 || (h[5] & ~(kContinued | kFirst | kLast)) != 0)
            return refuse("vorbis: not an Ogg page (capture pattern, version or flags)", at);
        const std::uint32_t segments = h[26];
        const std::uint8_t* table = runs.get(at, kPageHeaderBytes + segments, &p.unreadable);
        if (!table)
            return refuse(p.unreadable ? "vorbis: the stream could not be read"
                                       : "vorbis: a page runs past the layer's data",
                          at);
        // A page's body length is the sum of its segment lengths, at most 255 * 255 = 65025, so
        // these 32-bit sums cannot overflow.
        std::uint32_t body = 0;
        for (std::uint32_t i = 0; i < segments; ++i) body += table[kPageHeaderBytes + i];
        const std::uint32_t bytes = kPageHeaderBytes + segments + body;
        const std::uint8_t* page = runs.get(at, bytes, &p.unreadable);
        if (!page)
            return refuse(p.unreadable ? "vorbis: the stream could not be read"
                                       : "vorbis: a page runs past the layer's data",
                          at);
        if (pageCrc(page, bytes) != u32(page + 22)) return refuse("vorbis: a page's checksum does not match", at);
        const std::uint8_t flags = page[5];
        const std::int64_t granule = i64(page + 6);
        const std::uint32_t serial = u32(page + 14);
        // The first page sets the serial number that the rest must repeat; sequence numbers must
        // run 0, 1, 2 without a gap.
        if (sequence == 0) out.serial = serial;
        if (serial != out.serial || u32(page + 18) != sequence)
            return refuse("vorbis: a page out of sequence or of another stream", at);
        if (((flags & kFirst) != 0) != (sequence == 0))
            return refuse("vorbis: the first page does not begin the stream, or another page does", at);
        // The end flag must sit on exactly the page that reaches the stream's size, so neither
        // trailing bytes nor a missing end passes.
        const bool last = std::uint64_t(at) + bytes == stream.size;
        if (((flags & kLast) != 0) != last) return refuse("vorbis: the last page does not end the stream", at);
        // The continued flag must agree with whether the previous page's last segment was 255,
        // that is, left its packet open.
        if (((flags & kContinued) != 0) != inPacket || segments == 0)
            return refuse("vorbis: a page's continuation flag does not match the packets", at);

        // The packets that end on this page, and what the headers hold.
        const int packetsBefore = packets;
        // Taken before the segments are counted, so the page that finishes the third packet is
        // still treated as a header page.
        const bool headerPage = packets < 3;
        std::uint32_t offset = kPageHeaderBytes + segments;
        for (std::uint32_t i = 0; i < segments; ++i) {
            const std::uint32_t len = table[kPageHeaderBytes + i];
            if (packetStarts) {
                const std::uint8_t* q = page + offset;
                const std::uint32_t room = len;
                if (packets == 0) {
                    if (sequence != 0 || segments != 1 || len != kIdentificationBytes || !headerStart(q, room, 1))
                        return refuse("vorbis: the first page is not the identification header alone", at);
                    const int channels = q[11];
                    const std::uint32_t rate = u32(q + 12);
                    // One byte holds both block sizes as powers of two: 0xB8 gives small = 8 and
                    // large = 11, so blocks of 256 and 2048 samples.
                    const int small = q[28] & 0x0F, large = q[28] >> 4;
                    if (u32(q + 7) != 0 || small < 6 || large > 13 || small > large || (q[29] & 1) == 0)
                        return refuse("vorbis: the identification header is invalid", at);
                    if (channels != want.channels || rate != std::uint32_t(want.sampleRate))
                        return refuse("vorbis: channels or sample rate differ from the layer's", at);
                    out.channels = channels;
                    out.sampleRate = int(rate);
                    out.shortBlock = 1 << small;
                    out.longBlock = 1 << large;
                } else if (packets == 1 || packets == 2) {
                    if (!headerStart(q, room, packets == 1 ? 3 : 5))
                        return refuse("vorbis: the comment or setup header is missing", at);
                } else if (room == 0 || (q[0] & 1) != 0) {
                    // Bit 0 of a packet's first byte is set on header packets and clear on audio;
                    // the length is tested first because an empty packet has no such byte.
                    return refuse("vorbis: a packet after the headers is not audio", at);
                }
            }
            if (packets < 3) headers[packets].insert(headers[packets].end(), page + offset, page + offset + len);
            offset += len;
            // A segment shorter than 255 ends its packet: 300 bytes are stored as 255 and 45, and
            // 510 bytes as 255, 255 and 0.
            packetStarts = len < 255;
            if (len < 255) {
                ++packets;
                // Audio has to begin on a fresh page, so that headerBytes falls on a page boundary
                // and the indexed pages hold audio alone.
                if (packets == 3 && i + 1 != segments)
                    return refuse("vorbis: the setup header does not end its page", at);
            }
        }
        inPacket = !packetStarts;
        const bool finishes = packets > packetsBefore;
        if (headerPage) {
            if (granule != 0) return refuse("vorbis: a header page has a granule position", at);
            headerBytes += bytes;
            if (headerBytes > kMaxHeaderBytes) return refuse("vorbis: the headers take over 256 KiB", at);
            if (packets == 3) {
                out.headerBytes = at + bytes;
                out.firstSequence = sequence + 1;
            }
        } else {
            // A page that finishes a packet needs a position no lower than the last one, which
            // also refuses -1 since lastGranule starts at 0. A page that finishes none must carry
            // -1.
            if (finishes ? (granule < lastGranule) : (granule != kNoGranule))
                return refuse("vorbis: granule positions go backwards or are missing", at);
            if (finishes) lastGranule = granule;
            out.pages.push_back(Page{at, bytes, granule});
        }
        at += bytes;
        ++sequence;
    }
    if (packets < 3 || out.pages.empty()) return refuse("vorbis: the stream holds no audio after its headers", 0);
    // lastGranule cannot be negative here, so the cast keeps its value.
    if (std::uint64_t(lastGranule) != want.frames)
        return refuse("vorbis: the decoded length differs from the layer's lead, frames and tail",
                      out.pages.back().offset);
    // Left until the walk has passed, when all three header packets are complete.
    if (!probeDecoder(headers, out.channels, out.sampleRate))
        return refuse("vorbis: the headers do not set up a decoder", out.headerBytes - 1);
    out.frames = std::uint64_t(lastGranule);
    *index = std::move(out);
    return true;
}

// Compares a page read again with entry i of the index, then recomputes its checksum. The flags
// byte is not compared by itself, but the checksum covers it.
bool pageMatches(const std::uint8_t* page, std::size_t n, const StreamIndex& index, std::size_t i) {
    if (i >= index.pages.size()) return false;
    const Page& want = index.pages[i];
    if (n != want.bytes || n < kPageHeaderBytes + 1) return false;
    if (std::memcmp(page, kCapture, 4) != 0 || page[4] != 0) return false;
    // Audio pages are numbered on from the headers: with firstSequence 3, entry 2 must carry
    // sequence number 5.
    if (i64(page + 6) != want.granule || u32(page + 14) != index.serial ||
        u32(page + 18) != index.firstSequence + std::uint32_t(i))
        return false;
    const std::uint32_t segments = page[26];
    // The segment table must fit within n before its lengths are added up.
    if (n < kPageHeaderBytes + segments) return false;
    std::uint32_t body = 0;
    for (std::uint32_t k = 0; k < segments; ++k) body += page[kPageHeaderBytes + k];
    if (kPageHeaderBytes + segments + body != n) return false;
    return pageCrc(page, n) == u32(page + 22);
}

// Splits the header pages back into their three packets, checking each page again. On failure the
// packets may be left partly filled.
bool headerPackets(const std::uint8_t* pages, std::size_t n, const StreamIndex& index,
                   std::vector<std::uint8_t> (&packets)[3]) {
    for (std::vector<std::uint8_t>& p : packets) p.clear();
    std::size_t at = 0, done = 0;
    for (std::uint32_t sequence = 0; at < n; ++sequence) {
        // The first test guarantees that byte 26, the segment count, exists before the second
        // reads it.
        if (n - at < kPageHeaderBytes || n - at < kPageHeaderBytes + std::size_t(pages[at + 26])) return false;
        const std::uint8_t* page = pages + at;
        const std::uint32_t segments = page[26];
        std::size_t bytes = kPageHeaderBytes + segments;
        for (std::uint32_t k = 0; k < segments; ++k) bytes += page[kPageHeaderBytes + k];
        if (bytes > n - at || std::memcmp(page, kCapture, 4) != 0 || u32(page + 14) != index.serial ||
            u32(page + 18) != sequence || pageCrc(page, bytes) != u32(page + 22))
            return false;
        std::size_t offset = kPageHeaderBytes + segments;
        for (std::uint32_t k = 0; k < segments; ++k) {
            const std::size_t len = page[kPageHeaderBytes + k];
            if (done >= 3) return false; // audio on a header page
            packets[done].insert(packets[done].end(), page + offset, page + offset + len);
            offset += len;
            if (len < 255) ++done;
        }
        at += bytes;
    }
    // The loop ends with at equal to n, so the caller must pass exactly index.headerBytes bytes
    // holding exactly three finished packets.
    return done == 3 && at == index.headerBytes;
}

} // namespace chime::vorbis
