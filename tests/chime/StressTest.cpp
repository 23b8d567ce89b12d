// StressTest: the hand-off between the game thread and a mixing thread, for
// ThreadSanitizer. For a few seconds the game thread fires about a thousand
// one-shots a second and writes the music's parameters every frame while a
// device thread mixes, then releases everything. The checks: every call
// answers one of its documented results, the voice limit holds, and once
// firing stops every one-shot plays out and is taken back.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

struct StressCase {
    const char* name;
    OutputType output;
    const char* sdlDriver; // for OUTPUTTYPE_AUTODETECT
    friend void PrintTo(const StressCase& c, std::ostream* os) { *os << c.name; }
};

class Stress : public ::testing::TestWithParam<StressCase> {};

TEST_P(Stress, GameThreadFiresWhileADeviceMixes) {
    if (GetParam().sdlDriver) {
        ::setenv("SDL_AUDIODRIVER", GetParam().sdlDriver, 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    testing::TestEngine engine(testing::gameLikeProject(/*oneShotFrames=*/2400), {GetParam().output});
    EventSystem* es = engine.es;
    System* sys = engine.sys;

    Event* music = nullptr;
    ASSERT_EQ(es->getEvent(testing::kMusicPath, EVENT_DEFAULT, &music), OK);
    EventParameter* params[3] = {};
    const char* names[3] = {"Density", "Time", "Start"};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(music->getParameter(names[i], &params[i]), OK);
    ASSERT_EQ(music->start(), OK);

    // 60 frames a second, 17 one-shots a frame: about 1000 a second.
    const auto frame = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    int fired = 0, refused = 0;
    for (int f = 0; f < 180; ++f) {
        for (int k = 0; k < 17; ++k) {
            Event* e = nullptr;
            const Result got = es->getEvent(testing::kOneShotPaths[(f + k) % 7], EVENT_DEFAULT, &e);
            ASSERT_TRUE(got == OK || got == ERR_EVENT_FAILED) << errorString(got);
            if (got != OK) {
                ++refused;
                continue;
            }
            const Result started = e->start();
            ASSERT_TRUE(started == OK || started == ERR_QUEUE_FULL) << errorString(started);
            ++fired;
        }
        for (int i = 0; i < 3; ++i) {
            const Result r = params[i]->setValue(float(f % 60) / 10.0f);
            ASSERT_TRUE(r == OK || r == ERR_QUEUE_FULL) << errorString(r);
        }
        ASSERT_EQ(es->update(), OK);
        next += frame;
        std::this_thread::sleep_until(next);
    }
    EXPECT_GT(fired, 2500);

    // Stop firing; keep updating until the one-shots (50 ms each) are all
    // back. The limit only guards against a hang on a starved machine.
    MixStats s;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int free = 0;
    while (std::chrono::steady_clock::now() < limit) {
        ASSERT_EQ(es->update(), OK);
        ASSERT_EQ(sys->getStats(&s), OK);
        if (s.voicesPlaying == 3) break; // the music's three layers
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(s.voicesPlaying, 3);
    EXPECT_LE(s.voicesPeak, 100);
    // The mixer has reported every end it counted above; take them back.
    ASSERT_EQ(es->update(), OK);
    // With the one-shots back, 1023 distinct instances are free beside the
    // music (a full pool would hand out a reused one instead).
    std::set<Event*> all;
    for (; free < 1023; ++free) {
        Event* e = nullptr;
        if (es->getEvent(testing::kOneShotPaths[0], EVENT_DEFAULT, &e) != OK || !all.insert(e).second) break;
    }
    EXPECT_EQ(free, 1023);
    EXPECT_EQ(refused, 0) << "the pool never ran dry at this rate";
    EXPECT_EQ(engine.release(), OK);
}

// The music streamed from its file by the reader thread while the device
// thread mixes, restarted now and then so rings are claimed and given back,
// and the file cut short half-way through.
TEST(StreamStress, MusicFromTheFileWhileTheFileIsCut) {
    const auto path = std::filesystem::temp_directory_path() / ("chime_stress_" + std::to_string(::getpid()) + ".fev");
    ProjectData project = testing::gameLikeProject(2400);
    for (ProjectLayer& l : project.events[0].layers) l = testing::sineLayer(300.0, 20000, 0.2, 2);
    ASSERT_EQ(writeProjectFile(project, path.c_str()), OK);
    testing::TestEngine engine(path.c_str(), {OUTPUTTYPE_NOSOUND});
    EventSystem* es = engine.es;
    System* sys = engine.sys;
    Event* music = nullptr;
    ASSERT_EQ(es->getEvent(testing::kMusicPath, EVENT_DEFAULT, &music), OK);
    ASSERT_EQ(music->start(), OK);
    for (int f = 0; f < 120; ++f) {
        if (f == 60) std::filesystem::resize_file(path, 1000);
        if (f % 20 == 10) {
            ASSERT_EQ(music->stop(), OK);
        }
        if (f % 20 == 15) {
            ASSERT_EQ(music->start(), OK);
        }
        Event* e = nullptr;
        if (es->getEvent(testing::kOneShotPaths[f % 7], EVENT_DEFAULT, &e) == OK) {
            EXPECT_EQ(e->start(), OK);
        }
        ASSERT_EQ(es->update(), OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    MixStats s;
    ASSERT_EQ(sys->getStats(&s), OK);
    EXPECT_GT(s.framesMixed, 0u);
    EXPECT_EQ(engine.release(), OK);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Stress,
                         ::testing::Values(StressCase{"NullDeviceThread", OUTPUTTYPE_NOSOUND, nullptr},
                                           StressCase{"SdlDisk", OUTPUTTYPE_AUTODETECT, "disk"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace chime
