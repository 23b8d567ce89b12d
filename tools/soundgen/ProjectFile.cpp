// Content to sound project (see ProjectFile.h).
#include "tools/soundgen/ProjectFile.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include "tools/soundgen/Score.h"
#include "tools/soundgen/VorbisEncoder.h"

namespace soundgen {

namespace {

// libvorbis's quality for each music layer (0 to 1): together the fewest
// bytes that keep the coding error at least 15 dB under the music in every
// octave band from 63 Hz to 16 kHz in every moment of the game, where the
// music is heard at all (the coding tests hold it there, and find a few
// tenths of a decibel to spare). The coder spends its bits as the ear does, not as a
// meter does: in the busy, bright layers (the drums' hats, the shakers) the
// error it leaves above 4 kHz takes a high quality to bring down, while the
// rest hide theirs under the mix at a low one. Never below 0.2.
struct LayerQuality {
    const char* layer;
    float quality;
};
constexpr LayerQuality kMusicQualities[] = {
    {"pad", 0.55f},    {"pad_open", 0.45f},  {"bells", 0.55f},         {"bass", 0.2f},
    {"drums", 0.75f},  {"lead", 0.2f},       {"lead_variation", 0.2f}, {"harmony", 0.2f},
    {"shaker", 0.95f}, {"arp_bright", 0.2f}, {"bubbles", 0.55f},       {"counter", 0.2f},
};
constexpr float kDefaultQuality = 0.5f; // a layer the table does not name

float qualityOf(const std::string& layer) {
    for (const LayerQuality& q : kMusicQualities)
        if (layer == q.layer) return q.quality;
    return kDefaultQuality;
}

// Headroom kept in the stored samples of the effects.
constexpr double kStoredPeak = 0.97;
// And in the music's streams: a lossy coder's output overshoots the peaks it
// was given, most after sharp attacks.
constexpr double kVorbisPeak = 0.8;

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

// A music layer as an Ogg Vorbis stream around its loop, its level in the gain.
chime::ProjectLayer toVorbisLayer(const Stereo& audio, float quality, std::uint32_t serial) {
    chime::ProjectLayer layer;
    layer.sampleRate = kRate;
    const double peak = audio.peak();
    const double scale = peak > 0 ? kVorbisPeak / peak : 1.0;
    layer.gain = static_cast<float>(peak > 0 ? peak / kVorbisPeak : 1.0);
    const bool mono = isMono(audio);
    layer.channels = mono ? 1 : 2;
    layer.encoding = chime::SampleEncoding::OggVorbis;
    layer.frames = static_cast<std::uint32_t>(audio.frames());
    VorbisSettings settings;
    settings.quality = quality;
    settings.serial = serial;
    layer.leadFrames = layer.tailFrames = std::min<std::uint32_t>(settings.edge, layer.frames);
    layer.vorbis = encodeVorbisLoop(audio, mono, scale, settings);
    return layer;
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
    // Encoding is independent per layer: do the layers side by side. The
    // music is stored as Ogg Vorbis, the effects as 16-bit samples (they are
    // small, and must start at once).
    std::vector<std::future<chime::ProjectLayer>> stored;
    for (std::size_t i = 0; i < bank.music.layers.size(); ++i) {
        const MusicLayer& l = bank.music.layers[i];
        const auto serial = static_cast<std::uint32_t>(i + 1);
        stored.push_back(
            std::async(std::launch::async, [&l, serial] { return toVorbisLayer(l.audio, qualityOf(l.name), serial); }));
    }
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
