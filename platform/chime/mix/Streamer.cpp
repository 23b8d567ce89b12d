// Streamer: the rings of the streamed layers, the filler that makes their
// spans (reading and decoding with no lock held) and the mixer's side that
// takes them.
#include "platform/chime/mix/Streamer.h"

#include "platform/chime/project/FileAccess.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/VorbisStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

namespace chime::detail {

namespace {

// The reader looks at the rings this often, a small part of what a ring holds.
constexpr auto kReaderPeriod = std::chrono::milliseconds(10);
// Spans a ring holds before its layer starts (at least; more when one
// callback takes more), so that the first callback finds them.
constexpr int kPrimeSpans = 4;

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

vorbis::Bytes bytesOf(const RtStream& st) { return vorbis::Bytes{st.memory, st.fd, st.offset, st.bytes}; }

// Span `span` of a 16-bit or ADPCM layer, as stored, with its follower; the
// bytes must be the ones the loader checked.
bool readStoredSpan(const RtLayer& l, std::uint32_t span, StreamSpan& out) {
    const RtStream& st = l.stream;
    const bool blocks = st.coding == StreamCoding::Adpcm;
    const vorbis::Bytes file = bytesOf(st);
    const std::uint32_t spanBytes = streamSpanBytes(blocks, l.channels);
    const std::uint64_t at = std::uint64_t(span) * spanBytes;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(spanBytes, st.bytes - at));
    const bool last = at + n >= st.bytes;
    const std::size_t lead = firstFrameBytes(blocks, l.channels);
    std::uint8_t next[adpcm::kChannelBytes + 2];
    bool ok = file.read(at, n, out.bytes);
    // After the layer's last span comes its first again: the music loops.
    ok = ok && file.read(last ? 0 : at + n, lead, next);
    if (ok && st.spanSums) ok = vorbis::crc32(out.bytes, n) == st.spanSums[span];
    if (ok && blocks) {
        const std::uint64_t first = std::uint64_t(span) * streamSpanFrames(l.channels);
        const std::uint32_t count =
            std::uint32_t(std::min<std::uint64_t>(streamSpanFrames(l.channels), l.frames - first));
        ok = adpcm::blocksValid(out.bytes, count, l.channels);
    }
    if (ok) firstFrame(next, blocks, l.channels, out.follower);
    return ok;
}

// Span `span` of an Ogg Vorbis layer, decoded, with its follower: the next
// frame of the stream (after the layer's last, the stream's tail holds its
// first again), or the layer's first frame when the stream has no tail.
bool decodeSpan(StreamRing& r, const RtLayer& l, std::uint32_t span, StreamSpan& out, const std::atomic<bool>& stop) {
    const RtStream& st = l.stream;
    if (!r.decoder || r.decoderLayer != &l) {
        r.decoder.reset(new (std::nothrow) vorbis::VorbisStream);
        r.decoderLayer = &l;
        r.loopFirstKnown = false;
        if (!r.decoder) return false;
        r.decoder->stopOn(&stop);
        if (!r.decoder->open(bytesOf(st), *st.vorbis)) return false;
    }
    const std::size_t channels = std::size_t(l.channels);
    const std::uint64_t first = std::uint64_t(span) * streamSpanFrames(l.channels);
    const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(streamSpanFrames(l.channels), l.frames - first));
    const std::uint64_t at = st.lead + first;
    const bool followerInStream = at + count < st.vorbis->frames;
    std::int16_t frames[adpcm::kSpanSamples + 2];
    if (!r.decoder->read(at, count + (followerInStream ? 1 : 0), frames)) return false;
    std::memcpy(out.bytes, frames, std::size_t(count) * channels * 2); // little-endian, as the loader demands
    for (std::size_t c = 0; c < channels; ++c) {
        if (span == 0) r.loopFirst[c] = frames[c];
        out.follower[c] = followerInStream   ? frames[std::size_t(count) * channels + c]
                          : r.loopFirstKnown ? r.loopFirst[c]
                                             : std::int16_t(0);
    }
    if (span == 0) r.loopFirstKnown = true;
    return true;
}

} // namespace

StreamRing::StreamRing() = default;
StreamRing::~StreamRing() = default;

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
                if (l.stream.coding == StreamCoding::Adpcm)
                    adpcm::decodeBlocks(s.bytes, channels, count, decoded);
                else
                    std::memcpy(decoded, s.bytes, samples * 2); // little-endian, as the loader demands
                for (int ch = 0; ch < channels; ++ch) decoded[samples + std::size_t(ch)] = s.follower[ch];
                heard = true;
            }
        }
        // Done with the slot: the filler may fill it again.
        ring->consumed.store(c + 1, std::memory_order_release);
    }
    if (!heard) std::fill(decoded, decoded + samples + std::size_t(channels), std::int16_t(0));
}

Streamer::Streamer(Filling filling, int callbackFrames)
    : filling_(filling), callbackFrames_(std::uint64_t(std::max(callbackFrames, 1))) {}

Streamer::~Streamer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stop_.store(true, std::memory_order_relaxed);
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
        if (!l.stream.streamed()) continue;
        for (int k = 0; k < kMaxStreams; ++k) {
            if (!rings_[k]) rings_[k].reset(new (std::nothrow) StreamRing);
            if (!rings_[k] || rings_[k]->layer || rings_[k]->busy) continue;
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
            r.prime = std::uint32_t(
                std::min<std::uint64_t>(r.capacity, std::max<std::uint64_t>(kPrimeSpans, perCallback + 2)));
            // The mixer ended with this ring before the instance's end note.
            r.ready.store(0, std::memory_order_relaxed);
            r.consumed.store(0, std::memory_order_relaxed);
            rings[i] = &r;
            any = true;
            break;
        }
    }
    if (!any || filling_ != Filling::ReaderThread) return;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return; // no thread to be had: its layers are not heard
        }
    }
    wanted_ = true;
    lock.unlock();
    wake_.notify_one();
}

bool Streamer::primed(const RtEvent& event, StreamRing* const rings[kMaxLayers]) {
    for (int i = 0; i < event.layerCount; ++i) {
        const StreamRing* r = rings[i];
        if (r && r->ready.load(std::memory_order_acquire) < r->prime) return false;
    }
    return true;
}

void Streamer::release(StreamRing* rings[kMaxLayers]) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kMaxLayers; ++i) {
        if (rings[i]) rings[i]->layer = nullptr;
        rings[i] = nullptr;
    }
}

void Streamer::topUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (fillOne(lock)) {}
}

void Streamer::pump(int spans) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (int i = 0; i < spans && fillOne(lock); ++i) {}
}

void Streamer::admit(RtLayer& layer, bool good, const std::uint32_t* spanSums) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (good && layer.stream.coding != StreamCoding::Vorbis) layer.stream.spanSums = spanSums;
    layer.stream.arrival = good ? StreamArrival::Here : StreamArrival::Refused;
}

bool Streamer::fillOne(std::unique_lock<std::mutex>& lock) {
    StreamRing* best = nullptr;
    std::uint64_t bestAhead = 0;
    for (const std::unique_ptr<StreamRing>& ring : rings_) {
        StreamRing* r = ring.get();
        if (!r || !r->layer || r->busy || r->layer->stream.arrival == StreamArrival::Late) continue;
        const std::uint64_t c = r->consumed.load(std::memory_order_acquire);
        if (r->produced < c) r->produced = c; // fell behind: those spans were heard as silence
        const std::uint64_t ahead = r->produced - c;
        if (ahead >= r->capacity) continue;
        if (!best || ahead < bestAhead) {
            best = r;
            bestAhead = ahead;
        }
    }
    if (!best) return false;
    StreamRing& r = *best;
    const RtLayer& layer = *r.layer;
    const std::uint64_t seq = r.produced;
    const bool refused = layer.stream.arrival == StreamArrival::Refused;
    r.busy = true;
    lock.unlock();
    // The slot is free: the mixer has taken every span before seq - capacity.
    StreamSpan& out = r.spans[seq % r.capacity];
    const std::uint32_t span = std::uint32_t(seq % layer.stream.spanCount);
    const bool ok = !refused && (layer.stream.coding == StreamCoding::Vorbis ? decodeSpan(r, layer, span, out, stop_)
                                                                             : readStoredSpan(layer, span, out));
    out.seq = seq;
    out.span = span;
    out.silent = !ok;
    lock.lock();
    r.busy = false;
    // Released (and perhaps its instance over) meanwhile: nobody takes it.
    if (r.layer == &layer && r.produced == seq) {
        r.produced = seq + 1;
        r.ready.store(r.produced, std::memory_order_release);
    }
    return true;
}

void Streamer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (fillOne(lock)) continue;
        wake_.wait_for(lock, kReaderPeriod, [this] { return stopping_ || wanted_; });
        wanted_ = false;
    }
}

} // namespace chime::detail
