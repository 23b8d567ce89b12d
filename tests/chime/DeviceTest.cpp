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
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

// Waits (up to a generous limit, so a slow machine cannot fail the test)
// until the device thread has mixed at least `frames` frames.
bool waitForFrames(System* sys, unsigned long long frames) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    MixStats s;
    while (std::chrono::steady_clock::now() < limit) {
        if (sys->getStats(&s) == OK && s.framesMixed >= frames) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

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
    EventSystem* es = nullptr;
    System* sys = nullptr;
    ASSERT_EQ(EventSystem_Create(&es), OK);
    ASSERT_EQ(es->getSystemObject(&sys), OK);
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
    EXPECT_TRUE(waitForFrames(sys, before.framesMixed + std::uint64_t(frames) + 9600)) << "the device thread mixes";
    // The one-shot (2400 frames) has ended on the device thread by now.
    ASSERT_EQ(es->update(), OK);
    bool playing = true;
    EXPECT_EQ(shot->getPlaying(&playing), ERR_INVALID_HANDLE);
    MixStats s;
    ASSERT_EQ(sys->getStats(&s), OK);
    EXPECT_GT(s.outputPeak, 0.0f) << "something was mixed";
    EXPECT_EQ(es->release(), OK);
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

    EventSystem* es = nullptr;
    System* sys = nullptr;
    ASSERT_EQ(EventSystem_Create(&es), OK);
    ASSERT_EQ(es->getSystemObject(&sys), OK);
    ASSERT_EQ(es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    ASSERT_EQ(es->load(project.c_str(), nullptr, nullptr), OK);
    Event* music = nullptr;
    ASSERT_EQ(es->getEvent(testing::kMusicPath, EVENT_DEFAULT, &music), OK);
    ASSERT_EQ(music->start(), OK);
    EXPECT_TRUE(waitForFrames(sys, 72000)) << "a second and a half mixed";
    EXPECT_EQ(es->release(), OK);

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

TEST(NoSoundOutput, MixesOnATimerThread) {
    EventSystem* es = nullptr;
    System* sys = nullptr;
    ASSERT_EQ(EventSystem_Create(&es), OK);
    ASSERT_EQ(es->getSystemObject(&sys), OK);
    ASSERT_EQ(sys->setOutput(OUTPUTTYPE_NOSOUND), OK);
    ASSERT_EQ(es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    const std::vector<std::uint8_t> bytes = testing::bytesOf(testing::gameLikeProject(480));
    ASSERT_EQ(es->loadMemory(bytes.data(), bytes.size(), nullptr), OK);
    Event* shot = nullptr;
    ASSERT_EQ(es->getEvent(testing::kOneShotPaths[5], EVENT_DEFAULT, &shot), OK);
    ASSERT_EQ(shot->start(), OK);
    MixStats before;
    ASSERT_EQ(sys->getStats(&before), OK);
    EXPECT_TRUE(waitForFrames(sys, before.framesMixed + 512 + 4800));
    ASSERT_EQ(es->update(), OK);
    bool playing = true;
    EXPECT_EQ(shot->getPlaying(&playing), ERR_INVALID_HANDLE) << "ended unheard, taken back";
    EXPECT_EQ(es->release(), OK);
}

} // namespace
} // namespace chime
