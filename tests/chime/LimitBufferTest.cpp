// LimitBufferTest: the limiter over whole buffers, as the sound generator
// uses it: nothing over the ceiling, nothing touched that is under it, a
// gain that glides instead of stepping, loops limited as circles (a peak at
// the start is prepared for at the end), and one gain shared by buffers
// heard together.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>
#include "platform/chime/dsp/LimitBuffer.h"

namespace chime {
namespace {

constexpr int kRate = 48000;
// The generator's shape for music layers: a 4 ms ramp, an 80 ms release.
const dsp::Limiter::Shape kShape{0.5f, 6, 0.08f};

struct Buffer {
    std::vector<float> left, right;
    bool loop = false;
    float peak() const {
        float p = 0.0f;
        for (std::size_t i = 0; i < left.size(); ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
        return p;
    }
    void limit() { dsp::limitBuffer(left.data(), right.data(), left.size(), loop, kRate, kShape); }
};

// A 440 Hz tone at `level` (the right channel at half of it) with a burst of
// `burst` times the level at `at` (2 ms long), in a buffer of one second.
Buffer toneWithBurst(bool loop, double level, double burst, std::size_t at) {
    Buffer s{std::vector<float>(48000), std::vector<float>(48000), loop};
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        double v = level * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / kRate);
        if (i >= at && i < at + 96) v *= burst;
        s.left[i] = float(v);
        s.right[i] = float(0.5 * v);
    }
    return s;
}

struct Case {
    const char* name;
    bool loop;
    std::size_t burstAt;
};

class LimitBuffer : public ::testing::TestWithParam<Case> {};

TEST_P(LimitBuffer, HoldsTheCeilingAndGlidesIntoIt) {
    const Case& c = GetParam();
    Buffer s = toneWithBurst(c.loop, 0.3, 3.0, c.burstAt);
    const Buffer before = s;
    s.limit();
    EXPECT_LE(s.peak(), 0.5f);
    // The burst still stands out: limited, not erased.
    EXPECT_GT(s.peak(), 0.45f);
    // Half a second from the burst the gain has come back (the release
    // takes about 80 ms): the tone is as it was.
    const std::size_t far = (c.burstAt + 24000) % s.left.size();
    for (std::size_t i = far; i < far + 480; ++i) EXPECT_NEAR(s.left[i], before.left[i], 1e-3 * 0.3);
    // The gain (read where the tone is well away from zero) never jumps:
    // at most a few per cent from one sample to the next.
    double lastGain = -1;
    for (std::size_t i = 0; i < s.left.size(); ++i) {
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
    for (std::size_t i = 0; i < s.left.size(); ++i)
        if (std::fabs(before.right[i]) > 0.05) {
            ASSERT_NEAR(s.right[i] / before.right[i], s.left[i] / before.left[i], 1e-4);
        }
}

INSTANTIATE_TEST_SUITE_P(Bursts, LimitBuffer,
                         ::testing::Values(Case{"OneShotMiddle", false, 24000}, Case{"LoopMiddle", true, 24000},
                                           // The burst sits on the loop point: the gain must
                                           // already be down at the end of the buffer.
                                           Case{"LoopStart", true, 0}, Case{"LoopEnd", true, 48000 - 96}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(LimitBufferLoop, IsPreparedAtItsEndForAPeakAtItsStart) {
    Buffer loop = toneWithBurst(true, 0.3, 3.0, 0);
    Buffer line = toneWithBurst(false, 0.3, 3.0, 0);
    loop.limit();
    line.limit();
    // The last samples of the loop lead into the burst, so they are turned
    // down; the one-shot's end has nothing after it and is not.
    const std::size_t i = loop.left.size() - 40;
    const Buffer ref = toneWithBurst(false, 0.3, 3.0, 0);
    ASSERT_GT(std::fabs(ref.left[i]), 0.01);
    EXPECT_LT(std::fabs(loop.left[i]), 0.95 * std::fabs(ref.left[i]));
    EXPECT_EQ(line.left[i], ref.left[i]);
}

TEST(LimitBufferLoop, LeavesASignalUnderTheCeilingUntouchedAndSilenceSilent) {
    Buffer s = toneWithBurst(true, 0.3, 1.5, 1000);
    const Buffer before = s;
    s.limit();
    EXPECT_EQ(s.left, before.left);
    EXPECT_EQ(s.right, before.right);
    Buffer quiet{std::vector<float>(4800), std::vector<float>(4800), false};
    quiet.limit();
    EXPECT_EQ(quiet.peak(), 0.0f);
}

TEST(LimiterGain, FollowsTheLoudestOfTheLevelsGivenAndIsWhatLimitBufferApplies) {
    // One gain for buffers heard together: it is computed from their
    // combined level and only dips where that level passes the ceiling.
    std::vector<float> level(48000, 0.2f);
    level[2400] = 0.8f;
    const dsp::Limiter::Shape shape{0.4f, 6, 0.08f};
    const std::vector<float> g = dsp::limiterGain(level.data(), level.size(), false, kRate, shape);
    ASSERT_EQ(g.size(), level.size());
    // Before the look-ahead reaches the peak, nothing; long after it, back to 1.
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[2400 - 400], 1.0f);
    EXPECT_LT(g[2400], 0.5f + 1e-6f);
    EXPECT_NEAR(g[47999], 1.0f, 1e-4f);
    for (std::size_t i = 0; i < g.size(); ++i) ASSERT_LE(g[i] * level[i], 0.4f + 1e-6f) << i;
    // The same gain limitBuffer gives a buffer of that level.
    std::vector<float> left = level, right(level.size(), 0.0f);
    dsp::limitBuffer(left.data(), right.data(), left.size(), false, kRate, shape);
    for (std::size_t i = 0; i < g.size(); ++i) ASSERT_FLOAT_EQ(left[i], std::min(0.4f, level[i] * g[i])) << i;
}

} // namespace
} // namespace chime
