// Streamer: the rings of the streamed layers, the reader that fills them and
// the mixer's side that takes from them.
#include "platform/chime/mix/Streamer.h"

#include "platform/chime/project/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace chime::detail {

namespace {

// The reader looks at the rings this often, a small part of what a ring holds.
constexpr auto kReaderPeriod = std::chrono::milliseconds(10);
// Spans read at once by the game thread when a layer starts (at least; more
// when one callback takes more), so that its first callback finds them; the
// reader does the rest.
constexpr int kClaimSpans = 4;

std::int16_t sampleAt(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

// The first frame of the span that starts at `p`: ADPCM block headers hold it
// exactly, 16-bit data are it.
void firstFrame(const std::uint8_t* p, bool adpcmBlocks, int channels, std::int16_t* out) {
    for (int c = 0; c < channels; ++c) out[c] = adpcmBlocks ? adpcm::firstSample(p, c) : sampleAt(p + 2 * c);
}

// Bytes from a span's start that hold its first frame.
std::size_t firstFrameBytes(bool adpcmBlocks, int channels) {
    return adpcmBlocks ? std::size_t(channels - 1) * adpcm::kChannelBytes + 2 : std::size_t(channels) * 2;
}

// Reads span `seq % spanCount` of a looping layer into `out`, with its follower.
void readSpan(const RtLayer& l, std::uint64_t seq, StreamSpan& out) {
    const RtStream& st = l.stream;
    const std::uint32_t span = std::uint32_t(seq % st.spanCount);
    const std::uint32_t spanBytes = streamSpanBytes(st.adpcm, l.channels);
    const std::uint64_t at = std::uint64_t(span) * spanBytes;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(spanBytes, st.bytes - at));
    const bool last = at + n >= st.bytes;
    const std::size_t lead = firstFrameBytes(st.adpcm, l.channels);
    std::uint8_t next[adpcm::kChannelBytes + 2];
    bool ok = readAt(st.fd, st.offset + at, n, out.bytes);
    // After the layer's last span comes its first again: the music loops.
    ok = ok && readAt(st.fd, last ? st.offset : st.offset + at + n, lead, next);
    if (ok && st.adpcm) {
        const std::uint64_t first = std::uint64_t(span) * streamSpanFrames(l.channels);
        const std::uint32_t count =
            std::uint32_t(std::min<std::uint64_t>(streamSpanFrames(l.channels), l.frames - first));
        ok = adpcm::blocksValid(out.bytes, count, l.channels);
    }
    if (ok) firstFrame(next, st.adpcm, l.channels, out.follower);
    out.seq = seq;
    out.span = span;
    out.silent = !ok;
}

} // namespace

void takeSpan(const RtLayer& l, StreamRing* ring, std::uint32_t n, std::int16_t* decoded) {
    const int channels = l.channels;
    const std::uint64_t first = std::uint64_t(n) * streamSpanFrames(channels);
    const int count = int(std::min<std::uint64_t>(streamSpanFrames(channels), l.frames - first));
    const std::size_t samples = std::size_t(count) * std::size_t(channels);
    bool heard = false;
    if (ring) {
        const std::uint64_t c = ring->consumed.load(std::memory_order_relaxed); // only this thread writes it
        if (ring->ready.load(std::memory_order_acquire) > c) {
            const StreamSpan& s = ring->spans[c % ring->capacity];
            if (s.seq == c && s.span == n && !s.silent) {
                if (l.stream.adpcm)
                    adpcm::decodeBlocks(s.bytes, channels, count, decoded);
                else
                    std::memcpy(decoded, s.bytes, samples * 2); // little-endian, as the loader demands
                for (int ch = 0; ch < channels; ++ch) decoded[samples + std::size_t(ch)] = s.follower[ch];
                heard = true;
            }
        }
        // Done with the slot: the reader may fill it again.
        ring->consumed.store(c + 1, std::memory_order_release);
    }
    if (!heard) std::fill(decoded, decoded + samples + std::size_t(channels), std::int16_t(0));
}

Streamer::Streamer(bool readerThread, int callbackFrames)
    : threaded_(readerThread), callbackFrames_(std::uint64_t(std::max(callbackFrames, 1))) {}

Streamer::~Streamer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Streamer::claim(const RtEvent& event, StreamRing* rings[kMaxLayers]) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool any = false;
    for (int i = 0; i < event.layerCount; ++i) {
        rings[i] = nullptr;
        const RtLayer& l = event.layers[i];
        if (l.stream.fd < 0) continue;
        for (int k = 0; k < kMaxStreams; ++k) {
            if (!rings_[k]) rings_[k].reset(new (std::nothrow) StreamRing);
            if (!rings_[k] || rings_[k]->layer) continue;
            StreamRing& r = *rings_[k];
            // Two callbacks' worth of source frames (more than one span each
            // when the layer's rate is above the mixing rate), and a margin.
            const std::uint64_t sourcePerFrame = (l.step + 0xffffffffull) >> 32;
            const std::uint64_t perCallback =
                (callbackFrames_ * sourcePerFrame + streamSpanFrames(l.channels) - 1) / streamSpanFrames(l.channels);
            const std::uint32_t need = std::uint32_t(std::max<std::uint64_t>(kMinStreamSpans, 2 * perCallback + 4));
            if (r.capacity < need) {
                r.spans.reset(new (std::nothrow) StreamSpan[need]);
                r.capacity = r.spans ? need : 0;
                if (!r.spans) continue;
            }
            r.layer = &l;
            r.produced = 0;
            // The mixer ended with this ring before the instance's end note.
            r.ready.store(0, std::memory_order_relaxed);
            r.consumed.store(0, std::memory_order_relaxed);
            fill(r, int(std::min<std::uint64_t>(r.capacity, std::max<std::uint64_t>(kClaimSpans, perCallback + 2))));
            rings[i] = &r;
            any = true;
            break;
        }
    }
    if (!any || !threaded_) return;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    lock.unlock();
    wake_.notify_one();
}

void Streamer::release(StreamRing* rings[kMaxLayers]) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kMaxLayers; ++i) {
        if (rings[i]) rings[i]->layer = nullptr;
        rings[i] = nullptr;
    }
}

void Streamer::topUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    fillAll();
}

void Streamer::fillAll() {
    for (const std::unique_ptr<StreamRing>& r : rings_)
        if (r && r->layer) fill(*r, int(r->capacity));
}

void Streamer::fill(StreamRing& r, int spans) {
    const std::uint64_t c = r.consumed.load(std::memory_order_acquire);
    if (r.produced < c) r.produced = c; // fell behind: those spans were heard as silence
    while (r.produced < c + std::uint64_t(spans)) {
        readSpan(*r.layer, r.produced, r.spans[r.produced % r.capacity]);
        ++r.produced;
        r.ready.store(r.produced, std::memory_order_release);
    }
}

void Streamer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        fillAll();
        wake_.wait_for(lock, kReaderPeriod, [this] { return stopping_; });
    }
}

} // namespace chime::detail
