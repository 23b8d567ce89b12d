// The sound system's start-up split in two (beginInit on a thread of its own,
// finishInit on the caller's): the same engine as init() gives, built away
// from the caller, and its failures reported by finishInit on the caller's
// thread, never by the thread that found them.
#include "SoundTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

using namespace soundtest;

namespace {

// The threads the engine was made on (the device factory runs inside
// EventSystem_Create).
struct MadeOn {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

void installRecordingFactory(const std::shared_ptr<DeviceLog>& log, const std::shared_ptr<MadeOn>& madeOn) {
    chime::setDeviceFactoryForTesting([log, madeOn] {
        std::lock_guard<std::mutex> lock(madeOn->mutex);
        madeOn->threads.push_back(std::this_thread::get_id());
        return std::make_unique<FakeDevice>(log);
    });
}

} // namespace

TEST_F(SoundSystemTest, BeginThenFinishBuildsTheEngineOnAnotherThreadAsInitDoes) {
    log->drivers = {driver("Speakers", chime::CAPS_NONE, chime::SPEAKERMODE_QUAD)};
    auto madeOn = std::make_shared<MadeOn>();
    installRecordingFactory(log, madeOn);

    SoundSystem sound;
    sound.beginInit();
    // The caller may set the music state meanwhile; the start-up leaves it be.
    sound.playing = false;
    sound.playTime = 0.0f;
    sound.finishInit();

    ASSERT_EQ(madeOn->threads.size(), 1u);
    EXPECT_NE(madeOn->threads[0], std::this_thread::get_id());
    ASSERT_NE(sound.music, nullptr);
    EXPECT_NE(sound.densityParam, nullptr);
    EXPECT_NE(sound.timeParam, nullptr);
    EXPECT_NE(sound.startParam, nullptr);
    ASSERT_EQ(log->opened.size(), 1u);
    EXPECT_EQ(log->opened[0].channels, 4);
    bool playing = true;
    ASSERT_EQ(sound.music->getPlaying(&playing), chime::OK);
    EXPECT_FALSE(playing);

    // And the engine works from the caller's thread afterwards.
    ASSERT_EQ(sound.music->start(), chime::OK);
    log->mixBlock();
    ASSERT_EQ(sound.music->getPlaying(&playing), chime::OK);
    EXPECT_TRUE(playing);
}

TEST_F(SoundSystemTest, FinishWithoutBeginIsInitOnTheCallersThread) {
    auto madeOn = std::make_shared<MadeOn>();
    installRecordingFactory(log, madeOn);
    SoundSystem sound;
    sound.finishInit();
    ASSERT_EQ(madeOn->threads.size(), 1u);
    EXPECT_EQ(madeOn->threads[0], std::this_thread::get_id());
    EXPECT_NE(sound.startParam, nullptr);
}

TEST_F(SoundSystemTest, AFailureFoundAheadIsReportedByFinishOnTheCallersThread) {
    std::remove("Gemmolia.fev");
    EXPECT_EXIT(
        {
            SoundSystem& sound = SoundSystem::instance();
            sound.beginInit();
            // Long enough for the start-up to have failed on its thread: the
            // process must still be here until finishInit.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::cerr << "still running" << std::endl;
            sound.finishInit();
            std::cerr << "finishInit returned" << std::endl;
        },
        ::testing::ExitedWithCode(255), "^still running\nChime error! \\([0-9]+\\) [^\n]*\n$");
}

TEST_F(SoundSystemTest, AnOldEngineFoundAheadIsReportedByFinishAndTheGameRunsOn) {
    chime::setVersionForTesting(0x00043206u);
    SoundSystem sound;
    sound.beginInit();
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    sound.finishInit();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error!  You are using an old version of Chime 00043206.  This program requires 00043207\n");
    EXPECT_EQ(sound.music, nullptr);
    EXPECT_TRUE(log->opened.empty());
    sound.update(1.0f / 60.0f); // silent play goes on
}

TEST_F(SoundSystemTest, ASoundSystemEndedBeforeFinishWaitsForItsStartAndReleasesTheEngine) {
    {
        SoundSystem sound;
        sound.beginInit(); // the program ends (no window, say) before set-up
    }
    EXPECT_FALSE(log->isOpen);
    EXPECT_EQ(log->opened.size(), 1u);
    EXPECT_EQ(log->closes, 1);
}

TEST_F(SoundSystemTest, FinishAfterAwaitingChecksTheSameStartUpWithoutRunningItAgain) {
    auto madeOn = std::make_shared<MadeOn>();
    installRecordingFactory(log, madeOn);
    SoundSystem sound;
    sound.beginInit();
    sound.awaitStart();
    sound.finishInit();
    EXPECT_EQ(madeOn->threads.size(), 1u);
    EXPECT_EQ(log->opened.size(), 1u);
    EXPECT_NE(sound.startParam, nullptr);
}

TEST_F(SoundSystemTest, StartFinishedSaysWithoutWaitingWhenFinishWillNotWaitAndTheGameRunsMeanwhile) {
    // A start-up held at its first step, as on storage that answers slowly.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    chime::setDeviceFactoryForTesting([log = log, gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return std::make_unique<FakeDevice>(log);
    });
    SoundSystem sound;
    sound.beginInit();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(sound.startFinished());
        EXPECT_FALSE(sound.ready());
        // The game's frames go on, silent: the engine is left alone.
        sound.playing = true;
        sound.update(1.0f / 60.0f);
        sound.playOneShot("Gemmolia/OneShot/Slip_Cellule");
    }
    EXPECT_GT(sound.playTime, 0.0f);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sound.startFinished() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(sound.startFinished());
    sound.finishInit();
    EXPECT_TRUE(sound.ready());
    ASSERT_NE(sound.music, nullptr);
    EXPECT_EQ(sound.music->start(), chime::OK);
}
