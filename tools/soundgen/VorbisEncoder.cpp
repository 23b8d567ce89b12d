// VorbisEncoder: libvorbis's VBR encoder into libogg pages. The identification
// header goes alone on the first page and the other two headers are flushed
// onto pages of their own, so the audio starts on a fresh page, as the
// sound-project format asks.
#include "tools/soundgen/VorbisEncoder.h"

#include <algorithm>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace soundgen {

namespace {

// Frames handed to the encoder at a time.
constexpr std::size_t kChunk = 4096;

void append(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<std::uint8_t> encodeVorbisLoop(const Stereo& audio, bool mono, double scale,
                                           const VorbisSettings& settings) {
    const std::size_t n = audio.frames();
    if (n == 0) throw std::runtime_error("an empty loop cannot be encoded");
    const std::size_t edge = std::min<std::size_t>(settings.edge, n);
    const int channels = mono ? 1 : 2;

    vorbis_info info;
    vorbis_info_init(&info);
    double lowpass = settings.lowpassKhz;
    int off = 0;
    if (vorbis_encode_setup_vbr(&info, channels, settings.sampleRate, settings.quality) != 0 ||
        (lowpass > 0 && vorbis_encode_ctl(&info, OV_ECTL_LOWPASS_SET, &lowpass) != 0) ||
        (!settings.coupling && vorbis_encode_ctl(&info, OV_ECTL_COUPLING_SET, &off) != 0) ||
        vorbis_encode_setup_init(&info) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("libvorbis refused the encoder's settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(settings.serial));

    std::vector<std::uint8_t> out;
    ogg_packet identification, comments, setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &setup);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &setup);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(out, page);

    // The loop's end, the loop, its start: frame i of the stream is frame
    // (i - edge) of the loop, wrapped. Then the end of the stream.
    const std::size_t total = n + 2 * edge;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) append(out, page);
            }
        }
    };
    for (std::size_t done = 0; done < total;) {
        const std::size_t k = std::min(kChunk, total - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(k));
        for (std::size_t i = 0; i < k; ++i) {
            const std::size_t f = (done + i + n - edge) % n;
            buffer[0][i] = static_cast<float>(static_cast<double>(audio.left[f]) * scale);
            if (!mono) buffer[1][i] = static_cast<float>(static_cast<double>(audio.right[f]) * scale);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(k));
        done += k;
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) append(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundgen
