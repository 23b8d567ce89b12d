// A whole round of play through the engine: the scripted round's effects over
// the music, with the music's parameters written every frame as the game
// writes them, against the same music alone. However the effects pile up, the
// mix stays within 6.5 LU (momentary) of the music, never passes the engine's
// limiter's ceiling, and leaves the limiter almost idle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/tools/soundgen/OfflineEngine.h"
#include "tests/tools/soundgen/ScriptedRound.h"
#include "tools/soundgen/Loudness.h"

namespace {

namespace lu = soundgen::loudness;
using offline::OfflineEngine;
using offline::Render;

constexpr std::size_t kFrameSamples = 48000 / scripted::kFramesPerSecond;
// The master bus's look-ahead limiter lets nothing over this through.
constexpr float kCeiling = 0.8f;
// A sample this close to the ceiling is one the limiter is holding down.
constexpr float kHeld = kCeiling * 0.999f;

struct Played {
    Render audio;
    chime::MixStats stats;
};

// The round as the game plays it: the music started on the title screen, then
// every frame the frame's one-shots, "Density", and the sound system's step
// ("Start" toward 1 at one unit a second, "Time" over two minutes).
Played play(const std::vector<scripted::Frame>& round, bool withEffects) {
    OfflineEngine engine;
    chime::Event* music = engine.music(0.0f, 0.1f, 0.0f);
    EXPECT_NE(music, nullptr);
    Played p;
    if (!music) return p;
    const float dt = 1.0f / 60.0f;
    float start = 0.0f, playTime = 0.0f;
    for (const scripted::Frame& f : round) {
        if (withEffects)
            for (const char* path : f.asks) engine.oneShot(path);
        OfflineEngine::set(music, "Density", static_cast<float>(static_cast<double>(f.cells) / 10.0));
        playTime += dt;
        OfflineEngine::set(music, "Time", std::clamp(static_cast<float>(playTime / 120.0), 0.0f, 1.0f));
        start = std::clamp(start + dt, 0.0f, 1.0f);
        OfflineEngine::set(music, "Start", start);
        engine.renderInto(p.audio, kFrameSamples);
    }
    p.stats = engine.stats();
    return p;
}

TEST(ScriptedRound, HasTheShapeOfTheRoundItStandsFor) {
    const auto round = scripted::round();
    ASSERT_EQ(round.size(), static_cast<std::size_t>(scripted::kFrames));
    EXPECT_EQ(scripted::mostInOneFrame(round, scripted::kDestroy), 11);
    EXPECT_EQ(scripted::longestRun(round, scripted::kDestroy), 129);
    EXPECT_EQ(scripted::longestRun(round, scripted::kHitCellule), 5);
    EXPECT_GT(scripted::askCount(round, scripted::kDestroy), 1500);
    EXPECT_GT(scripted::askCount(round, scripted::kHitSpread), 300);
    for (const char* path : {scripted::kStartGame, scripted::kSlip, scripted::kVanish, scripted::kDeathGrow})
        EXPECT_GT(scripted::askCount(round, path), 0) << path;
    int fewest = 1000, most = 0;
    for (const auto& f : round) {
        fewest = std::min(fewest, f.cells);
        most = std::max(most, f.cells);
    }
    EXPECT_EQ(fewest, 2);
    EXPECT_EQ(most, 17);
}

TEST(ScriptedRound, StaysNearItsMusicAndBarelyTouchesTheLimiter) {
    const auto round = scripted::round();
    const Played mix = play(round, true);
    const Played music = play(round, false);
    ASSERT_EQ(mix.audio.left.size(), music.audio.left.size());

    const std::vector<double> m = lu::momentary(mix.audio.left, mix.audio.right);
    const std::vector<double> base = lu::momentary(music.audio.left, music.audio.right);
    ASSERT_EQ(m.size(), base.size());
    double worstOver = -100, loudest = -100;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        loudest = std::max(loudest, m[i]);
        if (m[i] - base[i] > worstOver) {
            worstOver = m[i] - base[i];
            worstAt = i;
        }
    }
    std::size_t held = 0;
    for (const auto* ch : {&mix.audio.left, &mix.audio.right})
        for (float v : *ch) held += std::fabs(v) >= kHeld;
    std::printf("scripted round: momentary max %.1f LUFS (music alone %.1f), at most %+.1f LU over the music "
                "(at %.1f s); integrated %.1f LUFS (music %.1f); peak %.3f, %zu samples held at the limiter's ceiling; "
                "voices peak %d of %d, stolen %llu, starts dropped %llu\n",
                loudest, lu::momentaryMax(music.audio.left, music.audio.right), worstOver,
                static_cast<double>(worstAt) / 10.0, lu::integrated(mix.audio.left, mix.audio.right),
                lu::integrated(music.audio.left, music.audio.right), mix.audio.peak(), held, mix.stats.voicesPeak,
                mix.stats.maxVoices, mix.stats.voicesStolen, mix.stats.startsDropped);
    // The rarest pile-up (a death warning's last swell over a storm's
    // densest bursts, a chain and a knock) reads about +6.1 LU: the master
    // keeps the limiter idle, so nothing takes the top off that moment.
    EXPECT_LE(worstOver, 6.5) << "at " << static_cast<double>(worstAt) / 10.0 << " s";
    EXPECT_LE(mix.audio.peak(), kCeiling);
    EXPECT_LE(mix.stats.outputPeak, kCeiling);
    // The limiter catches the rare coincidence of peaks, a few samples in a
    // million; the levels, not the limiter, keep the mix in its place.
    EXPECT_LE(static_cast<double>(held), 1e-5 * static_cast<double>(2 * mix.audio.left.size()));
    // And the effects are there: the round is louder than its music.
    EXPECT_GT(lu::integrated(mix.audio.left, mix.audio.right), lu::integrated(music.audio.left, music.audio.right));
}

} // namespace
