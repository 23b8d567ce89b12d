// EngineFixture: the event system the engine's tests play through, made,
// set up, loaded and released in one place. TestEngine takes what a test
// wants of it: the output (offline, the no-sound timer thread, or the
// platform's device), the voices, whether init is left to the test, and the
// project (built in code and loaded from memory, a file by its path, or
// none); the event system is released at the end of the scope unless the
// test released it itself.
//
//   chime::testing::TestEngine engine(project);                 // offline, from memory
//   std::vector<float> out = engine.render(48000);
//   chime::testing::TestEngine live("music.fev", {chime::OUTPUTTYPE_NOSOUND});
//   EXPECT_TRUE(live.waitForFrames(48000));
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/chime/Chime.h"
#include "platform/chime/project/ProjectWriter.h"

namespace chime::testing {

struct EngineSetup {
    OutputType output = OUTPUTTYPE_OFFLINE;
    int channels = 100;     // voices
    bool initialise = true; // false: the test calls init (and loads) itself
};

class TestEngine {
public:
    // Set up as asked, with no project loaded.
    explicit TestEngine(EngineSetup setup = {}) { create(setup); }
    // And `project` loaded from memory.
    explicit TestEngine(const ProjectData& project, EngineSetup setup = {}) {
        if (!create(setup) || !setup.initialise) return;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(writeProject(project, &bytes), OK);
        EXPECT_EQ(es->loadMemory(bytes.data(), bytes.size(), nullptr), OK);
    }
    // And the project file at `path` loaded as the game loads it.
    explicit TestEngine(const char* path, EngineSetup setup = {}) {
        if (!create(setup) || !setup.initialise) return;
        EXPECT_EQ(es->load(path, nullptr, nullptr), OK) << path;
    }
    ~TestEngine() { release(); }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    // Releases the event system now (once); OK when there was none left.
    Result release() {
        EventSystem* e = es;
        es = nullptr;
        sys = nullptr;
        return e ? e->release() : OK;
    }

    Event* event(const char* path) {
        Event* e = nullptr;
        EXPECT_EQ(es->getEvent(path, EVENT_DEFAULT, &e), OK) << path;
        return e;
    }
    EventParameter* parameter(Event* e, const char* name) {
        EventParameter* p = nullptr;
        EXPECT_EQ(e->getParameter(name, &p), OK) << name;
        return p;
    }

    // Offline: renders `frames` stereo frames in blocks of `block` and appends them.
    void render(std::vector<float>& out, int frames, int block = 512) {
        std::vector<float> buf(std::size_t(block) * 2);
        for (int done = 0; done < frames; done += block) {
            const int n = std::min(block, frames - done);
            EXPECT_EQ(sys->renderOffline(buf.data(), n), OK);
            out.insert(out.end(), buf.begin(), buf.begin() + std::ptrdiff_t(n) * 2);
        }
    }
    std::vector<float> render(int frames, int block = 512) {
        std::vector<float> out;
        render(out, frames, block);
        return out;
    }

    // On a device or the no-sound output: until the mixer has rendered
    // `frames` in all (false after half a minute).
    bool waitForFrames(unsigned long long frames) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            if (stats().framesMixed >= frames) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    MixStats stats() {
        MixStats s;
        EXPECT_EQ(sys->getStats(&s), OK);
        return s;
    }

    EventSystem* es = nullptr;
    System* sys = nullptr;

private:
    bool create(const EngineSetup& setup) {
        EXPECT_EQ(EventSystem_Create(&es), OK);
        if (!es) return false;
        EXPECT_EQ(es->getSystemObject(&sys), OK);
        if (setup.output != OUTPUTTYPE_AUTODETECT) {
            EXPECT_EQ(sys->setOutput(setup.output), OK);
        }
        if (setup.initialise) {
            EXPECT_EQ(es->init(setup.channels, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
        }
        return true;
    }
};

} // namespace chime::testing
