// A recorded-like round of play as the sound hears it: for each of the 4020
// frames of a 67-second round at 60 frames per second, the cell count and the
// one-shots the game asks for. Made from a fixed seed and a short score of
// what happens, so it is the same on every run and owes nothing to the
// simulation's code.
//
// Like real play: the click that starts the round, a click every two to
// three seconds with a chain of spread hits after it, collisions that knock
// on up to five frames in a row, cells vanishing as they age, and four deaths
// at spikes whose destroy waves ask for "Destroy" on every frame they overlap
// a cell: up to 11 times in one frame and, in the longest, on 129 frames in a
// row. The cells number between 2 and 17.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace scripted {

inline const char* const kStartGame = "Gemmolia/OneShot/Start_Game";
inline const char* const kSlip = "Gemmolia/OneShot/Slip_Cellule";
inline const char* const kVanish = "Gemmolia/OneShot/Vanish";
inline const char* const kDestroy = "Gemmolia/OneShot/Destroy";
inline const char* const kHitSpread = "Gemmolia/OneShot/Hit_Spread";
inline const char* const kHitCellule = "Gemmolia/OneShot/Hit_Cellule";
inline const char* const kDeathGrow = "Gemmolia/OneShot/DeathGrow";

constexpr int kFramesPerSecond = 60;
constexpr int kFrames = 67 * kFramesPerSecond;

struct Frame {
    int cells = 0;
    std::vector<const char*> asks; // in the order the game makes them
};

// The four deaths: when the destroy wave starts, how many frames it overlaps
// cells, and the most "Destroy" asks in one of its frames.
struct Storm {
    int frame, frames, most;
};
inline const Storm kStorms[] = {{20 * 60 + 30, 129, 11}, {37 * 60, 100, 8}, {51 * 60, 110, 9}, {63 * 60, 75, 6}};

// xorshift64*, so the round does not depend on a library's distributions.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : s_(seed) {}
    int below(int n) { return static_cast<int>((next() >> 33) % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    std::uint64_t s_;
};

inline std::vector<Frame> round() {
    std::vector<Frame> f(kFrames);
    // The cell count over the round (seconds, cells): it grows with the
    // chains and falls at each death.
    static const double counts[][2] = {{0, 2},   {8, 6},   {15, 11}, {20.5, 14}, {23, 8}, {30, 12}, {36, 17},  {39, 9},
                                       {46, 13}, {51, 15}, {53, 7},  {58, 10},   {63, 6}, {65, 3},  {66.5, 2}, {67, 2}};
    for (int i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kFramesPerSecond;
        std::size_t k = 1;
        while (k + 1 < std::size(counts) && counts[k][0] < t) ++k;
        const double u = std::clamp((t - counts[k - 1][0]) / (counts[k][0] - counts[k - 1][0]), 0.0, 1.0);
        f[static_cast<std::size_t>(i)].cells =
            static_cast<int>(std::lround(counts[k - 1][1] + u * (counts[k][1] - counts[k - 1][1])));
    }
    auto ask = [&](int frame, const char* path, int times = 1) {
        if (frame < 0 || frame >= kFrames) return;
        for (int k = 0; k < times; ++k) f[static_cast<std::size_t>(frame)].asks.push_back(path);
    };

    Dice dice(0x5C21F7EDull);
    ask(0, kStartGame);
    // Clicks, each followed by a chain of spread hits over the next second.
    for (int click = 90 + dice.below(60); click < kFrames - 60; click += 110 + dice.below(80)) {
        ask(click, kSlip);
        for (int k = 6; k < 60; ++k)
            if (dice.chance(35)) ask(click + k, kHitSpread, 1 + dice.below(dice.chance(10) ? 6 : 3));
    }
    // Collisions: a knock on one to five frames in a row, every couple of seconds.
    bool fiveDone = false;
    for (int at = 40 + dice.below(60); at < kFrames - 10; at += 70 + dice.below(130)) {
        const int run = fiveDone ? 1 + dice.below(5) : 5;
        fiveDone = true;
        for (int k = 0; k < run; ++k) ask(at + k, kHitCellule);
    }
    // Old cells vanishing.
    for (int at = 200 + dice.below(60); at < kFrames; at += 50 + dice.below(80)) ask(at, kVanish);
    // The deaths: the cell starts dying a second and a half before its wave,
    // another one or two follow it into the spikes, and the wave asks for
    // "Destroy" on every frame it overlaps cells, most in its middle.
    for (const Storm& s : kStorms) {
        ask(s.frame - 90, kDeathGrow);
        ask(s.frame - 40 + dice.below(20), kDeathGrow);
        if (dice.chance(50)) ask(s.frame + s.frames / 2, kDeathGrow);
        for (int k = 0; k < s.frames; ++k) {
            const double w = std::sin(3.14159265358979 * (k + 0.5) / s.frames);
            ask(s.frame + k, kDestroy, std::max(1, static_cast<int>(std::lround(s.most * w * w))));
        }
    }
    return f;
}

// Measures of the round itself, to show it has the shape it claims.
inline int askCount(const std::vector<Frame>& f, const std::string& path) {
    int n = 0;
    for (const Frame& fr : f)
        for (const char* a : fr.asks) n += path == a;
    return n;
}

inline int mostInOneFrame(const std::vector<Frame>& f, const std::string& path) {
    int most = 0;
    for (const Frame& fr : f) most = std::max(most, static_cast<int>(std::count(fr.asks.begin(), fr.asks.end(), path)));
    return most;
}

inline int longestRun(const std::vector<Frame>& f, const std::string& path) {
    int best = 0, run = 0;
    for (const Frame& fr : f) {
        run = std::count(fr.asks.begin(), fr.asks.end(), path) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

} // namespace scripted
