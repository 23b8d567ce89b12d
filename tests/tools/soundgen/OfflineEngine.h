// The generated Gemmolia.fev loaded into an event system that mixes offline
// (no device), as the game hears it, for the content tests that go through
// the engine.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/chime/Chime.h"
#include "platform/chime/EventSystem.h"
#include "platform/chime/System.h"
#include "tests/support/EngineFixture.h"
#include "tests/tools/soundgen/Measure.h"

#ifndef QB_GEMMOLIA_FEV
#error "QB_GEMMOLIA_FEV must name the generated sound project"
#endif

namespace offline {

inline const char* const kMusic = "Gemmolia/Music/Music_Ingame";
inline const char* const kEffects[] = {
    "Gemmolia/OneShot/Start_Game", "Gemmolia/OneShot/Slip_Cellule", "Gemmolia/OneShot/Vanish",
    "Gemmolia/OneShot/Destroy",    "Gemmolia/OneShot/Hit_Spread",   "Gemmolia/OneShot/Hit_Cellule",
    "Gemmolia/OneShot/DeathGrow",
};

// Left and right of an offline render.
struct Render {
    std::vector<float> left, right;
    double peak() const { return std::max(measure::peak(left), measure::peak(right)); }
    double rmsDb(std::size_t from = 0) const {
        return measure::db(0.5 * (measure::rms(left, from) + measure::rms(right, from)));
    }
};

// The engine fixture (tests/support/EngineFixture.h) mixing offline with the
// generated project loaded, and what the content tests do with it.
class OfflineEngine : public chime::testing::TestEngine {
public:
    OfflineEngine() : TestEngine(QB_GEMMOLIA_FEV) {}

    // Starts the music with its parameters set first.
    chime::Event* music(float start, float density, float time) {
        chime::Event* m = event(kMusic);
        if (!m) return nullptr;
        set(m, "Start", start);
        set(m, "Density", density);
        set(m, "Time", time);
        EXPECT_EQ(m->start(), chime::OK);
        return m;
    }

    static void set(chime::Event* e, const char* name, float v) {
        chime::EventParameter* p = nullptr;
        ASSERT_EQ(e->getParameter(name, &p), chime::OK) << name;
        ASSERT_EQ(p->setValue(v), chime::OK);
    }

    // Mixes the next frames, updating the event system after every block of
    // up to 4096 frames, as the game does once a frame.
    Render render(std::size_t frames) {
        Render r;
        renderInto(r, frames);
        return r;
    }

    // The same, appended to a render.
    void renderInto(Render& r, std::size_t frames) {
        const std::size_t end = r.left.size() + frames;
        std::vector<float> buf(2 * 4096);
        while (r.left.size() < end) {
            const int n = static_cast<int>(std::min<std::size_t>(4096, end - r.left.size()));
            EXPECT_EQ(sys->renderOffline(buf.data(), n), chime::OK);
            for (int i = 0; i < n; ++i) {
                r.left.push_back(buf[2 * i]);
                r.right.push_back(buf[2 * i + 1]);
            }
            es->update();
        }
    }

    // As the game plays an effect: when its limits give no instance, nothing plays.
    void oneShot(const char* path) {
        chime::Event* e = nullptr;
        if (fetch(path, &e)) {
            EXPECT_EQ(e->start(), chime::OK) << path;
        }
    }

    // An instance of the event, if its limits give one now.
    bool fetch(const char* path, chime::Event** e) {
        *e = nullptr;
        return es->getEvent(path, chime::EVENT_DEFAULT, e) == chime::OK;
    }
};

} // namespace offline
