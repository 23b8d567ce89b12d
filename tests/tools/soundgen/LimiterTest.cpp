// The look-ahead limiter: nothing over the ceiling, nothing touched that is
// under it, a gain that glides instead of stepping, and loops limited as
// circles (a peak at the start is prepared for at the end).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/soundgen/Limiter.h"

namespace {

using soundgen::Stereo;

// A 440 Hz tone at `level` with a burst of `burst` times the level at `at`
// (2 ms long), in a buffer of one second.
Stereo toneWithBurst(bool loop, double level, double burst, std::size_t at) {
    Stereo s(48000, loop);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        double v = level * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0);
        if (i >= at && i < at + 96) v *= burst;
        s.left[i] = static_cast<float>(v);
        s.right[i] = static_cast<float>(0.5 * v);
    }
    return s;
}

double peakOf(const Stereo& s) { return s.peak(); }

struct Case {
    const char* name;
    bool loop;
    std::size_t burstAt;
};

class Limiter : public testing::TestWithParam<Case> {};

TEST_P(Limiter, HoldsTheCeilingAndGlidesIntoIt) {
    const Case& c = GetParam();
    Stereo s = toneWithBurst(c.loop, 0.3, 3.0, c.burstAt);
    const Stereo before = s;
    soundgen::limitPeaks(s, 0.5);
    EXPECT_LE(peakOf(s), 0.5);
    // The burst still stands out: limited, not erased.
    EXPECT_GT(peakOf(s), 0.45);
    // Half a second from the burst the gain has come back (the release
    // takes about 80 ms): the tone is as it was.
    const std::size_t far = (c.burstAt + 24000) % s.frames();
    for (std::size_t i = far; i < far + 480; ++i) EXPECT_NEAR(s.left[i], before.left[i], 1e-3 * 0.3);
    // The gain (read where the tone is well away from zero) never jumps:
    // at most a few per cent from one sample to the next.
    double lastGain = -1;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        if (std::fabs(before.left[i]) < 0.1) {
            lastGain = -1;
            continue;
        }
        const double g = s.left[i] / before.left[i];
        if (lastGain >= 0) {
            EXPECT_LT(std::fabs(g - lastGain), 0.05) << "at " << i;
        }
        lastGain = g;
    }
    // Both channels take the same gain.
    for (std::size_t i = 0; i < s.frames(); ++i)
        if (std::fabs(before.right[i]) > 0.05) {
            ASSERT_NEAR(s.right[i] / before.right[i], s.left[i] / before.left[i], 1e-4);
        }
}

INSTANTIATE_TEST_SUITE_P(Bursts, Limiter,
                         testing::Values(Case{"OneShotMiddle", false, 24000}, Case{"LoopMiddle", true, 24000},
                                         // The burst sits on the loop point: the gain must
                                         // already be down at the end of the buffer.
                                         Case{"LoopStart", true, 0}, Case{"LoopEnd", true, 48000 - 96}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Limiter, ALoopLimitedAsACircleIsPreparedAtItsEndForAPeakAtItsStart) {
    Stereo loop = toneWithBurst(true, 0.3, 3.0, 0);
    Stereo line = toneWithBurst(false, 0.3, 3.0, 0);
    soundgen::limitPeaks(loop, 0.5);
    soundgen::limitPeaks(line, 0.5);
    // The last samples of the loop lead into the burst, so they are turned
    // down; the one-shot's end has nothing after it and is not.
    const std::size_t i = loop.frames() - 40;
    const Stereo ref = toneWithBurst(false, 0.3, 3.0, 0);
    ASSERT_GT(std::fabs(ref.left[i]), 0.01);
    EXPECT_LT(std::fabs(loop.left[i]), 0.95 * std::fabs(ref.left[i]));
    EXPECT_NEAR(line.left[i], ref.left[i], 1e-4 * std::fabs(ref.left[i]));
}

TEST(Limiter, LeavesASignalUnderTheCeilingUntouchedAndSilenceSilent) {
    Stereo s = toneWithBurst(true, 0.3, 1.5, 1000);
    const Stereo before = s;
    soundgen::limitPeaks(s, 0.5);
    EXPECT_EQ(s.left, before.left);
    EXPECT_EQ(s.right, before.right);
    Stereo quiet(4800, false);
    soundgen::limitPeaks(quiet, 0.5);
    EXPECT_EQ(quiet.peak(), 0.0);
}

TEST(Limiter, SharedGainFollowsTheLoudestOfTheLevelsGiven) {
    // One gain for buffers heard together: it is computed from their
    // combined level and only dips where that level passes the ceiling.
    std::vector<float> level(48000, 0.2f);
    level[2400] = 0.8f;
    const std::vector<double> g = soundgen::limiterGain(level, false, 0.4);
    ASSERT_EQ(g.size(), level.size());
    EXPECT_LE(g[2400] * 0.8, 0.4 + 1e-9);
    // Before the look-ahead reaches the peak, nothing; long after it, back to 1.
    EXPECT_DOUBLE_EQ(g[0], 1.0);
    EXPECT_DOUBLE_EQ(g[2400 - 400], 1.0);
    EXPECT_NEAR(g[47999], 1.0, 1e-4);
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_LE(g[i] * level[i], 0.4 + 1e-9) << i;
}

} // namespace
