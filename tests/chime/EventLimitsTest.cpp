// EventLimitsTest: an event's own instance limit and minimum interval — the
// fetch that breaks one gives no instance and nothing more is heard, at the
// limit "steal oldest" fades the oldest instance out for the new one, and the
// interval counts on the mixer's frame clock.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

using testing::OfflineEngine;
using testing::peakOf;
using testing::sineLayer;

// Long enough that the tests rendering up to 1024 frames finish while the shot still sounds, so a
// voice gone by then was faded out and did not simply end.
constexpr int kShotFrames = 4800; // 100 ms at 48 kHz

// A zero in either number switches that rule off: "free" has both at 0 and gets all 11 of its
// fetches. The sine's level of 0.2 is what the peak check of 0.15 further down relies on.
ProjectEvent limitedShot(const char* path, std::uint32_t maxInstances, LimitBehaviour atLimit,
                         std::uint32_t minIntervalMs) {
    ProjectEvent e;
    e.path = path;
    e.layers = {sineLayer(600.0, kShotFrames, 0.2)};
    e.playLimits = {maxInstances, atLimit, minIntervalMs};
    return e;
}

// Each path has at most one rule switched on, so a refusal can be traced to that rule alone.
ProjectData limitedProject() {
    ProjectData p;
    p.events = {
        limitedShot("one", 1, LimitBehaviour::Refuse, 0),
        limitedShot("two-steal", 2, LimitBehaviour::StealOldest, 0),
        limitedShot("gap80", 0, LimitBehaviour::Refuse, 80),
        limitedShot("free", 0, LimitBehaviour::Refuse, 0),
    };
    return p;
}

// Fetches and starts one instance as the game's one-shots do; null when the
// engine gives none.
Event* play(OfflineEngine& engine, const char* path) {
    // Starts as null so that the check below can tell that a refused fetch leaves no instance
    // behind. Any error other than ERR_EVENT_FAILED fails the test but still returns null, so
    // callers count it as not given.
    Event* e = nullptr;
    const Result r = engine.es->getEvent(path, EVENT_DEFAULT, &e);
    if (r != OK) {
        EXPECT_EQ(r, ERR_EVENT_FAILED) << path;
        EXPECT_EQ(e, nullptr) << path;
        return nullptr;
    }
    EXPECT_EQ(e->start(), OK) << path;
    return e;
}

// Nothing is rendered between the fetches, so they all fall on the same mixer frame. That is why
// "gap80" gives one instance out of five although it has no instance limit.
int playMany(OfflineEngine& engine, const char* path, int times) {
    int given = 0;
    for (int i = 0; i < times; ++i) given += play(engine, path) != nullptr;
    return given;
}

TEST(EventLimits, EachEventKeepsItsOwnInstanceLimit) {
    struct Case {
        const char* path;
        int asked;    // fetches in one frame
        int given;    // instances handed out
        int sounding; // voices heard once the mixer has taken the starts
    };
    const Case cases[] = {
        {"one", 11, 1, 1},
        {"two-steal", 10, 10, 2}, // every fetch is given; the older ones fade out
        {"gap80", 5, 1, 1},
        {"free", 11, 11, 11},
    };
    for (const Case& c : cases) {
        OfflineEngine engine(limitedProject());
        EXPECT_EQ(playMany(engine, c.path, c.asked), c.given) << c.path;
        // 512 frames are about 10.7 ms, longer than either fade but far shorter than the
        // 4800-frame shot, so what still plays is what the limit kept.
        engine.render(512); // the 2 ms steal fade and the 5 ms stop fade are over
        EXPECT_EQ(engine.stats().voicesPlaying, c.sounding) << c.path;
        // A steal is not a refusal: "two-steal" expects 10 - 10 = 0 here, while "one" expects 11 -
        // 1 = 10.
        EXPECT_EQ(engine.stats().instancesRefused, static_cast<unsigned long long>(c.asked - c.given)) << c.path;
    }
}

TEST(EventLimits, ARefusedFetchAddsNothingToTheMix) {
    OfflineEngine single(limitedProject());
    ASSERT_NE(play(single, "one"), nullptr);
    const std::vector<float> alone = single.render(kShotFrames);

    OfflineEngine crowded(limitedProject());
    EXPECT_EQ(playMany(crowded, "one", 11), 1);
    const std::vector<float> asked11 = crowded.render(kShotFrames);
    // The samples are compared exactly, which works because both engines are new, hold the same
    // project and render the same length in one call.
    EXPECT_EQ(asked11, alone) << "ten refused fetches change nothing that is heard";
    // Two silent mixes would be equal too, so this makes sure the shot was heard.
    EXPECT_GT(peakOf(alone), 0.15f);
}

TEST(EventLimits, ALimitedEventPlaysAgainOnceItsInstanceHasEnded) {
    OfflineEngine engine(limitedProject());
    Event* first = play(engine, "one");
    ASSERT_NE(first, nullptr);
    engine.render(kShotFrames / 2);
    // With an update already done here, the refusal that follows can only come from the instance
    // still playing.
    ASSERT_EQ(engine.es->update(), OK);
    EXPECT_EQ(play(engine, "one"), nullptr) << "still playing";

    // 2400 + 4800 = 7200 frames are now rendered, well past the shot's end.
    engine.render(kShotFrames);
    EXPECT_EQ(play(engine, "one"), nullptr) << "ended in the mixer, not yet seen by an update";
    ASSERT_EQ(engine.es->update(), OK);
    EXPECT_NE(play(engine, "one"), nullptr);
}

TEST(EventLimits, AFetchedInstanceCountsUntilItEndsOrIsStopped) {
    OfflineEngine engine(limitedProject());
    Event* idle = nullptr;
    ASSERT_EQ(engine.es->getEvent("one", EVENT_DEFAULT, &idle), OK);
    Event* second = nullptr;
    EXPECT_EQ(engine.es->getEvent("one", EVENT_DEFAULT, &second), ERR_EVENT_FAILED) << "fetched, never started";

    ASSERT_EQ(idle->start(), OK);
    engine.render(256);
    ASSERT_EQ(idle->stop(), OK);
    // No render or update lies between the stop and this fetch, so the stop alone frees the place,
    // even while the old voice has its fade to play.
    EXPECT_EQ(engine.es->getEvent("one", EVENT_DEFAULT, &second), OK) << "a stopped instance gives way";
    ASSERT_EQ(second->start(), OK);
    engine.render(512);
    EXPECT_EQ(engine.stats().voicesPlaying, 1) << "the stopped one has faded out";
}

TEST(EventLimits, StealOldestFadesTheOldestAndKeepsTheNewest) {
    OfflineEngine engine(limitedProject());
    Event* a = play(engine, "two-steal");
    // The renders between the starts give the three instances different ages, so the oldest is
    // clearly a.
    engine.render(256);
    Event* b = play(engine, "two-steal");
    engine.render(256);
    Event* c = play(engine, "two-steal");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    engine.render(512);
    // The handle is checked only after the fade is rendered and an update has run, as ended
    // instances are taken back there.
    ASSERT_EQ(engine.es->update(), OK);
    bool playing = false;
    EXPECT_EQ(a->getPlaying(&playing), ERR_INVALID_HANDLE) << "the oldest gave way and has ended";
    EXPECT_EQ(b->getPlaying(&playing), OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(c->getPlaying(&playing), OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(engine.stats().voicesPlaying, 2);
    EXPECT_EQ(engine.stats().instancesRefused, 0u);
}

TEST(EventLimits, TheIntervalCountsMixedFrames) {
    OfflineEngine engine(limitedProject());
    // 3840 frames, fewer than the shot's 4800, so the second instance is given while the first
    // still sounds.
    constexpr int kGap = 48000 * 80 / 1000;
    ASSERT_NE(play(engine, "gap80"), nullptr);
    EXPECT_EQ(play(engine, "gap80"), nullptr) << "same frame";
    engine.render(kGap - 1);
    EXPECT_EQ(play(engine, "gap80"), nullptr) << "one frame short of 80 ms";
    // The refusal at frame 3839 must not restart the interval, or the fetch after this single
    // frame would fail as well.
    engine.render(1);
    EXPECT_NE(play(engine, "gap80"), nullptr) << "80 ms after the last";
    EXPECT_EQ(play(engine, "gap80"), nullptr) << "the interval starts anew";
    EXPECT_NE(play(engine, "free"), nullptr) << "other events are not held back";
    // The three are the fetch in the same frame, the one at 3839 frames and the one straight after
    // the second instance.
    EXPECT_EQ(engine.stats().instancesRefused, 3u);
}

} // namespace
} // namespace chime
