// One-shot effects: a fresh instance per call, silence for what cannot be
// played, the game's effect events, and the process-wide instance.
#include "SoundTestSupport.h"

#include "app/EffectSounds.h"

using namespace soundtest;

namespace {

// Counts sounding voices to check which playOneShot() calls reach the mixer. Each test works on an
// initialised SoundSystem with the fake device, and voicesHeard() runs a mixer block before it
// reads the statistics. The project's tones last 48000 frames and a block takes 256, so earlier
// one-shots are still sounding and the expected counts add up. The last two tests use no fixture
// and look at a SoundSystem that was never initialised.
class OneShotTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        sound.init();
        ASSERT_NE(sound.system, nullptr);
    }

    // Voices the mixer played in one device block.
    int voicesHeard() {
        // Queued commands are worked through inside the block, so statistics read without it could
        // miss a start just requested.
        log->mixBlock(256);
        chime::MixStats stats;
        EXPECT_EQ(sound.system->getStats(&stats), chime::OK);
        return stats.voicesPlaying;
    }

    SoundSystem sound;
};

} // namespace

TEST_F(OneShotTest, EveryCallPlaysAFreshInstance) {
    EXPECT_EQ(voicesHeard(), 0);
    sound.playOneShot("Gemmolia/OneShot/Hit_Cellule");
    EXPECT_EQ(voicesHeard(), 1);
    // The same path twice in one frame: two more instances, not a restart.
    sound.playOneShot("Gemmolia/OneShot/Hit_Cellule");
    sound.playOneShot("Gemmolia/OneShot/Hit_Cellule");
    EXPECT_EQ(voicesHeard(), 3);
}

TEST_F(OneShotTest, EachOfTheGamesEffectsPlays) {
    for (const std::string& path : oneShotPaths()) {
        SCOPED_TRACE(path);
        // Measured anew each time because the earlier effects are still sounding; seven effects at
        // two blocks each use 3584 frames, far less than one tone.
        int before = voicesHeard();
        sound.playOneShot(path.c_str());
        EXPECT_EQ(voicesHeard(), before + 1);
    }
}

TEST_F(OneShotTest, AnEffectThatCannotBeFetchedIsSilentAndHarmless) {
    // Besides an unknown event, the list has an existing path in lower case, so matching must
    // respect case, and a group path that names no event.
    const char* paths[] = {"Gemmolia/OneShot/Nothing", "", "gemmolia/oneshot/vanish", "Gemmolia/OneShot"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        sound.playOneShot(path);
        EXPECT_EQ(voicesHeard(), 0);
    }
    // and the system goes on as before
    sound.playOneShot("Gemmolia/OneShot/Destroy");
    EXPECT_EQ(voicesHeard(), 1);
}

TEST_F(OneShotTest, TheMusicIsOneVoiceOnceTheAppStartsIt) {
    ASSERT_EQ(sound.music->start(), chime::OK);
    EXPECT_EQ(voicesHeard(), 1);
    sound.playOneShot("Gemmolia/OneShot/Start_Game");
    EXPECT_EQ(voicesHeard(), 2);
}

TEST_F(OneShotTest, EverySimulationEffectAndClickPlaysAnEventOfTheProject) {
    // These paths come from the app's own mapping, not from oneShotPaths(), so a path that drifts
    // away from the project's events fails here.
    const char* const paths[] = {app::effectEventPath(sim::Effect::Vanish),
                                 app::effectEventPath(sim::Effect::Destroy),
                                 app::effectEventPath(sim::Effect::HitSpread),
                                 app::effectEventPath(sim::Effect::HitCellule),
                                 app::effectEventPath(sim::Effect::DeathGrow),
                                 app::kStartGameEvent,
                                 app::kSlipEvent};
    int played = 0;
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        sound.playOneShot(path);
        EXPECT_EQ(voicesHeard(), ++played);
    }
}

TEST(SoundSystemBeforeStartUp, HasItsInitialValuesAndSkipsTheEngine) {
    SoundSystem sound;
    EXPECT_EQ(sound.eventSystem, nullptr);
    EXPECT_EQ(sound.system, nullptr);
    EXPECT_EQ(sound.music, nullptr);
    EXPECT_EQ(sound.densityParam, nullptr);
    EXPECT_EQ(sound.timeParam, nullptr);
    EXPECT_EQ(sound.startParam, nullptr);
    EXPECT_FALSE(sound.playing);
    EXPECT_EQ(sound.playTime, 0.0f);
    EXPECT_EQ(sound.startLevel, 0.0f);

    // No engine yet: nothing to call, but the music state still moves.
    sound.playOneShot("Gemmolia/OneShot/Vanish");
    sound.playing = true;
    sound.update(0.5f);
    EXPECT_EQ(sound.playTime, 0.5f);
    // Half a second of play raises the level by 0.5, a rate of one per second.
    EXPECT_EQ(sound.startLevel, 0.5f);
}

TEST(SoundSystemInstance, IsOneObjectMadeOnFirstUse) {
    SoundSystem& first = SoundSystem::instance();
    SoundSystem& second = SoundSystem::instance();
    EXPECT_EQ(&first, &second);
    // Holds as long as nothing in this process calls init() on the instance; the start-up tests do
    // that inside death-test children only.
    EXPECT_EQ(first.eventSystem, nullptr);
    EXPECT_FALSE(first.playing);
    EXPECT_EQ(first.startLevel, 0.0f);
}
