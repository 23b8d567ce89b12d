// A bot plays the game through its hooks for a long session and checks that
// nothing goes wrong: no invalid state, the colony's lists stay bounded, the
// memory stays flat. It clicks ready cells as a player would (at the window
// pixel where the cell is drawn, the inverse of windowToWorld), hovers over
// cells, presses Enter now and then, switches full screen and minimises.
// It reports the frame time (for reading; nothing is asserted about speed).
//   app-bot-soak <frames>       216000 frames are an hour of game time at 60 fps
// Runs in build/bin/ (the sound project), without a window or OpenGL.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/app/BotPlayer.h"
#include "tests/app/GameHarness.h"

namespace {

long rssKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

int failures = 0;
void expect(bool ok, long long frame, const char* what) {
    if (ok) return;
    if (++failures <= 20) std::fprintf(stderr, "frame %lld: %s\n", frame, what);
}

} // namespace

int main(int argc, char** argv) {
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 216000;
    harness::Game g;
    MainApp& a = g.a();
    harness::BotPlayer bot(20111);

    const std::size_t kMaxListed = 400; // cells + departed; a round holds a few dozen
    int rounds = 0, clicks = 0, slips = 0, enters = 0, toggles = 0, minimised = 0;
    std::size_t maxCells = 0, maxListed = 0;
    int maxCombo = 0, lastBest = 0;
    long long effects = 0;
    long rssStart = 0, rssMax = 0;
    std::vector<long> rssSamples;
    std::vector<double> blockMs; // per-frame time of this block, ms
    double worstMs = 0;
    bool minimisedNow = false;
    long long restoreAt = -1;

    std::printf("bot: %lld frames (%.1f minutes of game time)\n", frames, frames / 3600.0);
    std::printf("%8s %6s %6s %6s %7s %9s %9s %9s %8s\n", "frame", "rounds", "cells", "best", "rss KiB", "mean ms",
                "p99 ms", "max ms", "listed");
    for (long long f = 0; f < frames; ++f) {
        const GameState state = a.state;
        // -- The player ----------------------------------------------------------
        if (!minimisedNow) {
            const harness::BotPlayer::Moves m = bot.play(g, f);
            clicks += m.clicked;
            slips += m.slipped;
            if (m.clicked && state == GameState::Title)
                expect(a.state == GameState::Playing, f, "a click on the ready cell did not start the round");
        }
        if (f % 997 == 0 && bot.roll() < 0.05f) {
            g.driver->keyPress(kiln::kKeyReturn);
            ++enters;
            expect(a.state == GameState::Title, f, "Enter did not return to the title");
        }
        if (f % 4999 == 0 && f > 0 && bot.roll() < 0.3f) {
            g.driver->keyDown(kiln::kKeyReturn, kiln::kAltDown);
            g.driver->keyDown(kiln::kKeyReturn, kiln::kAltDown, true);
            g.driver->keyUp(kiln::kKeyReturn, kiln::kAltDown);
            ++toggles;
        }
        if (!minimisedNow && f % 6007 == 0 && f > 0 && bot.roll() < 0.3f) {
            g.driver->resizeTo(0, 0);
            minimisedNow = true;
            restoreAt = f + 120; // two seconds minimised
            ++minimised;
        } else if (minimisedNow && f >= restoreAt) {
            g.driver->resizeTo(g.driver->isFullScreen() ? 1920 : 1280, g.driver->isFullScreen() ? 1080 : 720);
            minimisedNow = false;
        }
        if (f % 50 == 0) g.click(glm::vec2(-5000, 0), kiln::kRightButton);

        // -- One frame -------------------------------------------------------------
        const auto t0 = std::chrono::steady_clock::now();
        g.driver->frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        blockMs.push_back(ms);
        worstMs = std::max(worstMs, ms);
        if (state == GameState::Playing && a.state == GameState::Title) ++rounds;
        // The harness records every effect; keep the count, not the list.
        effects += static_cast<long long>(g.effects.size());
        g.effects.clear();

        // -- What must hold --------------------------------------------------------
        expect(a.state == GameState::Title || a.state == GameState::Playing, f,
               "state is neither the title nor a round");
        expect(SoundSystem::instance().playing == (a.state == GameState::Playing), f, "playing differs from the state");
        expect(a.bestScore >= a.lastScore, f, "best below last");
        expect(a.bestScore >= lastBest, f, "best went down");
        lastBest = a.bestScore;
        expect(a.hudAlpha >= 0.0f && a.hudAlpha <= 1.0f, f, "hudAlpha out of 0..1");
        expect(std::isfinite(a.colony.camera.y) && a.colony.camera.y <= 0.0f, f, "camera not finite or below 0");
        const std::size_t listed = a.colony.cells.size() + a.colony.departed.size();
        expect(listed < kMaxListed, f, "cells and departed cells pile up");
        expect(a.colony.spikes.size() + a.colony.departedSpikes.size() < 2000, f, "spikes pile up");
        for (const Cell* c : a.colony.cells)
            expect(std::isfinite(c->position.x) && std::isfinite(c->position.y) && c->position.x >= -700 &&
                       c->position.x <= 700,
                   f, "a cell is lost beyond the walls");
        if (a.hoveredCell) {
            const bool known =
                std::find(a.colony.cells.begin(), a.colony.cells.end(), a.hoveredCell) != a.colony.cells.end() ||
                std::find(a.colony.departed.begin(), a.colony.departed.end(), a.hoveredCell) != a.colony.departed.end();
            expect(known, f, "the hovered cell is neither in the colony nor among the departed");
        }
        maxCells = std::max(maxCells, a.colony.cells.size());
        maxListed = std::max(maxListed, listed);
        maxCombo = std::max(maxCombo, a.colony.combo);

        if ((f + 1) % 18000 == 0 || f + 1 == frames) {
            const long rss = rssKiB();
            if (rssSamples.empty()) rssStart = rss;
            rssSamples.push_back(rss);
            rssMax = std::max(rssMax, rss);
            std::vector<double> sorted = blockMs;
            std::sort(sorted.begin(), sorted.end());
            double sum = 0;
            for (double v : sorted) sum += v;
            std::printf("%8lld %6d %6zu %6d %7ld %9.4f %9.4f %9.4f %8zu\n", f + 1, rounds, a.colony.cells.size(),
                        a.bestScore, rss, sum / sorted.size(), sorted[sorted.size() * 99 / 100], sorted.back(),
                        maxListed);
            std::fflush(stdout);
            blockMs.clear();
        }
    }
    std::printf("rounds %d, clicks %d (%d slipped), Enter %d, Alt+Enter %d, minimised %d, effects %lld; most cells "
                "%zu, most listed %zu, highest combo %d, best %d; worst frame %.3f ms\n",
                rounds, clicks, slips, enters, toggles, minimised, effects, maxCells, maxListed, maxCombo, a.bestScore,
                worstMs);
    std::printf("rss: first sample %ld KiB, last %ld KiB, highest %ld KiB\n", rssStart, rssSamples.back(), rssMax);
    expect(rounds > 0, frames, "the bot never finished a round");
    expect(slips > 0, frames, "the bot never made a cell slip");
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QB_UNDER_ASAN 1
#endif
#if !defined(QB_UNDER_ASAN)
    // Flat memory: after the first sample (start-up, the first rounds) the
    // resident size may wobble but must not keep growing.
    if (rssSamples.size() >= 3)
        expect(rssSamples.back() - rssSamples[1] < 16 * 1024, frames, "resident memory kept growing");
#endif
    if (failures) std::fprintf(stderr, "%d failed checks\n", failures);
    return failures ? 1 : 0;
}
