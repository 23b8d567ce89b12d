// VorbisStream: the cursor over a stream's pages and packets, and where each
// packet's frames lie in the stream.
//
// Positions: decoding from the stream's start, the first frame out is the
// stream's first (the encoder puts nothing before it). After a seek to a
// page, the decoder is started afresh on the first packet that begins there;
// where its frames lie is known once the page's last packet, which carries
// the page's granule position, has been decoded: the frames out then end
// there. From then on each packet's frames follow the last ones, and at the
// end of every page they must stand at its granule position: anything else
// means the stream is not what was checked, and its frames are not trusted.
#include "platform/chime/project/VorbisStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vorbis/codec.h>

namespace chime::vorbis {

namespace {

// Pages read from the stream at once (more when one page is larger).
constexpr std::size_t kRunBytes = 32u << 10;
// The largest packet taken out of the pages: one spanning more is not one an
// encoder writes.
constexpr std::size_t kMaxPacketBytes = 256u << 10;
// Frames the decoder runs through rather than seek, when asked to skip ahead.
constexpr std::uint64_t kForwardFrames = 96000;

std::int16_t toSample(float v) {
    const float x = v * 32767.0f;
    if (!(x > -32768.0f)) return std::isnan(x) ? 0 : -32768; // a NaN plays as silence
    if (x > 32767.0f) return 32767;
    return std::int16_t(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

} // namespace

struct Decoder {
    Decoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Decoder() {
        if (blockReady) vorbis_block_clear(&block);
        if (dspReady) vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The three headers in, then the decoder set up for them.
    bool setUp(const std::vector<std::uint8_t> (&packets)[3], int channels, int sampleRate) {
        for (int i = 0; i < 3; ++i) {
            ogg_packet op{};
            op.packet = const_cast<unsigned char*>(packets[i].data());
            op.bytes = long(packets[i].size());
            op.b_o_s = i == 0;
            op.packetno = i;
            if (vorbis_synthesis_headerin(&info, &comment, &op) != 0) return false;
        }
        if (info.channels != channels || info.rate != sampleRate) return false;
        dspReady = vorbis_synthesis_init(&dsp, &info) == 0;
        blockReady = dspReady && vorbis_block_init(&dsp, &block) == 0;
        return blockReady;
    }

    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool dspReady = false, blockReady = false;
};

bool probeDecoder(const std::vector<std::uint8_t> (&packets)[3], int channels, int sampleRate) {
    Decoder d;
    return d.setUp(packets, channels, sampleRate);
}

VorbisStream::VorbisStream() = default;
VorbisStream::~VorbisStream() = default;

bool VorbisStream::open(const Bytes& stream, const StreamIndex& index) {
    decoder_.reset();
    bytes_ = stream;
    index_ = &index;
    if (index.pages.empty() || index.channels < 1 || index.channels > 2 || index.headerBytes == 0 ||
        index.headerBytes > kMaxHeaderBytes)
        return false;
    std::vector<std::uint8_t> headers(index.headerBytes);
    std::vector<std::uint8_t> packets[3];
    if (!bytes_.read(0, headers.size(), headers.data()) ||
        !headerPackets(headers.data(), headers.size(), index, packets))
        return false;
    auto d = std::make_unique<Decoder>();
    if (!d->setUp(packets, index.channels, index.sampleRate)) return false;
    decoder_ = std::move(d);
    std::size_t largest = 0;
    std::int64_t known = 0;
    ends_.resize(index.pages.size());
    for (std::size_t i = 0; i < index.pages.size(); ++i) {
        largest = std::max<std::size_t>(largest, index.pages[i].bytes);
        if (index.pages[i].granule >= 0) known = index.pages[i].granule;
        ends_[i] = known;
    }
    run_.reserve(std::max(kRunBytes, largest));
    packet_.reserve(kMaxPacketBytes);
    // A packet hands out at most half a long block's frames.
    pending_.assign(std::size_t(index.longBlock / 2) * std::size_t(index.channels), 0);
    return restart();
}

bool VorbisStream::restart() {
    if (!decoder_ || vorbis_synthesis_restart(&decoder_->dsp) != 0) return false;
    page_ = nullptr;
    runPage_ = runEnd_ = 0; // each pass reads the stream again
    nextPage_ = 0;
    packet_.clear();
    inPacket_ = dropFragment_ = false;
    position_ = 0;
    positionKnown_ = true;
    pendingCount_ = 0;
    broken_ = false;
    return true;
}

bool VorbisStream::seek(std::uint64_t frame) {
    // The last page with a packet of its own that ends at or before the frame.
    const auto after = std::upper_bound(ends_.begin(), ends_.end(), std::int64_t(frame));
    if (after == ends_.begin()) return restart();
    std::size_t k = std::size_t(after - ends_.begin()) - 1;
    while (k > 0 && index_->pages[k].granule < 0) --k;
    if (k == 0) return restart(); // the first audio page: the stream's start
    if (!decoder_ || vorbis_synthesis_restart(&decoder_->dsp) != 0) return false;
    page_ = nullptr;
    nextPage_ = k;
    packet_.clear();
    inPacket_ = false;
    dropFragment_ = true; // the page may begin with the end of a packet from the one before
    positionKnown_ = false;
    pendingCount_ = 0;
    broken_ = false;
    return true;
}

bool VorbisStream::loadPage() {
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
    page_ = p;
    pageIndex_ = nextPage_++;
    segments_ = p[26];
    segment_ = body_ = 0;
    lastEnd_ = segments_; // none
    for (std::size_t k = 0; k < segments_; ++k)
        if (p[kPageHeaderBytes + k] < 255) lastEnd_ = k;
    // A page sought to that continues a packet: that packet's end is not wanted.
    if (dropFragment_) dropFragment_ = (p[5] & 0x01) != 0;
    return true;
}

bool VorbisStream::nextPacket() {
    if (!inPacket_) packet_.clear();
    for (;;) {
        if (!page_ || segment_ == segments_) {
            if (!loadPage()) return false;
            continue;
        }
        const std::size_t len = page_[kPageHeaderBytes + segment_];
        const std::uint8_t* data = page_ + kPageHeaderBytes + segments_ + body_;
        body_ += len;
        const std::size_t at = segment_++;
        if (dropFragment_) {
            dropFragment_ = len == 255;
            continue;
        }
        if (packet_.size() + len > packet_.capacity()) {
            skipUntil_ = std::uint64_t(ends_[pageIndex_]);
            return false;
        }
        packet_.insert(packet_.end(), data, data + len);
        inPacket_ = len == 255;
        if (inPacket_) continue;
        packetGranule_ = at == lastEnd_ ? index_->pages[pageIndex_].granule : -1;
        packetLast_ = pageIndex_ + 1 == index_->pages.size() && segment_ == segments_;
        return true;
    }
}

bool VorbisStream::decodePacket() {
    const StreamIndex& index = *index_;
    if (!nextPacket()) return false;
    ogg_packet op{};
    op.packet = packet_.data();
    op.bytes = long(packet_.size());
    op.e_o_s = packetLast_;
    op.granulepos = packetGranule_;
    op.packetno = packetNumber_++;
    vorbis_dsp_state& dsp = decoder_->dsp;
    if (vorbis_synthesis(&decoder_->block, &op) != 0 || vorbis_synthesis_blockin(&dsp, &decoder_->block) != 0) {
        skipUntil_ = std::uint64_t(ends_[pageIndex_]); // a packet the decoder refuses
        return false;
    }
    float** pcm = nullptr;
    const int n = vorbis_synthesis_pcmout(&dsp, &pcm);
    if (n < 0 || std::size_t(n) * std::size_t(index.channels) > pending_.size()) return false;
    if (!positionKnown_) {
        // After a seek: the frames out end at the decoder's granule position
        // once a page has told it one; until then they are not wanted.
        vorbis_synthesis_read(&dsp, n);
        pendingCount_ = 0;
        if (packetGranule_ < 0 || dsp.granulepos < 0) return true;
        position_ = std::uint64_t(dsp.granulepos);
        positionKnown_ = true;
        return true;
    }
    const std::uint64_t left = position_ < index.frames ? index.frames - position_ : 0;
    const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(n), left));
    std::int16_t* dst = pending_.data();
    if (index.channels == 2) {
        for (std::uint32_t i = 0; i < count; ++i) {
            dst[2 * i] = toSample(pcm[0][i]);
            dst[2 * i + 1] = toSample(pcm[1][i]);
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i) dst[i] = toSample(pcm[0][i]);
    }
    vorbis_synthesis_read(&dsp, n);
    pendingAt_ = position_;
    pendingCount_ = count;
    position_ += std::uint64_t(n);
    // At a page's end the frames stand where its granule position says.
    if (packetGranule_ >= 0 && position_ != std::uint64_t(packetGranule_)) {
        skipUntil_ = std::uint64_t(packetGranule_);
        return false;
    }
    return true;
}

bool VorbisStream::read(std::uint64_t from, std::uint32_t count, std::int16_t* out) {
    if (!index_ || !decoder_ || from >= index_->frames || count > index_->frames - from) return false;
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
        if (broken_ || !(onTheWay || (placed && !positionKnown_))) {
            // Behind us, far ahead, or lost: start again at a page before it,
            // and from the stream's start when that did not land before it.
            if (++seeks > 2 || !(seeks == 2 ? restart() : seek(want))) {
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
