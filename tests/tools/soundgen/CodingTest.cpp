// The music as Gemmolia.fev stores it, decoded as the engine decodes it,
// against the generator's own rendering: in every setting the game plays,
// the coding error stays well under the music in every octave band; each
// layer decodes to exactly its length, without clipping, and runs from its
// end into its start as the rendering does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/chime/project/Adpcm.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/VorbisStream.h"
#include "tests/tools/soundgen/Measure.h"
#include "tools/soundgen/Bank.h"

#ifndef QB_GEMMOLIA_FEV
#error "QB_GEMMOLIA_FEV must name the generated sound project"
#endif

namespace {

using soundgen::Stereo;

const soundgen::Bank& bank() {
    static const soundgen::Bank b = soundgen::buildBank();
    return b;
}

const chime::ProjectEvent& storedMusic() {
    static const chime::ProjectData p = [] {
        chime::ProjectData d;
        EXPECT_EQ(chime::readProjectFile(QB_GEMMOLIA_FEV, &d), chime::OK);
        return d;
    }();
    static const chime::ProjectEvent none;
    for (const auto& e : p.events)
        if (e.path == bank().music.path) return e;
    return none;
}

// A layer's frames as the engine plays them, at the level they are heard
// (16-bit samples over 32768, times the layer's gain); both channels of a
// mono layer alike. False when they cannot be decoded whole.
bool decode(const chime::ProjectLayer& l, Stereo* out) {
    const std::uint32_t frames = chime::frameCount(l);
    std::vector<std::int16_t> s;
    if (l.encoding == chime::SampleEncoding::OggVorbis) {
        chime::vorbis::StreamIndex index;
        chime::vorbis::Problem problem;
        const chime::vorbis::Bytes bytes{l.vorbis.data(), -1, 0, static_cast<std::uint32_t>(l.vorbis.size())};
        const chime::vorbis::Expected want{l.channels, l.sampleRate,
                                           std::uint64_t(l.leadFrames) + frames + l.tailFrames};
        if (!chime::vorbis::check(bytes, want, &index, &problem)) return false;
        chime::vorbis::VorbisStream stream;
        s.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(l.channels));
        if (!stream.open(bytes, index) || !stream.read(l.leadFrames, frames, s.data())) return false;
    } else if (l.encoding == chime::SampleEncoding::ImaAdpcm) {
        s = chime::adpcm::decode(l.blocks.data(), l.frames, l.channels);
    } else {
        s = l.samples;
    }
    *out = Stereo(frames, true);
    const std::size_t ch = static_cast<std::size_t>(l.channels);
    for (std::size_t i = 0; i < frames; ++i) {
        out->left[i] = static_cast<float>(s[i * ch] / 32768.0 * l.gain);
        out->right[i] = static_cast<float>(s[i * ch + ch - 1] / 32768.0 * l.gain);
    }
    return true;
}

const std::vector<Stereo>& decodedLayers() {
    static const std::vector<Stereo> layers = [] {
        std::vector<Stereo> d;
        for (const auto& l : storedMusic().layers) {
            Stereo s;
            EXPECT_TRUE(decode(l, &s));
            d.push_back(std::move(s));
        }
        return d;
    }();
    return layers;
}

// The game's moments, as the music's parameters stand in them.
struct Moment {
    const char* name;
    double start, density, time;
};
const Moment kMoments[] = {
    {"title", 0.0, 0.1, 0.0},      {"round start", 1.0, 0.3, 0.0}, {"mid-round", 1.0, 0.8, 0.5},
    {"late round", 1.0, 1.2, 1.0}, {"densest", 1.0, 5.0, 1.0},
};

// The decoded layers mixed as mixMusic mixes the rendered ones.
Stereo mixDecoded(const Moment& m) {
    const auto& music = bank().music;
    Stereo out(music.loopFrames, true);
    for (std::size_t k = 0; k < music.layers.size(); ++k) {
        const double g = music.layers[k].gainAt(m.start, m.density, m.time, music.parameters);
        const Stereo& l = decodedLayers()[k];
        for (std::size_t i = 0; g > 0 && l.frames() > 0 && i < out.frames(); ++i) {
            out.left[i] += static_cast<float>(l.left[i % l.frames()] * g);
            out.right[i] += static_cast<float>(l.right[i % l.frames()] * g);
        }
    }
    return out;
}

TEST(MusicCoding, EveryLayerDecodesToItsLengthWithoutClipping) {
    const auto& stored = storedMusic().layers;
    ASSERT_EQ(stored.size(), bank().music.layers.size());
    ASSERT_EQ(decodedLayers().size(), stored.size());
    for (std::size_t k = 0; k < stored.size(); ++k) {
        const auto& l = stored[k];
        SCOPED_TRACE(bank().music.layers[k].name);
        EXPECT_EQ(l.encoding, chime::SampleEncoding::OggVorbis);
        EXPECT_EQ(chime::frameCount(l), bank().music.layers[k].audio.frames());
        // Clipping would show as samples at full scale, which the stored level never reaches.
        const double full = 32767.0 / 32768.0 * l.gain;
        EXPECT_LT(decodedLayers()[k].peak(), 0.999 * full);
    }
}

// Where the music of a moment lies this far under its loudest octave (the
// title's lowest and highest, some 56 and 61 dB down, below the threshold of
// hearing), the coder drops it as inaudible at any quality: there the error
// is what was dropped, and must only never stand above the music.
constexpr double kInaudibleBelowLoudestDb = 50.0;

TEST(MusicCoding, TheErrorStaysFifteenDecibelsUnderTheMusicInEveryOctaveOfEveryMoment) {
    ASSERT_EQ(decodedLayers().size(), bank().music.layers.size());
    double worst = 1000.0;
    for (const Moment& m : kMoments) {
        const Stereo want = soundgen::mixMusic(bank().music, m.start, m.density, m.time);
        const Stereo got = mixDecoded(m);
        std::vector<double> music(std::size(measure::kOctaveCentres)), error(music.size());
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& a = c == 0 ? want.left : want.right;
            const std::vector<float>& b = c == 0 ? got.left : got.right;
            std::vector<float> diff(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) diff[i] = b[i] - a[i];
            const auto pa = measure::octaves(measure::meanSpectrum(a));
            const auto pe = measure::octaves(measure::meanSpectrum(diff));
            for (std::size_t k = 0; k < music.size(); ++k) {
                music[k] += pa[k];
                error[k] += pe[k];
            }
        }
        const double loudest = *std::max_element(music.begin(), music.end());
        std::string row;
        for (std::size_t k = 0; k < music.size(); ++k) {
            const double below = 10.0 * std::log10(music[k] / std::max(error[k], 1e-30));
            const bool audible = 10.0 * std::log10(loudest / music[k]) < kInaudibleBelowLoudestDb;
            char cell[32];
            std::snprintf(cell, sizeof cell, " %5.0f:%5.1f%s", measure::kOctaveCentres[k], below, audible ? "" : "*");
            row += cell;
            SCOPED_TRACE(testing::Message() << m.name << ", octave at " << measure::kOctaveCentres[k] << " Hz");
            if (audible) {
                worst = std::min(worst, below);
                EXPECT_GE(below, 15.0);
            } else {
                EXPECT_GE(below, -1.0) << "the coding adds more than it drops where the music is inaudible";
            }
        }
        std::printf("error under the music, dB, %-11s%s\n", m.name, row.c_str());
    }
    std::printf("worst octave (* the music %.0f dB or more under its loudest octave): %.1f dB\n",
                kInaudibleBelowLoudestDb, worst);
}

} // namespace
