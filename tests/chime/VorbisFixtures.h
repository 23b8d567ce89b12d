// VorbisFixtures: Ogg Vorbis layers for the engine's tests, coded by the
// generator's own encoder from 16-bit layers built in code, and a layer in
// any of the engine's codings.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>
#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/ProjectData.h"
#include "tools/soundgen/VorbisEncoder.h"

namespace chime::testing {

// `pcm` (a 16-bit layer) as an Ogg Vorbis loop at the same level: `edge`
// frames of its end before it and of its start after it in the stream.
inline ProjectLayer vorbisLayer(const ProjectLayer& pcm, float quality = 0.4f, std::uint32_t edge = 1024) {
    const std::size_t ch = std::size_t(pcm.channels), frames = pcm.samples.size() / ch;
    soundgen::Stereo audio(frames, true);
    for (std::size_t i = 0; i < frames; ++i) {
        audio.left[i] = float(pcm.samples[i * ch]) / 32767.0f;
        audio.right[i] = float(pcm.samples[i * ch + ch - 1]) / 32767.0f;
    }
    soundgen::VorbisSettings settings;
    settings.quality = quality;
    settings.edge = edge;
    settings.sampleRate = pcm.sampleRate;
    ProjectLayer l = pcm;
    l.samples.clear();
    l.encoding = SampleEncoding::OggVorbis;
    l.frames = std::uint32_t(frames);
    l.leadFrames = l.tailFrames = std::min<std::uint32_t>(edge, l.frames);
    l.vorbis = soundgen::encodeVorbisLoop(audio, ch == 1, 1.0, settings);
    return l;
}

// `pcm` (a 16-bit layer) in `encoding`: as it is, ADPCM, or Ogg Vorbis as above.
inline ProjectLayer codedLayer(ProjectLayer pcm, SampleEncoding encoding) {
    if (encoding == SampleEncoding::ImaAdpcm) adpcm::compressLayer(pcm);
    if (encoding == SampleEncoding::OggVorbis) pcm = vorbisLayer(pcm);
    return pcm;
}

} // namespace chime::testing
