// The generated Gemmolia.fev as the game hears it: loaded by the engine and
// mixed offline (no device). The loop point, the parameters, the levels, the
// effects alone and all at once, and the file being the same on every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/chime/Chime.h"
#include "platform/chime/EventSystem.h"
#include "platform/chime/System.h"
#include "platform/chime/project/ProjectLoader.h"
#include "tests/tools/soundgen/Measure.h"

#ifndef QB_GEMMOLIA_FEV
#error "QB_GEMMOLIA_FEV must name the generated sound project"
#endif

namespace {

const char* const kMusic = "Gemmolia/Music/Music_Ingame";
const char* const kEffects[] = {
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

// An event system mixing offline with the generated project loaded.
class OfflineEngine {
public:
    OfflineEngine() {
        EXPECT_EQ(chime::EventSystem_Create(&es_), chime::OK);
        EXPECT_EQ(es_->getSystemObject(&sys_), chime::OK);
        EXPECT_EQ(sys_->setOutput(chime::OUTPUTTYPE_OFFLINE), chime::OK);
        EXPECT_EQ(es_->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL), chime::OK);
        EXPECT_EQ(es_->load(QB_GEMMOLIA_FEV, nullptr, nullptr), chime::OK);
    }
    ~OfflineEngine() {
        if (es_) es_->release();
    }
    OfflineEngine(const OfflineEngine&) = delete;
    OfflineEngine& operator=(const OfflineEngine&) = delete;

    chime::Event* event(const char* path) {
        chime::Event* e = nullptr;
        EXPECT_EQ(es_->getEvent(path, chime::EVENT_DEFAULT, &e), chime::OK) << path;
        return e;
    }

    // As the game plays an effect: when its limits give no instance, nothing plays.
    void oneShot(const char* path) {
        chime::Event* e = nullptr;
        if (es_->getEvent(path, chime::EVENT_DEFAULT, &e) != chime::OK) return;
        EXPECT_EQ(e->start(), chime::OK) << path;
    }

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

    Render render(std::size_t frames) {
        Render r;
        r.left.reserve(frames);
        r.right.reserve(frames);
        std::vector<float> buf(2 * 4096);
        while (r.left.size() < frames) {
            const int n = static_cast<int>(std::min<std::size_t>(4096, frames - r.left.size()));
            EXPECT_EQ(sys_->renderOffline(buf.data(), n), chime::OK);
            for (int i = 0; i < n; ++i) {
                r.left.push_back(buf[2 * i]);
                r.right.push_back(buf[2 * i + 1]);
            }
            es_->update();
        }
        return r;
    }

    chime::MixStats stats() {
        chime::MixStats s;
        EXPECT_EQ(sys_->getStats(&s), chime::OK);
        return s;
    }

private:
    chime::EventSystem* es_ = nullptr;
    chime::System* sys_ = nullptr;
};

const chime::ProjectData& project() {
    static const chime::ProjectData p = [] {
        chime::ProjectData d;
        EXPECT_EQ(chime::readProjectFile(QB_GEMMOLIA_FEV, &d), chime::OK);
        return d;
    }();
    return p;
}

std::size_t loopFrames() {
    std::size_t n = 0;
    for (const auto& e : project().events)
        if (e.path == kMusic)
            for (const auto& l : e.layers) n = std::max<std::size_t>(n, chime::frameCount(l));
    return n;
}

// One pass of the loop from its start, at given parameter values.
Render musicLoop(float start, float density, float time) {
    OfflineEngine engine;
    engine.music(start, density, time);
    return engine.render(loopFrames());
}

TEST(GeneratedProject, LoadsWithTheEventsAndParametersTheGameAsksFor) {
    const auto& p = project();
    std::set<std::string> paths;
    for (const auto& e : p.events) paths.insert(e.path);
    std::set<std::string> want(std::begin(kEffects), std::end(kEffects));
    want.insert(kMusic);
    EXPECT_EQ(paths, want);
    for (const auto& e : p.events) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(e.looping, e.path == kMusic);
        for (const auto& l : e.layers) EXPECT_EQ(l.sampleRate, 48000);
        if (e.path != kMusic) continue;
        std::set<std::string> names;
        for (const auto& q : e.parameters) names.insert(q.name);
        EXPECT_EQ(names, (std::set<std::string>{"Density", "Time", "Start"}));
    }
    EXPECT_GE(static_cast<double>(loopFrames()) / 48000.0, 30.0);

    // And the engine loads it by path and hands out every event and parameter.
    OfflineEngine engine;
    for (const char* path : kEffects) EXPECT_NE(engine.event(path), nullptr);
    chime::Event* m = engine.event(kMusic);
    ASSERT_NE(m, nullptr);
    for (const char* name : {"Density", "Time", "Start"}) {
        chime::EventParameter* q = nullptr;
        EXPECT_EQ(m->getParameter(name, &q), chime::OK) << name;
    }
}

TEST(GeneratedProject, IsWrittenByteForByteTheSameOnEveryRun) {
    const std::string a = testing::TempDir() + "soundgen_a.fev", b = testing::TempDir() + "soundgen_b.fev";
    for (const std::string& out : {a, b}) {
        const std::string cmd = std::string("\"") + QB_SOUNDGEN + "\" \"" + out + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    auto slurp = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string built = slurp(QB_GEMMOLIA_FEV);
    ASSERT_GT(built.size(), 1000u);
    EXPECT_TRUE(slurp(a) == slurp(b)) << "two runs of the generator differ";
    EXPECT_TRUE(slurp(a) == built) << "the build's Gemmolia.fev is not what the generator writes";
    std::remove(a.c_str());
    std::remove(b.c_str());
}

struct Setting {
    const char* name;
    float start, density, time;
};

class EngineLoop : public testing::TestWithParam<Setting> {};

TEST_P(EngineLoop, LoopsWithoutAClickAndRepeatsItself) {
    const std::size_t n = loopFrames();
    OfflineEngine engine;
    engine.music(GetParam().start, GetParam().density, GetParam().time);
    const Render r = engine.render(n + 48000);
    for (const auto* ch : {&r.left, &r.right}) {
        // The second pass is the first again (after the 10 ms parameter ramps).
        double worst = 0;
        for (std::size_t i = 2400; i < 48000; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>((*ch)[n + i]) - (*ch)[i]));
        EXPECT_LT(worst, 1e-4);
        // Across the loop point the signal moves no more than it does inside the loop.
        const std::vector<float> body(ch->begin() + 2400, ch->begin() + static_cast<std::ptrdiff_t>(n));
        const auto s = measure::seam(body);
        const double step = std::fabs(static_cast<double>((*ch)[n]) - (*ch)[n - 1]);
        EXPECT_LE(step, s.bodyP999);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineLoop,
                         testing::Values(Setting{"Title", 0.0f, 0.1f, 0.0f}, Setting{"FullRound", 1.0f, 5.0f, 1.0f}),
                         [](const testing::TestParamInfo<Setting>& i) { return std::string(i.param.name); });

TEST(EngineMusic, StartAndDensityRaiseTheLevelAndTimeChangesTheMix) {
    const double title = musicLoop(0.0f, 0.1f, 0.0f).rmsDb(2400);
    const double round = musicLoop(1.0f, 0.1f, 0.0f).rmsDb(2400);
    const double busy = musicLoop(1.0f, 3.0f, 0.0f).rmsDb(2400);
    const double packed = musicLoop(1.0f, 5.0f, 0.0f).rmsDb(2400);
    EXPECT_GT(title, -35.0) << "the title music is nearly silent";
    EXPECT_GT(round, title + 3.0);
    EXPECT_GT(busy, round + 0.5);
    EXPECT_GT(packed, busy);

    const Render early = musicLoop(1.0f, 1.0f, 0.0f);
    const Render late = musicLoop(1.0f, 1.0f, 1.0f);
    std::vector<float> diff(early.left.size());
    for (std::size_t i = 0; i < diff.size(); ++i) diff[i] = late.left[i] - early.left[i];
    EXPECT_GT(measure::db(measure::rms(diff, 2400)), -40.0) << "Time barely changes the mix";
}

TEST(EngineMusic, PeaksAtMostMinusThreeDbAndUnboundedDensityIsHeldNotBlownUp) {
    const Render full = musicLoop(1.0f, 5.0f, 1.0f);
    EXPECT_LE(measure::db(full.peak()), -3.0);
    const Render crowd = musicLoop(1.0f, 50.0f, 1.0f);
    ASSERT_TRUE(measure::allFinite(crowd.left) && measure::allFinite(crowd.right));
    EXPECT_LE(measure::db(crowd.peak()), -3.0);
    EXPECT_NEAR(crowd.rmsDb(2400), full.rmsDb(2400), 0.01);
}

TEST(EngineEffects, EachPlaysAudiblyAndEnds) {
    for (const char* path : kEffects) {
        SCOPED_TRACE(path);
        OfflineEngine engine;
        chime::Event* e = engine.event(path);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->start(), chime::OK);
        const Render r = engine.render(48000 * 2);
        EXPECT_GT(measure::db(r.peak()), -10.0);
        // Silent again well before two seconds are over.
        EXPECT_EQ(measure::peak(std::vector<float>(r.left.end() - 4800, r.left.end())), 0.0);
    }
}

TEST(EngineEffects, SeventyAtOnceOverTheFullMusicStayBelowFullScale) {
    OfflineEngine engine;
    engine.music(1.0f, 5.0f, 1.0f);
    engine.render(48000);
    for (int k = 0; k < 10; ++k)
        for (const char* path : kEffects) engine.oneShot(path);
    const Render r = engine.render(48000 * 2);
    ASSERT_TRUE(measure::allFinite(r.left) && measure::allFinite(r.right));
    EXPECT_LT(r.peak(), 1.0);
    EXPECT_EQ(engine.stats().startsDropped, 0u) << "some of the effects were not heard at all";

    // Once they are over, the music is as it would have been without them:
    // every effect ends and the limiter lets go.
    OfflineEngine quiet;
    quiet.music(1.0f, 5.0f, 1.0f);
    quiet.render(48000 * 5);
    engine.render(48000 * 2);
    const Render after = engine.render(48000);
    const Render alone = quiet.render(48000);
    double worst = 0;
    for (std::size_t i = 0; i < after.left.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(after.left[i] - alone.left[i])));
    EXPECT_LT(worst, 1e-4);
}

} // namespace
