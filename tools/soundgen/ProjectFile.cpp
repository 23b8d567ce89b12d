// Content to sound project (see ProjectFile.h).
#include "tools/soundgen/ProjectFile.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include "platform/chime/project/Adpcm.h"
#include "tools/soundgen/Score.h"

namespace soundgen {

namespace {

static_assert((kStepsPerBar * kStepFrames) % chime::adpcm::kBlockFrames == 0,
              "a bar, and so every layer's loop, must be a whole number of ADPCM blocks");

// A music layer is stored as ADPCM when its coding error stays this far under it.
constexpr double kMinAdpcmSnrDb = 30.0;

// Headroom kept in the stored samples.
constexpr double kStoredPeak = 0.97;

bool isMono(const Stereo& s) {
    for (std::size_t i = 0; i < s.frames(); ++i)
        if (s.left[i] != s.right[i]) return false;
    return true;
}

chime::ProjectLayer toLayer(const Stereo& audio) {
    chime::ProjectLayer layer;
    layer.sampleRate = kRate;
    const double peak = audio.peak();
    const double scale = peak > 0 ? kStoredPeak / peak : 1.0;
    layer.gain = static_cast<float>(peak > 0 ? peak / kStoredPeak : 1.0);
    auto q = [&](float v) {
        const double x = std::clamp(static_cast<double>(v) * scale, -1.0, 1.0) * 32767.0;
        return static_cast<std::int16_t>(std::lround(x));
    };
    const bool mono = isMono(audio);
    layer.channels = mono ? 1 : 2;
    layer.samples.reserve(audio.frames() * (mono ? 1 : 2));
    for (std::size_t i = 0; i < audio.frames(); ++i) {
        layer.samples.push_back(q(audio.left[i]));
        if (!mono) layer.samples.push_back(q(audio.right[i]));
    }
    return layer;
}

// Signal to coding error of ADPCM for a layer's samples, in dB.
double adpcmSnrDb(const chime::ProjectLayer& pcm, const chime::ProjectLayer& coded) {
    const std::vector<std::int16_t> back = chime::adpcm::decode(coded.blocks.data(), coded.frames, coded.channels);
    double signal = 0.0, error = 0.0;
    for (std::size_t i = 0; i < back.size(); ++i) {
        const double d = static_cast<double>(pcm.samples[i]) - back[i];
        signal += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
        error += d * d;
    }
    return error > 0.0 ? 10.0 * std::log10(signal / error) : 1000.0;
}

chime::ProjectLayer compressed(chime::ProjectLayer pcm) {
    chime::ProjectLayer coded = pcm;
    chime::adpcm::compressLayer(coded);
    return adpcmSnrDb(pcm, coded) >= kMinAdpcmSnrDb ? coded : pcm;
}

} // namespace

chime::ProjectData toProject(const Bank& bank) {
    chime::ProjectData project;

    chime::ProjectEvent music;
    music.path = bank.music.path;
    music.looping = true;
    music.volume = static_cast<float>(dbToGain(kMasterDb));
    for (const MusicParameter& p : bank.music.parameters)
        music.parameters.push_back({p.name, p.minimum, p.maximum, 0.0f});
    auto paramIndex = [&](const std::string& name) {
        for (std::size_t i = 0; i < music.parameters.size(); ++i)
            if (music.parameters[i].name == name) return static_cast<int>(i);
        throw std::runtime_error("curve over an unknown parameter: " + name);
    };
    // Quantising and encoding are independent per layer: do the layers side
    // by side. The music is stored as ADPCM, a quarter of the 16-bit size,
    // wherever that keeps the coding error 30 dB under the layer (bright,
    // noisy layers such as the shakers and the high arpeggio stay 16-bit).
    // Every loop length is a whole number of 256-frame blocks, so the loop
    // point is a block's exactly stored first frame.
    std::vector<std::future<chime::ProjectLayer>> stored;
    for (const MusicLayer& l : bank.music.layers)
        stored.push_back(std::async(std::launch::async, [&l] { return compressed(toLayer(l.audio)); }));
    for (std::size_t i = 0; i < bank.music.layers.size(); ++i) {
        const MusicLayer& l = bank.music.layers[i];
        chime::ProjectLayer layer = stored[i].get();
        for (const GainCurve& c : l.curves) {
            chime::GainCurve curve;
            curve.parameter = paramIndex(c.parameter);
            for (const CurvePoint& pt : c.points) curve.points.push_back({pt.value, pt.gain});
            layer.curves.push_back(std::move(curve));
        }
        music.layers.push_back(std::move(layer));
    }
    project.events.push_back(std::move(music));

    for (const OneShot& o : bank.oneShots) {
        chime::ProjectEvent e;
        e.path = o.path;
        e.playLimits = o.limits;
        e.volume = static_cast<float>(dbToGain(kMasterDb));
        e.layers.push_back(toLayer(o.audio));
        project.events.push_back(std::move(e));
    }
    return project;
}

} // namespace soundgen
