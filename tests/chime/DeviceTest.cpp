// DeviceTest: Chime on real output threads — SDL's dummy and disk audio
// drivers (no sound card needed) and the no-sound output's timer thread. The
// device must open in the game's format, report the buffer it gave, call the
// mixer from its own thread and stop cleanly at release.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include "platform/chime/project/OggVorbis.h"
#include "tests/chime/ProjectFixtures.h"
#include "tests/chime/VorbisFixtures.h"

namespace chime {
namespace {

struct SdlDriverCase {
    const char* driver;
    friend void PrintTo(const SdlDriverCase& c, std::ostream* os) { *os << c.driver; }
};

class SdlDevice : public ::testing::TestWithParam<SdlDriverCase> {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
};

TEST_P(SdlDevice, OpensAndMixesOnItsOwnThread) {
    testing::TestEngine engine({OUTPUTTYPE_AUTODETECT, 100, /*initialise=*/false}); // the drivers asked first
    EventSystem* es = engine.es;
    System* sys = engine.sys;
    int n = 0;
    ASSERT_EQ(sys->getNumDrivers(&n), OK);
    ASSERT_GE(n, 1) << "SDL's " << GetParam().driver << " driver lists its output";
    char name[256] = {};
    EXPECT_EQ(sys->getDriverInfo(0, name, 256, nullptr), OK);
    EXPECT_GT(std::strlen(name), 0u);
    SpeakerMode mode = SPEAKERMODE_RAW;
    EXPECT_EQ(sys->getDriverCaps(0, nullptr, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_STEREO) << "SDL does not know the layout: stereo";

    ASSERT_EQ(es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    int rate = 0, channels = 0, frames = 0;
    ASSERT_EQ(sys->getObtainedFormat(&rate, &channels, &frames), OK);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_GE(frames, 64);
    EXPECT_LE(frames, 1024);

    const std::vector<std::uint8_t> bytes = testing::bytesOf(testing::gameLikeProject());
    ASSERT_EQ(es->loadMemory(bytes.data(), bytes.size(), nullptr), OK);
    Event* music = nullptr;
    ASSERT_EQ(es->getEvent(testing::kMusicPath, EVENT_DEFAULT, &music), OK);
    ASSERT_EQ(music->start(), OK);
    Event* shot = nullptr;
    ASSERT_EQ(es->getEvent(testing::kOneShotPaths[0], EVENT_DEFAULT, &shot), OK);
    ASSERT_EQ(shot->start(), OK);
    MixStats before;
    ASSERT_EQ(sys->getStats(&before), OK);
    // The start reaches the mixer at its next callback at the latest.
    EXPECT_TRUE(engine.waitForFrames(before.framesMixed + std::uint64_t(frames) + 9600)) << "the device thread mixes";
    // The one-shot (2400 frames) has ended on the device thread by now.
    ASSERT_EQ(es->update(), OK);
    bool playing = true;
    EXPECT_EQ(shot->getPlaying(&playing), ERR_INVALID_HANDLE);
    MixStats s;
    ASSERT_EQ(sys->getStats(&s), OK);
    EXPECT_GT(s.outputPeak, 0.0f) << "something was mixed";
    EXPECT_EQ(engine.release(), OK);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SdlDevice, ::testing::Values(SdlDriverCase{"dummy"}, SdlDriverCase{"disk"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.driver); });

// The music read from its file by the streamer's reader thread as SDL's disk
// driver plays it in real time: heard well past what the start reads ahead.
TEST(StreamedMusicOnADevice, IsHeardAllAlong) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    const auto project = dir / ("chime_streamed_" + tag + ".fev"), output = dir / ("chime_streamed_" + tag + ".raw");
    ProjectData p = testing::gameLikeProject();
    p.events[0].layers = {testing::sineLayer(300.0, 47000, 0.4, 2)}; // a second: many spans, not a whole number
    p.events[0].layers[0].curves.clear();
    ASSERT_EQ(writeProjectFile(p, project.c_str()), OK);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

    testing::TestEngine engine(project.c_str(), {OUTPUTTYPE_AUTODETECT});
    ASSERT_EQ(engine.event(testing::kMusicPath)->start(), OK);
    EXPECT_TRUE(engine.waitForFrames(72000)) << "a second and a half mixed";
    EXPECT_EQ(engine.release(), OK);

    std::ifstream in(output, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    // 100 ms windows (stereo), from the second on: the start needs one callback.
    constexpr std::size_t kWindow = 2 * 4800;
    int windows = 0, heard = 0;
    for (std::size_t at = kWindow; at + kWindow <= samples.size(); at += kWindow, ++windows)
        if (testing::rmsOf(samples, at, at + kWindow) > 0.05) ++heard;
    EXPECT_GE(windows, 12);
    // Only a starved reader thread leaves a window silent; without one, all
    // would be after the first.
    EXPECT_GE(heard, windows - 1) << heard << " of " << windows << " windows heard";
    std::filesystem::remove(project);
    std::filesystem::remove(output);
}

// Storage that answers only when the test lets it: every read of the
// project file waits at the gate while it is shut.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
    bool releasing = false; // the event system is being released
    int reads = 0, readsWhileReleasing = 0;

    static void atRead(void* user) {
        Gate& g = *static_cast<Gate*>(user);
        std::unique_lock<std::mutex> lock(g.mutex);
        ++g.reads;
        if (g.releasing) ++g.readsWhileReleasing;
        g.changed.notify_all();
        g.changed.wait(lock, [&g] { return !g.shut; });
    }
    void setShut(bool s) {
        std::lock_guard<std::mutex> lock(mutex);
        shut = s;
        changed.notify_all();
    }
    // Until a read waits at the gate (false after half a minute).
    bool awaitRead(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return reads >= count; });
    }
};

// The music (two Ogg Vorbis layers) read from its file by the reader thread
// while the storage stalls: no call the game makes in a frame waits for the
// read, and release ends once the read in progress does, reading no more.
// (Were any of them to wait, the test would hang until CTest's time limit.)
TEST(SlowStorage, NoFrameWaitsForAReadAndReleaseEndsWithTheOneInProgress) {
    const auto project = std::filesystem::temp_directory_path() / ("chime_slow_" + std::to_string(::getpid()) + ".fev");
    ProjectData p = testing::gameLikeProject();
    p.events[0].layers = {testing::vorbisLayer(testing::sineLayer(300.0, 48000, 0.3, 2)),
                          testing::vorbisLayer(testing::sineLayer(450.0, 24000, 0.2, 1))};
    ASSERT_EQ(writeProjectFile(p, project.c_str()), OK);

    // Mixed on the no-sound output's timer thread, read on the reader's.
    testing::TestEngine engine(project.c_str(), {OUTPUTTYPE_NOSOUND});
    EventSystem* es = engine.es;
    Gate gate;
    gate.setShut(true);
    vorbis::setFileReadHookForTesting(&Gate::atRead, &gate);

    Event* music = nullptr;
    EventParameter* density = nullptr;
    ASSERT_EQ(es->getEvent(testing::kMusicPath, EVENT_DEFAULT, &music), OK);
    ASSERT_EQ(music->getParameter("Density", &density), OK);
    ASSERT_EQ(music->start(), OK) << "the start read nothing";
    ASSERT_TRUE(gate.awaitRead(1)) << "the reader never read";
    // A few frames of the game while the reader waits at the gate.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(density->setValue(float(frame)), OK);
        Event* shot = nullptr;
        ASSERT_EQ(es->getEvent(testing::kOneShotPaths[frame], EVENT_DEFAULT, &shot), OK);
        EXPECT_EQ(shot->start(), OK);
        EXPECT_EQ(es->update(), OK);
    }
    EXPECT_EQ(music->stop(), OK);
    EXPECT_EQ(es->update(), OK);
    EXPECT_EQ(music->start(), OK);
    EXPECT_EQ(es->update(), OK);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.reads, 1) << "the reader went on reading while a read waited";
        gate.releasing = true;
    }
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // while release waits for the reader
        gate.setShut(false);
    });
    EXPECT_EQ(engine.release(), OK);
    opener.join();
    vorbis::setFileReadHookForTesting(nullptr, nullptr);
    EXPECT_EQ(gate.readsWhileReleasing, 0) << "the reader read on after it was told to stop";
    std::filesystem::remove(project);
}

TEST(NoSoundOutput, MixesOnATimerThread) {
    testing::TestEngine engine(testing::gameLikeProject(480), {OUTPUTTYPE_NOSOUND});
    EventSystem* es = engine.es;
    System* sys = engine.sys;
    Event* shot = nullptr;
    ASSERT_EQ(es->getEvent(testing::kOneShotPaths[5], EVENT_DEFAULT, &shot), OK);
    ASSERT_EQ(shot->start(), OK);
    MixStats before;
    ASSERT_EQ(sys->getStats(&before), OK);
    EXPECT_TRUE(engine.waitForFrames(before.framesMixed + 512 + 4800));
    ASSERT_EQ(es->update(), OK);
    bool playing = true;
    EXPECT_EQ(shot->getPlaying(&playing), ERR_INVALID_HANDLE) << "ended unheard, taken back";
    EXPECT_EQ(engine.release(), OK);
}

} // namespace
} // namespace chime
