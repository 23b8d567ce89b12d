// The loudness meter on signals whose readings are known: steady sines, the
// gating sequences of the EBU meter checks, short bursts for the momentary
// window, effects shorter than one window, the loudness range and
// inter-sample peaks for the true peak.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tools/soundgen/Loudness.h"

namespace {

namespace lu = soundgen::loudness;

struct Signal {
    std::vector<float> left, right;

    // Appends a sine (or silence for dbfs below -200) to one or both channels.
    Signal& tone(double hz, double dbfs, double seconds, bool inLeft = true, bool inRight = true, double phase = 0.0) {
        const auto n = static_cast<std::size_t>(std::llround(seconds * lu::kRate));
        const double a = dbfs < -200 ? 0.0 : std::pow(10.0, dbfs / 20.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = a * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / lu::kRate + phase);
            left.push_back(inLeft ? static_cast<float>(v) : 0.0f);
            right.push_back(inRight ? static_cast<float>(v) : 0.0f);
        }
        return *this;
    }
    Signal& silence(double seconds) { return tone(0, -300, seconds); }

    // Raised-cosine fades at both ends, so that a tone does not start on a
    // step (whose ringing is a real inter-sample peak of its own).
    Signal& faded(double seconds) {
        const auto n = std::min(left.size() / 2, static_cast<std::size_t>(seconds * lu::kRate));
        for (std::size_t i = 0; i < n; ++i) {
            const auto g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / n));
            for (auto* ch : {&left, &right}) {
                (*ch)[i] *= g;
                (*ch)[ch->size() - 1 - i] *= g;
            }
        }
        return *this;
    }
};

struct Steady {
    const char* name;
    double hz, dbfs;
    bool left, right;
    double lufs;
};

class SteadySine : public testing::TestWithParam<Steady> {};

TEST_P(SteadySine, ReadsItsLoudnessIntegratedAndMomentary) {
    const Steady& c = GetParam();
    Signal s;
    s.tone(c.hz, c.dbfs, 5.0, c.left, c.right);
    EXPECT_NEAR(lu::integrated(s.left, s.right), c.lufs, 0.05);
    const std::vector<double> m = lu::momentary(s.left, s.right);
    ASSERT_EQ(m.size(), 47u); // 400 ms blocks every 100 ms over five seconds
    // The filters settle within the first block.
    for (std::size_t i = 1; i < m.size(); ++i) EXPECT_NEAR(m[i], c.lufs, 0.05) << "block " << i;
}

INSTANTIATE_TEST_SUITE_P(Meter, SteadySine,
                         testing::Values(Steady{"Minus20At997Stereo", 997, -20, true, true, -20.0},
                                         Steady{"Minus23At1kStereo", 1000, -23, true, true, -23.0},
                                         Steady{"Minus20At997LeftOnly", 997, -20, true, false, -23.01},
                                         Steady{"Minus20At997RightOnly", 997, -20, false, true, -23.01},
                                         Steady{"ZeroAt997LeftOnly", 997, 0, true, false, -3.01}),
                         [](const testing::TestParamInfo<Steady>& i) { return std::string(i.param.name); });

TEST(Meter, KWeightingLiftsTheTrebleAndCutsTheDeepBass) {
    // The same level read at 30 Hz, 1 kHz and 8 kHz: the high-pass takes the
    // deep bass down by about nine decibels, the shelf lifts the treble about
    // three and a third over 1 kHz (four in all, 0.7 of it already at 1 kHz).
    auto read = [](double hz) {
        Signal s;
        s.tone(hz, -20, 4.0);
        return lu::integrated(s.left, s.right);
    };
    const double bass = read(30), mid = read(1000), treble = read(8000);
    EXPECT_NEAR(bass - mid, -9.0, 0.5);
    EXPECT_NEAR(treble - mid, 3.3, 0.3);
}

struct Gated {
    const char* name;
    std::vector<std::pair<double, double>> parts; // (dBFS or -300 for silence, seconds), 1 kHz stereo
    double lufs;
};

class Gating : public testing::TestWithParam<Gated> {};

TEST_P(Gating, IntegratedLeavesOutWhatTheGatesDrop) {
    Signal s;
    for (auto [dbfs, seconds] : GetParam().parts) s.tone(1000, dbfs, seconds);
    EXPECT_NEAR(lu::integrated(s.left, s.right), GetParam().lufs, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Meter, Gating,
    testing::Values(
        // The quiet parts are more than 10 LU under the tone: the relative gate drops them.
        Gated{"RelativeGate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
        // Under -70 LUFS the absolute gate drops them first.
        Gated{"AbsoluteAndRelativeGates", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},
        // Both levels pass the gates and average by power.
        Gated{"AveragedByPower", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
        // Silence around a tone changes nothing.
        Gated{"SilenceAround", {{-300, 3}, {-20, 60}, {-300, 3}}, -20.0}),
    [](const testing::TestParamInfo<Gated>& i) { return std::string(i.param.name); });

TEST(Meter, NothingAboveTheAbsoluteGateReadsMinusInfinity) {
    Signal quiet, none;
    quiet.tone(1000, -75, 3);
    none.silence(3);
    EXPECT_TRUE(std::isinf(lu::integrated(quiet.left, quiet.right)));
    EXPECT_TRUE(std::isinf(lu::integrated(none.left, none.right)));
    EXPECT_LT(lu::integrated(quiet.left, quiet.right), 0);
}

TEST(Meter, MomentaryIsTheLoudestFourHundredMilliseconds) {
    struct Burst {
        double seconds, lufs;
    };
    // A burst that fills a window reads its level; a shorter one is spread
    // over the 400 ms window.
    for (const Burst b : {Burst{1.0, -20.0}, Burst{0.4, -20.0}, Burst{0.1, -26.02}, Burst{0.2, -23.01}}) {
        SCOPED_TRACE(b.seconds);
        Signal s;
        // The burst starts on a block boundary, so one block holds it whole.
        s.silence(1.0).tone(1000, -20, b.seconds).silence(1.0);
        EXPECT_NEAR(lu::momentaryMax(s.left, s.right), b.lufs, 0.1);
    }
}

TEST(Meter, ASignalShorterThanAWindowReadsOverItsOwnLength) {
    // An effect of 100 or 150 ms is as loud as its level, not spread over
    // a window it does not fill; one of a length in no whole number of
    // milliseconds reads the same.
    for (const double seconds : {0.1, 0.15, 0.1234, 0.39}) {
        SCOPED_TRACE(seconds);
        Signal s;
        s.tone(997, -20, seconds);
        EXPECT_NEAR(lu::momentaryMax(s.left, s.right), -20.0, 0.2);
        EXPECT_NEAR(lu::integrated(s.left, s.right), -20.0, 0.2);
        EXPECT_EQ(lu::momentary(s.left, s.right).size(), 1u);
    }
}

TEST(Meter, RangeIsTheSpreadOfTheShortTermLoudness) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> parts; // (dBFS, seconds), 1 kHz stereo
        double lu, within;
    };
    // The EBU's own checks of the measure: two levels 10 or 20 dB apart,
    // 20 s each, read a range of 10 or 20 LU; a steady tone reads none.
    const Case cases[] = {{"Steady", {{-23, 40}}, 0.0, 0.1},
                          {"TenApart", {{-30, 20}, {-20, 20}}, 10.0, 0.5},
                          {"TwentyApart", {{-40, 20}, {-20, 20}}, 20.0, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signal s;
        for (auto [dbfs, seconds] : c.parts) s.tone(1000, dbfs, seconds);
        EXPECT_NEAR(lu::range(s.left, s.right), c.lu, c.within);
    }
}

TEST(Meter, TruePeakFindsThePeakBetweenSamples) {
    struct Case {
        const char* name;
        double hz, dbfs, phase, samplePeakDb, truePeakDb;
    };
    // A quarter of the sample rate with its crests halfway between samples:
    // every sample reads 3 dB under the wave's crest.
    const Case cases[] = {
        {"QuarterRateBetweenSamples", 12000, 0, std::numbers::pi / 4, -3.01, 0.0},
        {"QuarterRateOnSamples", 12000, -6, std::numbers::pi / 2, -6.0, -6.0},
        {"Minus20At997", 997, -20, 0, -20.0, -20.0},
        {"HighTrebleBetweenSamples", 16000, -1, 0, -1.0 - 1.25, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signal s;
        s.tone(c.hz, c.dbfs, 0.5, true, true, c.phase).faded(0.05);
        double sample = 0;
        for (float v : s.left) sample = std::max(sample, static_cast<double>(std::fabs(v)));
        EXPECT_NEAR(20 * std::log10(sample), c.samplePeakDb, 0.3);
        EXPECT_NEAR(20 * std::log10(lu::truePeak(s.left)), c.truePeakDb, 0.1);
    }
}

} // namespace
