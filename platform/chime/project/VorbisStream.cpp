// VorbisStream: the decoder's cursor over a stream's pages, and where each
// packet's frames lie in the stream.
//
// Positions: decoding from the stream's start, the first frame out is the
// stream's first (stb_vorbis places it so, and the encoder puts nothing
// before it). After a seek the decoder finds its place from the granule
// position of the page it was handed first. Either way, at the end of a page
// the frames handed out stand at the page's granule position, or up to a
// quarter of the difference between the block sizes past it (the decoder
// hands a long block's finished frames out before a short block that
// follows has been decoded): anything else means the stream is not what was
// checked, and its frames are not trusted.
#include "platform/chime/project/VorbisStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PULLDATA_API
#define STB_VORBIS_NO_INTEGER_CONVERSION
#define STB_VORBIS_MAX_CHANNELS 2
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace chime::vorbis {

namespace {

// Pages read from the stream at once (more when one page is larger).
constexpr std::size_t kRunBytes = 32u << 10;
// What the decoder may be fed before a packet ends: a packet spanning more
// is not one an encoder writes.
constexpr std::size_t kMaxPacketBytes = 256u << 10;
// Frames the decoder runs through rather than seek, when asked to skip ahead.
constexpr std::uint64_t kForwardFrames = 96000;

std::int16_t toSample(float v) {
    float x = v * 32767.0f;
    if (!(x > -32768.0f)) return std::isnan(x) ? 0 : -32768; // a NaN plays as silence
    if (x > 32767.0f) return 32767;
    return std::int16_t(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

// Opens a decoder on the header pages in `memory`; null when it cannot.
stb_vorbis* openDecoder(const std::uint8_t* headers, std::size_t n, char* memory, std::uint32_t bytes) {
    stb_vorbis_alloc alloc{memory, int(bytes)};
    int used = 0, error = 0;
    stb_vorbis* v = stb_vorbis_open_pushdata(headers, int(n), &used, &error, &alloc);
    if (v && std::size_t(used) != n) {
        stb_vorbis_close(v);
        return nullptr;
    }
    return v;
}

} // namespace

bool probeDecoder(const std::uint8_t* headers, std::size_t n, int channels, int sampleRate,
                  std::uint32_t* decoderBytes) {
    if (!headers || n == 0 || n > 0x7fffffff) return false;
    std::unique_ptr<char[]> memory(new char[kMaxDecoderBytes]);
    stb_vorbis* v = openDecoder(headers, n, memory.get(), kMaxDecoderBytes);
    if (!v) return false;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    stb_vorbis_close(v);
    if (info.channels != channels || info.sample_rate != unsigned(sampleRate)) return false;
    // Its lasting memory, and the larger of the set-up's and the decoding's
    // scratch space (both taken from the end of the same buffer).
    const std::uint64_t need = std::uint64_t(info.setup_memory_required) +
                               std::max(info.setup_temp_memory_required, info.temp_memory_required) + 64;
    if (need > kMaxDecoderBytes) return false;
    // And it does set up within that much.
    v = openDecoder(headers, n, memory.get(), std::uint32_t(need));
    if (!v) return false;
    stb_vorbis_close(v);
    *decoderBytes = std::uint32_t(need);
    return true;
}

VorbisStream::VorbisStream() = default;

VorbisStream::~VorbisStream() {
    if (decoder_) stb_vorbis_close(decoder_);
}

bool VorbisStream::open(const Bytes& stream, const StreamIndex& index) {
    if (decoder_) stb_vorbis_close(decoder_);
    decoder_ = nullptr;
    bytes_ = stream;
    index_ = &index;
    if (index.decoderBytes == 0 || index.decoderBytes > kMaxDecoderBytes || index.pages.empty() ||
        index.channels < 1 || index.channels > 2)
        return false;
    memory_.reset(new char[index.decoderBytes]);
    headers_.resize(index.headerBytes);
    if (!bytes_.read(0, headers_.size(), headers_.data())) return false;
    std::size_t largest = 0;
    std::int64_t known = 0;
    ends_.resize(index.pages.size());
    for (std::size_t i = 0; i < index.pages.size(); ++i) {
        largest = std::max<std::size_t>(largest, index.pages[i].bytes);
        if (index.pages[i].granule >= 0) known = index.pages[i].granule;
        ends_[i] = known;
    }
    run_.reserve(std::max(kRunBytes, largest));
    feed_.reserve(kMaxPacketBytes + largest);
    // A packet hands out at most a long block's frames (the finished half of
    // its own and what a short block before it left).
    pending_.assign(std::size_t(index.longBlock) * std::size_t(index.channels), 0);
    return restart();
}

void VorbisStream::flushFeed() {
    feed_.clear();
    used_ = 0;
    pendingCount_ = 0;
}

bool VorbisStream::restart() {
    if (decoder_) stb_vorbis_close(decoder_);
    decoder_ = openDecoder(headers_.data(), headers_.size(), memory_.get(), index_->decoderBytes);
    flushFeed();
    nextPage_ = 0;
    position_ = 0;
    positionKnown_ = decoder_ != nullptr;
    broken_ = decoder_ == nullptr;
    return decoder_ != nullptr;
}

bool VorbisStream::seek(std::uint64_t frame) {
    // The last page whose end lies two long blocks before the frame: the
    // decoder skips the packets of the page it starts on and decodes one
    // more without handing it out.
    const std::uint64_t margin = 2 * std::uint64_t(index_->longBlock);
    if (frame < margin) return restart();
    const auto after = std::upper_bound(ends_.begin(), ends_.end(), std::int64_t(frame - margin));
    if (after == ends_.begin()) return restart();
    stb_vorbis_flush_pushdata(decoder_);
    flushFeed();
    nextPage_ = std::size_t(after - ends_.begin()) - 1;
    positionKnown_ = false;
    broken_ = false;
    return true;
}

bool VorbisStream::appendPage() {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return false;
    const std::vector<Page>& pages = index_->pages;
    if (nextPage_ >= pages.size()) return false;
    if (nextPage_ < runPage_ || nextPage_ >= runEnd_) {
        // Whole pages from this one on, as many as a run holds.
        std::size_t end = nextPage_, bytes = 0;
        while (end < pages.size() && (end == nextPage_ || bytes + pages[end].bytes <= run_.capacity()))
            bytes += pages[end++].bytes;
        run_.resize(bytes);
        runPage_ = runEnd_ = 0;
        if (!bytes_.read(pages[nextPage_].offset, bytes, run_.data())) {
            skipUntil_ = std::uint64_t(ends_[nextPage_]);
            return false;
        }
        runPage_ = nextPage_;
        runEnd_ = end;
    }
    const Page& page = pages[nextPage_];
    const std::uint8_t* p = run_.data() + (page.offset - pages[runPage_].offset);
    if (!pageMatches(p, page.bytes, *index_, nextPage_)) {
        runPage_ = runEnd_ = 0; // read it again next time
        skipUntil_ = std::uint64_t(ends_[nextPage_]);
        return false;
    }
    if (used_ > 0) {
        feed_.erase(feed_.begin(), feed_.begin() + std::ptrdiff_t(used_));
        used_ = 0;
    }
    if (feed_.size() + page.bytes > feed_.capacity()) return false; // a packet no encoder writes
    feed_.insert(feed_.end(), p, p + page.bytes);
    ++nextPage_;
    return true;
}

bool VorbisStream::decodePacket() {
    const StreamIndex& index = *index_;
    for (;;) {
        const std::size_t avail = feed_.size() - used_;
        int channels = 0, n = 0;
        float** out = nullptr;
        const int took = avail > 0 ? stb_vorbis_decode_frame_pushdata(decoder_, feed_.data() + used_, int(avail),
                                                                        &channels, &out, &n)
                                   : 0;
        if (took == 0) {
            if (!appendPage()) return false;
            continue;
        }
        used_ += std::size_t(took);
        if (stb_vorbis_get_error(decoder_) != VORBIS__no_error) { // it refused a packet
            skipUntil_ = std::uint64_t(ends_[nextPage_ > 0 ? nextPage_ - 1 : 0]);
            return false;
        }
        if (n <= 0 || channels != index.channels) continue;
        if (!positionKnown_) {
            // After a seek: the decoder knows where it is once a page told it.
            const int after = stb_vorbis_get_sample_offset(decoder_);
            if (after < n) continue;
            position_ = std::uint64_t(after - n);
            positionKnown_ = true;
        }
        if (position_ >= index.frames) return false;
        const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(
            {std::uint64_t(n), index.frames - position_, pending_.size() / std::size_t(index.channels)}));
        std::int16_t* dst = pending_.data();
        if (index.channels == 2) {
            for (std::uint32_t i = 0; i < count; ++i) {
                dst[2 * i] = toSample(out[0][i]);
                dst[2 * i + 1] = toSample(out[1][i]);
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i) dst[i] = toSample(out[0][i]);
        }
        pendingAt_ = position_;
        pendingCount_ = count;
        position_ += std::uint64_t(n);
        // At a page's end the frames stand where its granule position says.
        if (used_ == feed_.size() && nextPage_ > 0) {
            const std::int64_t g = index.pages[nextPage_ - 1].granule;
            const std::uint64_t ahead = std::uint64_t(index.longBlock - index.shortBlock) / 4;
            if (g >= 0 && (position_ < std::uint64_t(g) || position_ > std::uint64_t(g) + ahead)) {
                skipUntil_ = std::uint64_t(g);
                return false;
            }
        }
        return true;
    }
}

bool VorbisStream::read(std::uint64_t from, std::uint32_t count, std::int16_t* out) {
    if (!index_ || !memory_ || from >= index_->frames || count > index_->frames - from) return false;
    // The pages there failed a moment ago: silence, without reading them again.
    if (broken_ && from < skipUntil_) return false;
    const std::size_t channels = std::size_t(index_->channels);
    std::uint32_t done = 0;
    int seeks = 0;
    bool placed = false; // sought in this call: run forward from there, however far
    while (done < count) {
        const std::uint64_t want = from + done;
        if (!broken_ && pendingCount_ > 0 && want >= pendingAt_ && want < pendingAt_ + pendingCount_) {
            const std::uint64_t k = std::min<std::uint64_t>(count - done, pendingAt_ + pendingCount_ - want);
            std::memcpy(out + std::size_t(done) * channels, pending_.data() + std::size_t(want - pendingAt_) * channels,
                        std::size_t(k) * channels * sizeof(std::int16_t));
            done += std::uint32_t(k);
            continue;
        }
        const bool ahead = positionKnown_ && want >= position_;
        const bool onTheWay = ahead && (placed || want - position_ <= kForwardFrames);
        if (broken_ || !decoder_ || !(onTheWay || (placed && !positionKnown_))) {
            // Behind us, far ahead, or lost: start again at a page before it,
            // and from the stream's start when that did not land before it.
            if (++seeks > 2 || !(seeks == 2 || !decoder_ ? restart() : seek(want))) {
                broken_ = true;
                return false;
            }
            placed = true;
            continue;
        }
        if (!decodePacket()) {
            broken_ = true;
            return false;
        }
    }
    return true;
}

} // namespace chime::vorbis
