// VorbisEncoder: a music layer's loop as an Ogg Vorbis stream (libvorbis),
// the way the engine plays it: the stream holds the loop's last `edge`
// frames, the loop, then its first `edge` frames again, so the encoder hears
// the loop come round at both of its ends and codes the seam as any other
// moment; the engine plays only the loop between the two.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

struct VorbisSettings {
    float quality = 0.5f;      // libvorbis's VBR quality, -0.1..1
    std::uint32_t serial = 1;  // the Ogg stream's serial number
    std::uint32_t edge = 4096; // frames of the loop before and after it (at most the loop's length)
    int sampleRate = kRate;
    bool coupling = true;  // the two channels coded together
    double lowpassKhz = 0; // where the encoder cuts the top off; 0: libvorbis's own choice for the quality
};

// The stream for `audio` (a loop) scaled by `scale`, mono (the left channel)
// or stereo. Deterministic: the same input gives the same bytes.
std::vector<std::uint8_t> encodeVorbisLoop(const Stereo& audio, bool mono, double scale,
                                           const VorbisSettings& settings);

} // namespace soundgen
