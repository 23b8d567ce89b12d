// LimiterTest: the master bus's look-ahead limiter on its own and behind the
// mixer — a jump from silence to far over full scale never passes the
// ceiling and the gain falls in a ramp, not a step; what stays under the
// ceiling comes out bit for bit, only delayed; the output is the same for
// any split into calls; the gain recovers once the loud part is over; and a
// mix of many loud voices never passes the ceiling.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>
#include "platform/chime/dsp/Limiter.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

using dsp::Limiter;
constexpr int kRate = 48000;
constexpr int kDelay = Limiter::kLookAheadFrames;

struct Stereo {
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
};

// Runs `in` through a fresh limiter in calls of the given lengths, repeated
// until the input is used up; returns the output and, after each call, the
// limiter's gain. The ceiling must hold by the gain alone, without the
// last clamp's help.
Stereo limit(const Stereo& in, const std::vector<int>& calls, std::vector<float>* gains = nullptr) {
    Limiter limiter(kRate);
    struct Check {
        const Limiter& limiter;
        ~Check() { EXPECT_EQ(limiter.overshoots(), 0u) << "the gain was not down in time; the last clamp cut"; }
    } check{limiter};
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    std::size_t done = 0;
    for (std::size_t k = 0; done < in.size(); ++k) {
        const int n = int(std::min<std::size_t>(std::size_t(calls[k % calls.size()]), in.size() - done));
        limiter.process(in.left.data() + done, in.right.data() + done, n, out.left.data() + done,
                        out.right.data() + done);
        if (gains) gains->push_back(limiter.gain());
        done += std::size_t(n);
    }
    return out;
}

// Silence, then from frame `at` a constant `level` in both channels.
Stereo step(std::size_t frames, std::size_t at, float level) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = at; i < frames; ++i) s.left[i] = s.right[i] = level;
    return s;
}

// A sine in the left channel, its negative in the right.
Stereo sine(std::size_t frames, double frequency, double amplitude) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / kRate));
        s.right[i] = -s.left[i];
    }
    return s;
}

float peak(const Stereo& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    const std::size_t end = std::min(to, s.size());
    float p = 0.0f;
    for (std::size_t i = std::min(from, end); i < end; ++i)
        p = std::max({p, std::fabs(s.left[i]), std::fabs(s.right[i])});
    return p;
}

TEST(Limiter, AShortBurstNeverPassesTheCeiling) {
    // A burst of a few frames, on and off the segment grid, over a sine
    // just under the ceiling: a gain that follows only the newest or only
    // the loudest neighbour lets part of it through.
    struct Case {
        float level;
        std::size_t at, length;
    };
    const Case cases[] = {{1.0f, 1000, 1}, {4.0f, 1007, 1}, {2.0f, 992, 32}, {2.0f, 1013, 32},
                          {3.0f, 1001, 5}, {1.5f, 990, 70}, {8.0f, 1023, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " frames at " << c.level << " from frame " << c.at);
        Stereo in = sine(4000, 300.0, 0.7);
        for (std::size_t i = c.at; i < c.at + c.length; ++i) in.left[i] = -c.level;
        const Stereo out = limit(in, {100});
        EXPECT_LE(peak(out), Limiter::kCeiling);
        EXPECT_GT(peak(out), 0.75f);
    }
}

TEST(Limiter, AStepFromSilenceNeverPassesTheCeilingAndTheGainRamps) {
    struct Case {
        float level;
        std::size_t at; // frame of the step: on and off the limiter's segment grid
    };
    const Case cases[] = {{0.81f, 1000}, {1.0f, 960}, {1.0f, 977}, {4.0f, 1001}, {100.0f, 1023}, {1e6f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step to " << c.level << " at frame " << c.at);
        const Stereo in = step(12000, c.at, c.level);
        const Stereo out = limit(in, {256});
        EXPECT_LE(peak(out), Limiter::kCeiling);
        EXPECT_EQ(peak(out, 0, c.at + kDelay), 0.0f) << "the step reaches the output after the look-ahead";
        EXPECT_NEAR(peak(out, 6000), Limiter::kCeiling, 1e-4f) << "the held level sits at the ceiling, not under it";
        // The gain is the output over the input: it falls in a ramp of
        // about the look-ahead, no faster than its whole fall over
        // kAttackSegments segments.
        const float fall = 1.0f - Limiter::kCeiling / c.level;
        float steepest = 0.0f;
        for (std::size_t i = c.at + kDelay + 1; i < 6000; ++i)
            steepest = std::max(steepest, std::fabs(out.left[i] - out.left[i - 1]) / c.level);
        EXPECT_LE(steepest, fall / float(Limiter::kAttackSegments * Limiter::kSegmentFrames) * 1.01f);
    }
}

TEST(Limiter, ASignalUnderTheCeilingComesOutBitForBitDelayed) {
    struct Case {
        double frequency, amplitude;
    };
    for (const Case& c : {Case{997.0, 0.5}, Case{55.0, 0.79}, Case{12000.0, 0.7999}}) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz at " << c.amplitude);
        const Stereo in = sine(20000, c.frequency, c.amplitude);
        const Stereo out = limit(in, {333});
        for (std::size_t i = 0; i < kDelay; ++i) ASSERT_EQ(out.left[i], 0.0f) << "frame " << i;
        for (std::size_t i = kDelay; i < in.size(); ++i) {
            ASSERT_EQ(out.left[i], in.left[i - kDelay]) << "frame " << i;
            ASSERT_EQ(out.right[i], in.right[i - kDelay]) << "frame " << i;
        }
    }
}

TEST(Limiter, AnySplitIntoCallsGivesTheSameOutput) {
    // Bursts over the ceiling of several heights over a quieter sine, so the
    // limiter falls, holds and recovers many times.
    Stereo in = sine(30000, 440.0, 0.4);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double burst = (i / 3001) % 2 ? 1.0 + double(i % 7001) / 2000.0 : 0.0;
        in.left[i] += float(burst * std::sin(double(i) * 0.31));
        in.right[i] += float(burst * std::cos(double(i) * 0.17));
    }
    const Stereo reference = limit(in, {int(in.size())});
    ASSERT_LT(peak(reference), Limiter::kCeiling + 1e-7f);
    ASSERT_GT(peak(reference), 0.79f) << "the fixture must make the limiter work";
    constexpr int kSegment = Limiter::kSegmentFrames;
    const std::vector<int> splits[] = {
        {1}, {7}, {kSegment - 1}, {kSegment}, {kSegment + 1}, {256}, {4099}, {1, 500, 3, kSegment, 77, 2}};
    for (const std::vector<int>& calls : splits) {
        SCOPED_TRACE(::testing::Message() << "first call " << calls[0] << " frames");
        const Stereo out = limit(in, calls);
        EXPECT_EQ(out.left, reference.left);
        EXPECT_EQ(out.right, reference.right);
    }
}

TEST(Limiter, TheGainRecoversSmoothlyAfterALoudPart) {
    // A quarter second at four times the ceiling, then a sine under it.
    Stereo in = sine(5 * kRate, 500.0, 0.5);
    for (std::size_t i = 0; i < std::size_t(kRate / 4); ++i) in.left[i] = in.right[i] = 3.2f;
    std::vector<float> gains;
    const Stereo out = limit(in, {240}, &gains);
    EXPECT_NEAR(gains[10], 0.25f, 1e-6f) << "held at ceiling / level while loud";
    // After the loud part: the gain only rises, never by a jump, and comes
    // back to 1 within three seconds (the release's time constant is 200 ms).
    const std::size_t loudCalls = std::size_t(kRate / 4) / 240 + 2;
    float biggestRise = 0.0f;
    for (std::size_t k = loudCalls; k < gains.size(); ++k) {
        ASSERT_GE(gains[k], gains[k - 1]) << "call " << k;
        biggestRise = std::max(biggestRise, gains[k] - gains[k - 1]);
    }
    EXPECT_LT(biggestRise, 0.05f);
    EXPECT_LT(gains[loudCalls + 20], 0.9f) << "100 ms after: still recovering, not snapped back";
    const std::size_t back = loudCalls + 3 * std::size_t(kRate) / 240;
    EXPECT_EQ(gains[back], 1.0f);
    for (std::size_t i = back * 240 + kDelay; i < in.size(); ++i)
        ASSERT_EQ(out.left[i], in.left[i - kDelay]) << "frame " << i << ": untouched again";
}

TEST(Limiter, SaysHowDeepAndHowLongItActed) {
    struct Case {
        const char* name;
        float loud;          // level of the loud quarter second (0: none)
        float lowest;        // the lowest gain it must report
        double fewest, most; // seconds limited, bounds
    };
    // Under the ceiling nothing is limited; a quarter second at four times
    // the ceiling is held at a quarter, and the 200 ms release adds about a
    // second before the gain is 1 again.
    const Case cases[] = {{"UnderTheCeiling", 0.0f, 1.0f, 0.0, 0.0},
                          {"FourTimesTheCeiling", 3.2f, 0.25f, 0.25 + 0.5, 0.25 + 2.5},
                          {"JustOver", 0.88f, 0.8f / 0.88f, 0.25 + 0.2, 0.25 + 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stereo in = sine(4 * kRate, 500.0, 0.5);
        for (std::size_t i = 0; c.loud > 0 && i < std::size_t(kRate / 4); ++i) in.left[i] = in.right[i] = c.loud;
        Limiter limiter(kRate);
        Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
        limiter.process(in.left.data(), in.right.data(), int(in.size()), out.left.data(), out.right.data());
        EXPECT_NEAR(limiter.lowestGain(), c.lowest, 1e-5f);
        const double seconds = double(limiter.framesLimited()) / kRate;
        EXPECT_GE(seconds, c.fewest);
        EXPECT_LE(seconds, c.most);
    }
}

TEST(Limiter, AMixOfManyLoudVoicesNeverPassesTheCeilingForAnyCallLength) {
    // 90 near-full-scale one-shots over the music: far over full scale
    // summed, within the 100 voices (so no voice is stolen and the voices'
    // own mixing is the same for any call length).
    ProjectData p = testing::gameLikeProject(24000);
    double frequency = 300.0;
    for (ProjectEvent& e : p.events) {
        if (e.looping) continue;
        e.layers = {testing::sineLayer(frequency, 24000, 0.95, 2)};
        frequency += 50.0;
    }
    auto render = [&](int block) {
        testing::OfflineEngine engine(p);
        EXPECT_EQ(engine.event(testing::kMusicPath)->start(), OK);
        for (int i = 0; i < 90; ++i) EXPECT_EQ(engine.event(testing::kOneShotPaths[i % 7])->start(), OK);
        std::vector<float> out = engine.render(30000, block);
        const MixStats stats = engine.stats();
        EXPECT_LE(stats.outputPeak, Limiter::kCeiling);
        // The engine's figures say the limiter worked hard and for long.
        EXPECT_LT(stats.limiterLowestGain, 0.5f);
        EXPECT_GT(stats.framesLimited, 20000u);
        EXPECT_LE(stats.framesLimited, 30000u);
        return out;
    };
    const std::vector<float> reference = render(30000);
    EXPECT_LE(testing::peakOf(reference), Limiter::kCeiling);
    EXPECT_GT(testing::peakOf(reference), 0.79f);
    for (float v : reference) ASSERT_TRUE(std::isfinite(v));
    for (int block : {1, 97, 256, 1000}) EXPECT_EQ(render(block), reference) << "block " << block;
}

} // namespace
} // namespace chime
