// The levels of the generated Gemmolia.fev as the game hears it, read with the
// loudness meter: the music at each moment of play, its true peaks, the
// title's brightness, and each effect against the round's music: heard
// where it is strongest and never standing far over the music.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/tools/soundgen/Measure.h"
#include "tests/tools/soundgen/OfflineEngine.h"
#include "tools/soundgen/Bank.h"
#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/Score.h"

namespace {

namespace lu = soundgen::loudness;
using offline::OfflineEngine;
using offline::Render;

// The round's music as the generator sets it, heard through the master level.
constexpr double kRoundLufs = -16.0 + soundgen::kMasterDb;

std::size_t loopFrames() { return static_cast<std::size_t>(soundgen::kLoopFrames); }

Render musicLoop(float start, float density, float time) {
    OfflineEngine engine;
    engine.music(start, density, time);
    return engine.render(loopFrames());
}

double integrated(const Render& r) { return lu::integrated(r.left, r.right); }

double truePeakDb(const Render& r) { return 20.0 * std::log10(std::max(lu::truePeak(r.left), lu::truePeak(r.right))); }

struct MusicSetting {
    const char* name;
    float start, density, time;
    double lowestLufs, loudestLufs;
};

class MusicLoudness : public testing::TestWithParam<MusicSetting> {};

TEST_P(MusicLoudness, ReadsItsTargetWithTruePeaksUnderMinusOneDbtp) {
    const MusicSetting& s = GetParam();
    const Render r = musicLoop(s.start, s.density, s.time);
    const double lufs = integrated(r);
    std::printf("%-16s %6.1f LUFS, range %4.1f LU, true peak %5.1f dBTP\n", s.name, lufs, lu::range(r.left, r.right),
                truePeakDb(r));
    EXPECT_GE(lufs, s.lowestLufs);
    EXPECT_LE(lufs, s.loudestLufs);
    EXPECT_LE(truePeakDb(r), -1.0);
}

// Rounds hold about 2 to 17 cells (Density 0.2 to 1.7); Time runs over the
// first two minutes; the title keeps the Time a round left.
INSTANTIATE_TEST_SUITE_P(
    Settings, MusicLoudness,
    testing::Values(MusicSetting{"Title", 0.0f, 0.1f, 0.0f, kRoundLufs - 3.0, kRoundLufs + 1.5},
                    MusicSetting{"TitleAfterARound", 0.0f, 0.1f, 1.0f, kRoundLufs - 3.0, kRoundLufs + 1.5},
                    MusicSetting{"RoundStart", 1.0f, 0.2f, 0.0f, kRoundLufs - 1.5, kRoundLufs + 1.5},
                    MusicSetting{"MidRound", 1.0f, 0.8f, 0.5f, kRoundLufs - 1.5, kRoundLufs + 1.5},
                    MusicSetting{"LateRound", 1.0f, 1.2f, 1.0f, kRoundLufs - 1.5, kRoundLufs + 1.5},
                    MusicSetting{"LateAndSparse", 1.0f, 0.3f, 1.0f, kRoundLufs - 1.5, kRoundLufs + 1.5},
                    MusicSetting{"LateAndBusy", 1.0f, 1.7f, 1.0f, kRoundLufs - 1.5, kRoundLufs + 1.5},
                    // Fifty cells: rare, and only its peaks matter.
                    MusicSetting{"Crowded", 1.0f, 5.0f, 1.0f, -100.0, 0.0}),
    [](const testing::TestParamInfo<MusicSetting>& i) { return std::string(i.param.name); });

TEST(MusicBrightness, TheTitleKeepsAShareOfItsEnergyAboveOnePointTwoKilohertz) {
    // A title that keeps nearly all of its energy under 1.2 kHz sounds dull
    // and muffled; its bells ring in the upper range too.
    for (float time : {0.0f, 1.0f}) {
        SCOPED_TRACE(time);
        const Render r = musicLoop(0.0f, 0.1f, time);
        const auto l = measure::meanSpectrum(r.left), rr = measure::meanSpectrum(r.right);
        std::vector<double> both(l.size());
        for (std::size_t k = 0; k < both.size(); ++k) both[k] = l[k] + rr[k];
        EXPECT_GE(measure::bandShare(both, 1200.0, 24000.0), 0.08);
    }
}

// An effect played alone through the engine, up to its last audible sample.
Render effectAlone(const char* path) {
    OfflineEngine engine;
    engine.oneShot(path);
    Render r = engine.render(48000 * 2);
    std::size_t end = 0;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        if (std::fabs(r.left[i]) > 1e-4f || std::fabs(r.right[i]) > 1e-4f) end = i + 1;
    r.left.resize(end);
    r.right.resize(end);
    return r;
}

TEST(EffectLevels, EachStandsOutOfTheRoundsMusicWhereItIsStrongAndNoneStandsFarOverIt) {
    const Render music = musicLoop(1.0f, 0.8f, 0.5f);
    const auto musicBands = measure::thirdOctaves(measure::meanSpectrum(music.left));
    for (const char* path : offline::kEffects) {
        SCOPED_TRACE(path);
        const Render e = effectAlone(path);
        ASSERT_GT(e.left.size(), 0u);
        // Loudness over its loudest 400 ms, or over the whole of a shorter one.
        const double lufs = lu::momentaryMax(e.left, e.right);
        EXPECT_GE(lufs, kRoundLufs - 2.0) << "lost under the music";
        EXPECT_LE(lufs, kRoundLufs + 2.5) << "stands out over the music";
        // The round's start and the one warning rise over the music.
        const std::string name(path);
        if (name.ends_with("/Start_Game") || name.ends_with("/DeathGrow")) {
            EXPECT_GE(lufs, kRoundLufs + 0.3) << "not heard over the music";
        }
        // At its loudest moment (the 85 ms with the most energy), in the
        // third of an octave where it is strongest, it rises well over what
        // the music puts there.
        std::vector<double> loudest;
        double most = -1;
        for (std::size_t at = 0; at < e.left.size(); at += 1024) {
            const auto p = measure::powerSpectrum(e.left, at, 4096);
            double sum = 0;
            for (double v : p) sum += v;
            if (sum > most) {
                most = sum;
                loudest = p;
            }
        }
        const auto bands = measure::thirdOctaves(loudest);
        double rise = -300;
        for (std::size_t b = 0; b < bands.size(); ++b) rise = std::max(rise, bands[b] - musicBands[b]);
        EXPECT_GE(rise, 8.0) << "masked by the music in every band";
    }
}

} // namespace
