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

#include <unistd.h>

#include "platform/chime/project/ProjectLoader.h"
#include "tests/tools/soundgen/Measure.h"
#include "tests/tools/soundgen/OfflineEngine.h"

namespace {

using offline::kEffects;
using offline::kMusic;
using offline::OfflineEngine;
using offline::Render;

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
    // Names of this process's own: other checkouts may run the same test at once.
    const std::string stem = testing::TempDir() + "soundgen_" + std::to_string(getpid());
    const std::string a = stem + "_a.fev", b = stem + "_b.fev";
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
        // The second pass is the first again (after the first pass's 100 ms
        // fade-in, which reaches the output after the limiter's look-ahead).
        double worst = 0;
        for (std::size_t i = 5280; i < 48000; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>((*ch)[n + i]) - (*ch)[i]));
        EXPECT_LT(worst, 1e-4);
        // Across the loop point the signal moves no more than it does inside the loop.
        const std::vector<float> body(ch->begin() + 5280, ch->begin() + static_cast<std::ptrdiff_t>(n));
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
    EXPECT_GT(round, title + 0.5);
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
        // The effects peak from -15 dBFS up as made, 3.5 dB lower through the master.
        EXPECT_GT(measure::db(r.peak()), -20.5);
        // Silent again well before two seconds are over.
        EXPECT_EQ(measure::peak(std::vector<float>(r.left.end() - 4800, r.left.end())), 0.0);
    }
}

TEST(EngineEffects, EightAsksInOneFrameSoundAsOne) {
    // Cells born together vanish together; cells reach the spikes together:
    // the game asks for the same effect several times in one frame, and
    // those instances would add in phase. Each effect's limits let only the
    // first of a frame play, so eight asks are heard exactly as one.
    for (const char* path : kEffects) {
        SCOPED_TRACE(path);
        auto heard = [path](int asks) {
            OfflineEngine engine;
            engine.render(800);
            for (int k = 0; k < asks; ++k) engine.oneShot(path);
            return engine.render(48000 * 2);
        };
        const Render once = heard(1), eight = heard(8);
        ASSERT_GT(once.peak(), 0.01);
        EXPECT_EQ(eight.left, once.left);
        EXPECT_EQ(eight.right, once.right);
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
