// The values the per-frame step writes to the music's "Time" and "Start" at
// 60 frames per second, through rounds, resets and the title screen.
#include "SoundTestSupport.h"

#include <cmath>
#include <limits>

using namespace soundtest;

namespace {

// Steps SoundSystem::update() in fixed float increments and compares what the engine's parameters
// hold with the sound system's own playTime and startLevel. While playing is set both fields grow
// by the step: startLevel must stop at 1, while playTime runs on and just the "Time" derived from
// it, playTime / 120, is capped. Once playing is cleared, startLevel sinks to 0 and "Time" is no
// longer written. Repeated float sums of this step end just short of 1 after 60 frames, so exact
// limits are checked on frame 61.
const float kDt = 1.0f / 60.0f;

class MusicParametersTest : public SoundSystemTest {
protected:
    // The base set-up must come first: it writes the project file and installs the fake device
    // that init() needs.
    void SetUp() override {
        SoundSystemTest::SetUp();
        sound.init();
        ASSERT_NE(sound.startParam, nullptr);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) sound.update(kDt);
    }

    // What the app does at the end of a round or on Enter.
    void reset() {
        // startLevel is deliberately left as it is, which is why "Start" sinks gradually after a
        // round instead of jumping to 0.
        sound.playing = false;
        sound.playTime = 0.0f;
    }

    float start() { return valueOf(sound.startParam); }
    float time() { return valueOf(sound.timeParam); }

    // Destroyed with the fixture, after TearDown(); the fake device shares ownership of its log,
    // so closing it that late still works.
    SoundSystem sound;
};

} // namespace

TEST_F(MusicParametersTest, StartRisesToOneDuringARoundAndFallsToZeroAfterIt) {
    sound.playing = true;
    frames(60);
    EXPECT_LT(start(), 1.0f);
    EXPECT_GT(start(), 1.0f - 1e-6f);
    EXPECT_EQ(start(), sound.startLevel);
    frames(1);
    EXPECT_EQ(start(), 1.0f);
    frames(100);
    EXPECT_EQ(start(), 1.0f);

    reset();
    frames(60);
    EXPECT_GT(start(), 0.0f);
    EXPECT_LT(start(), 1e-6f);
    EXPECT_EQ(start(), sound.startLevel);
    frames(1);
    EXPECT_EQ(start(), 0.0f);
    frames(100);
    EXPECT_EQ(start(), 0.0f);
    EXPECT_EQ(sound.startLevel, 0.0f);
}

TEST_F(MusicParametersTest, StartOnTheTitleScreenStaysAtZero) {
    frames(1);
    EXPECT_EQ(start(), 0.0f);
    EXPECT_EQ(sound.startLevel, 0.0f);
}

TEST_F(MusicParametersTest, AShortRoundTurnsStartBackFromWhereItGot) {
    sound.playing = true;
    frames(30);
    EXPECT_NEAR(start(), 0.5f, 1e-5f);
    reset();
    frames(29);
    EXPECT_GT(start(), 0.0f);
    // Thirty frames up need about thirty down; frame 31 leaves room for rounding in either
    // direction.
    frames(2);
    EXPECT_EQ(start(), 0.0f);
}

TEST_F(MusicParametersTest, TimeReachesOneFirstOnTheFrame7200OfARound) {
    sound.playing = true;
    frames(1);
    EXPECT_EQ(time(), static_cast<float>(static_cast<double>(kDt) / 120.0));
    frames(7198);
    EXPECT_LT(time(), 1.0f);
    EXPECT_GT(time(), 0.9999f);
    frames(1);
    EXPECT_EQ(time(), 1.0f);
    frames(600);
    EXPECT_EQ(time(), 1.0f);
    // About 130 seconds: the cap applies to the written value, not to the clock behind it.
    EXPECT_GT(sound.playTime, 129.9f);
}

TEST_F(MusicParametersTest, TimeKeepsItsValueOnTheTitleScreenUntilTheNextRound) {
    sound.playing = true;
    frames(1800);
    const float afterRound = time();
    EXPECT_NEAR(afterRound, 0.25f, 1e-5f);
    // the value as worked out in double and rounded once
    EXPECT_EQ(afterRound, static_cast<float>(static_cast<double>(sound.playTime) / 120.0));

    reset();
    frames(600);
    EXPECT_EQ(time(), afterRound);
    EXPECT_EQ(sound.playTime, 0.0f);

    // The next round's first frame starts "Time" from the bottom again.
    sound.playing = true;
    frames(1);
    EXPECT_EQ(time(), static_cast<float>(static_cast<double>(kDt) / 120.0));
}

TEST_F(MusicParametersTest, TheTitleScreenLeavesTimeAndDensityAlone) {
    // Values written by someone else stay as they are on the title screen;
    // "Density" belongs to the app in every state.
    ASSERT_EQ(sound.timeParam->setValue(0.625f), chime::OK);
    ASSERT_EQ(sound.densityParam->setValue(3.5f), chime::OK);
    frames(120);
    EXPECT_EQ(time(), 0.625f);
    EXPECT_EQ(valueOf(sound.densityParam), 3.5f);

    sound.playing = true;
    frames(120);
    EXPECT_EQ(valueOf(sound.densityParam), 3.5f);
    // Two seconds of play give 2 / 120, about 0.017, so "Time" comes from playTime and does not
    // continue from the 0.625 set above.
    EXPECT_LT(time(), 0.02f);
}

struct StepCase {
    float startLevel;
    float playTime;
    bool playing;
    float dt;
    float wantStart;
    float wantTime; // NaN: "Time" not written
};

TEST_F(MusicParametersTest, OneStepClampsBothValues) {
    const float unwritten = std::numeric_limits<float>::quiet_NaN();
    const StepCase cases[] = {
        {0.0f, 0.0f, true, 2.5f, 1.0f, static_cast<float>(2.5 / 120.0)},
        {0.75f, 119.0f, true, 2.0f, 1.0f, 1.0f},
        {0.75f, 1000.0f, true, kDt, static_cast<float>(0.75f + kDt), 1.0f},
        {1.0f, 0.0f, true, kDt, 1.0f, static_cast<float>(static_cast<double>(kDt) / 120.0)},
        {0.25f, 50.0f, false, 1.0f, 0.0f, unwritten},
        {0.5f, 0.0f, false, 0.25f, 0.25f, unwritten},
        {0.0f, 0.0f, true, 0.0f, 0.0f, 0.0f},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startLevel << " time " << c.playTime << " playing "
                                        << c.playing << " dt " << c.dt);
        sound.startLevel = c.startLevel;
        sound.playTime = c.playTime;
        sound.playing = c.playing;
        // A marker outside the project's 0 to 1 range. Reading it back unchanged shows that the
        // step wrote nothing, and the last case, with dt 0, shows that a playing step writes even
        // when nothing advances.
        ASSERT_EQ(sound.timeParam->setValue(-7.0f), chime::OK);

        sound.update(c.dt);

        EXPECT_EQ(sound.startLevel, c.wantStart);
        EXPECT_EQ(start(), c.wantStart);
        if (std::isnan(c.wantTime)) {
            EXPECT_EQ(time(), -7.0f);
            EXPECT_EQ(sound.playTime, c.playTime);
        } else {
            EXPECT_EQ(time(), c.wantTime);
            // The clock is expected unclamped: 119 + 2 gives 121 although "Time" reads 1.
            EXPECT_EQ(sound.playTime, c.playTime + c.dt);
        }
    }
}
