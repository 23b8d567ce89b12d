// The sound of four minutes of real play: the bot plays the game through its
// hooks (the title first, then round after round), and every frame's
// one-shots and music parameters, as the game asked for them, are played
// again through the engine offline from the generated Gemmolia.fev, once
// with the effects and once with the music alone. What a player must never
// hear: identical effects started in the same frame (they add in phase, +6 dB
// a doubling), the master limiter pumping (it may touch a rare peak, never
// take more than a decibel), a click when the music starts. It prints the
// figures: loudness integrated and per state, loudness range, true peak,
// the limiter's deepest gain reduction, how long and how often it acted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/app/BotPlayer.h"
#include "tests/app/GameHarness.h"
#include "tests/tools/soundgen/OfflineEngine.h"
#include "tools/soundgen/Loudness.h"

namespace {

namespace lu = soundgen::loudness;

constexpr int kFramesPerSecond = 60;
constexpr long long kFrames = 240LL * kFramesPerSecond;
constexpr std::size_t kFrameSamples = 48000 / kFramesPerSecond;
// The bot waits this long on the title before its first click and after each round.
constexpr long long kTitleFrames = 4 * kFramesPerSecond;

// Two players: a quick one who clicks every ready cell at once, whose
// rounds are dense (long chains, destroy storm after storm), and a patient
// one who lets cells age, so that some vanish together, and who has more
// of the title between rounds.
struct Player {
    const char* name;
    float clickChance;
    double quietestLufs, loudestLufs; // the round's integrated loudness
};
const Player kPlayers[] = {{"Quick", 0.8f, -19.0, -16.5}, {"Patient", 0.2f, -20.5, -17.0}};

struct Frame {
    bool playing = false;
    float density = 0, time = 0, start = 0; // the music's parameters after the frame
    std::vector<std::string> effects;       // the one-shots the game asked for, in order
};

float valueOf(chime::EventParameter* p) {
    float v = 0;
    EXPECT_EQ(p->getValue(&v), chime::OK);
    return v;
}

// The bot's four minutes, frame by frame, as the sound heard them.
std::vector<Frame> playFourMinutes(float clickChance) {
    harness::Game g;
    harness::BotPlayer bot(1770, clickChance);
    std::vector<Frame> frames;
    long long titleSince = 0;
    GameState last = g.a().state;
    for (long long f = 0; f < kFrames; ++f) {
        if (g.a().state == GameState::Playing || f - titleSince >= kTitleFrames) bot.play(g, f);
        g.driver->frame();
        SoundSystem& s = SoundSystem::instance();
        Frame fr;
        fr.playing = s.playing;
        fr.density = valueOf(s.densityParam);
        fr.time = valueOf(s.timeParam);
        fr.start = valueOf(s.startParam);
        fr.effects = g.effects;
        g.effects.clear();
        frames.push_back(std::move(fr));
        if (last == GameState::Playing && g.a().state == GameState::Title) titleSince = f;
        last = g.a().state;
    }
    return frames;
}

struct Heard {
    offline::Render audio;
    chime::MixStats stats;
    int limiterEpisodes = 0;                // runs of frames in which the limiter acted
    std::map<std::string, int> mostStarted; // the most instances of one effect started in one frame
};

// The frames played again through the engine, as the game plays them.
Heard replay(const std::vector<Frame>& frames, bool withEffects) {
    offline::OfflineEngine engine;
    Heard h;
    chime::Event* music = engine.music(frames[0].start, frames[0].density, frames[0].time);
    EXPECT_NE(music, nullptr);
    if (!music) return h;
    unsigned long long limited = 0;
    bool acting = false;
    for (const Frame& f : frames) {
        std::map<std::string, int> started;
        for (const std::string& path : withEffects ? f.effects : std::vector<std::string>{}) {
            chime::Event* e = nullptr;
            if (engine.fetch(path.c_str(), &e)) {
                EXPECT_EQ(e->start(), chime::OK);
                ++started[path];
            }
        }
        for (const auto& [path, n] : started) h.mostStarted[path] = std::max(h.mostStarted[path], n);
        offline::OfflineEngine::set(music, "Density", f.density);
        offline::OfflineEngine::set(music, "Time", f.time);
        offline::OfflineEngine::set(music, "Start", f.start);
        engine.renderInto(h.audio, kFrameSamples);
        const unsigned long long now = engine.stats().framesLimited;
        if (now > limited && !acting) ++h.limiterEpisodes;
        acting = now > limited;
        limited = now;
    }
    h.stats = engine.stats();
    return h;
}

// The samples of the frames in one state (true: in a round), end to end.
offline::Render inState(const std::vector<Frame>& frames, const offline::Render& r, bool playing) {
    offline::Render out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].playing != playing) continue;
        const auto from = static_cast<std::ptrdiff_t>(i * kFrameSamples);
        const auto to = from + static_cast<std::ptrdiff_t>(kFrameSamples);
        out.left.insert(out.left.end(), r.left.begin() + from, r.left.begin() + to);
        out.right.insert(out.right.end(), r.right.begin() + from, r.right.begin() + to);
    }
    return out;
}

double db(double gain) { return 20.0 * std::log10(gain); }

class BotRoundSound : public testing::TestWithParam<Player> {};

TEST_P(BotRoundSound, NoEffectStacksInPhaseTheLimiterBarelyActsAndTheMusicStartsWithoutAClick) {
    const Player& player = GetParam();
    const std::vector<Frame> frames = playFourMinutes(player.clickChance);
    int rounds = 0, destroys = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) rounds += frames[i - 1].playing && !frames[i].playing;
    for (const Frame& f : frames)
        destroys +=
            static_cast<int>(std::count(f.effects.begin(), f.effects.end(), std::string("Gemmolia/OneShot/Destroy")));
    // The fixture: a real session of play, with deaths and their destroy storms.
    ASSERT_FALSE(frames.front().playing);
    ASSERT_GE(rounds, 2);
    ASSERT_GT(destroys, 100);

    const Heard mix = replay(frames, true);
    const Heard music = replay(frames, false);
    ASSERT_EQ(mix.audio.left.size(), static_cast<std::size_t>(kFrames) * kFrameSamples);

    const double integrated = lu::integrated(mix.audio.left, mix.audio.right);
    const double musicIntegrated = lu::integrated(music.audio.left, music.audio.right);
    const offline::Render title = inState(frames, mix.audio, false), round = inState(frames, mix.audio, true);
    const double truePeak = std::max(lu::truePeak(mix.audio.left), lu::truePeak(mix.audio.right));
    std::printf("%s player: %d rounds, %d destroy asks; integrated %.1f LUFS (music alone %.1f), title %.1f, "
                "rounds %.1f; range %.1f LU (music alone %.1f); true peak %.1f dBTP\n",
                player.name, rounds, destroys, integrated, musicIntegrated, lu::integrated(title.left, title.right),
                lu::integrated(round.left, round.right), lu::range(mix.audio.left, mix.audio.right),
                lu::range(music.audio.left, music.audio.right), db(truePeak));
    std::printf("limiter: deepest %.2f dB, %.2f s in %d episodes (music alone: %.2f dB, %.2f s)\n",
                db(mix.stats.limiterLowestGain), static_cast<double>(mix.stats.framesLimited) / 48000.0,
                mix.limiterEpisodes, db(music.stats.limiterLowestGain),
                static_cast<double>(music.stats.framesLimited) / 48000.0);
    std::map<std::string, int> asked;
    for (const Frame& f : frames)
        for (const std::string& e : f.effects) ++asked[e];
    for (const auto& [path, n] : asked) std::printf("  %-32s asked %d times\n", path.c_str(), n);
    int worst = 0;
    for (const auto& [path, n] : mix.mostStarted) {
        std::printf("  %-32s at most %d started in one frame (%+.1f dB over one)\n", path.c_str(), n, db(n));
        worst = std::max(worst, n);
    }

    // No effect is started twice in one frame: the second would double it.
    EXPECT_EQ(worst, 1);
    // The limiter is there for accidents: never more than a decibel.
    EXPECT_GE(db(mix.stats.limiterLowestGain), -1.0);
    EXPECT_EQ(music.stats.framesLimited, 0u) << "the music alone never reaches the limiter";
    // The level a dense round is heard at, with room under the ceiling.
    EXPECT_GE(integrated, player.quietestLufs);
    EXPECT_LE(integrated, player.loudestLufs);
    EXPECT_GT(integrated, musicIntegrated) << "the effects are heard";

    // The music's first moments at launch rise from silence: no sample-to-
    // sample step anywhere near the one a loop started at full level makes.
    double firstPeak = 0, firstStep = 0;
    for (std::size_t i = 0; i < 480; ++i) {
        firstPeak = std::max({firstPeak, static_cast<double>(std::fabs(music.audio.left[i])),
                              static_cast<double>(std::fabs(music.audio.right[i]))});
        const float prevL = i ? music.audio.left[i - 1] : 0.0f, prevR = i ? music.audio.right[i - 1] : 0.0f;
        firstStep = std::max({firstStep, static_cast<double>(std::fabs(music.audio.left[i] - prevL)),
                              static_cast<double>(std::fabs(music.audio.right[i] - prevR))});
    }
    std::printf("start-up: first 10 ms peak %.5f (%.1f dBFS), largest step %.6f\n", firstPeak, db(firstPeak),
                firstStep);
    EXPECT_LE(firstStep, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Players, BotRoundSound, testing::ValuesIn(kPlayers),
                         [](const testing::TestParamInfo<Player>& i) { return std::string(i.param.name); });

} // namespace
