// FrameBench: what one whole game frame costs: MainApp's update hook, then
// its draw hook building the batch and submitting it (gfx::flush), on the
// title screen in the starting layout and during a round with 100 cells.
//
//   GameFrame/cells:0/text:1    the title screen in the starting layout
//   GameFrame/cells:100/text:1  a round with 100 cells spread over the
//                         screen, the pointer on a ready one (slip preview)
//   .../text:0            the same without the fonts (the texts draw
//                         nothing): what the text drawing costs
//   GameUpdate/cells:100  the update hook alone, without OpenGL
//   GameText/credits:0|1  one text draw: the score "0", or the two-line credits
// The GPU's work (llvmpipe here) is waited for with the timer paused, so the
// figures are the game's CPU time to build and submit a frame.
// Counters, per frame: draw_calls and vertices (kiln::gfx::frameStats),
// allocs (heap allocations in steady state; the target is none), and the
// wall time of the update hook, of the draw hook and of the final submit
// (update_us, draw_us, flush_us). The round is refilled to its cell count
// every second (untimed), as cells die at the spikes and age.
//
// Run from build/bin/ (the sound project is loaded from there):
//   cd build/bin && SDL_VIDEODRIVER=offscreen ./bench-app-frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <epoxy/gl.h>

#include "bench/support/AllocationCounter.h"
#include "platform/kiln/gfx/Gfx.h"
#include "tests/app/GameHarness.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A round with `count` cells over the visible part of the world, of mixed
// ages; the pointer rests on a ready one.
void fillRound(harness::Game& g, int count) {
    MainApp& a = g.a();
    if (a.state != GameState::Playing) {
        g.driver->keyPress(kiln::kKeyReturn);
        g.click(a.colony.cells[0]->position);
    }
    Colony& colony = a.colony;
    colony.clear();
    colony.camera = {0.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        const float x = -600.0f + static_cast<float>(i % 11) * 120.0f;
        const float y = 330.0f - static_cast<float>(i / 11) * 70.0f;
        colony.addCell({x, y});
        Cell* c = colony.cells.back();
        c->growth = static_cast<float>(i % 10) * 0.09f;
        c->spin = static_cast<float>(i) * 0.7f;
        c->slipTimer = i % 4 == 0 ? 1.0f : 3.0f; // a quarter still show their white core
        c->updateRadii();
    }
    g.hover(colony.cells[5]->position);
}

struct PerFrame {
    long long frames = 0, allocs = 0, drawCalls = 0, vertices = 0;
    void report(benchmark::State& state) const {
        if (frames == 0) return;
        state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(frames);
        state.counters["draw_calls"] = static_cast<double>(drawCalls) / static_cast<double>(frames);
        state.counters["vertices"] = static_cast<double>(vertices) / static_cast<double>(frames);
    }
};

void GameFrame(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    const bool text = state.range(1) != 0;
    harness::Game g(true);
    if (!text) {
        // Without the fonts the text draws do nothing: what the texts cost
        // is the difference to the run with them.
        g.a().bigFont.reset();
        g.a().smallFont.reset();
    }
    g.driver->frames(3);
    if (cells > 0) fillRound(g, cells);
    // Warm up: the batch, the glyph atlas and the text buffers reach their size.
    g.driver->frames(60);
    glFinish();
    if (cells > 0) fillRound(g, cells);

    PerFrame per;
    int sinceFill = 0;
    double updateS = 0, drawS = 0, flushS = 0;
    MainApp& app = g.a();
    for (auto _ : state) {
        // The driver's frame, hook by hook, to see where the time goes: the
        // update, the draw hook (building the batch; a texture change submits
        // what is batched so far), the final submit.
        const long long before = bench::allocations();
        kiln::gfx::resetFrameStats();
        const auto t0 = Clock::now();
        app.update();
        const auto t1 = Clock::now();
        app.draw();
        const auto t2 = Clock::now();
        kiln::gfx::flush();
        const auto t3 = Clock::now();
        updateS += seconds(t1 - t0);
        drawS += seconds(t2 - t1);
        flushS += seconds(t3 - t2);
        per.allocs += bench::allocations() - before;
        const kiln::gfx::FrameStats stats = kiln::gfx::frameStats();
        per.drawCalls += stats.drawCalls;
        per.vertices += stats.vertices;
        ++per.frames;

        state.PauseTiming();
        glFinish();
        // Keep the round near its cell count: cells age, die and vanish.
        if (cells > 0 && ++sinceFill == 60) {
            fillRound(g, cells);
            sinceFill = 0;
        }
        if (cells == 0 && g.a().state != GameState::Title) g.driver->keyPress(kiln::kKeyReturn);
        state.ResumeTiming();
    }
    per.report(state);
    const double n = static_cast<double>(per.frames);
    state.counters["update_us"] = 1e6 * updateS / n;
    state.counters["draw_us"] = 1e6 * drawS / n;
    state.counters["flush_us"] = 1e6 * flushS / n;
}
// A fixed count: each frame also waits (untimed) for llvmpipe to draw it,
// which takes far longer than building it.
BENCHMARK(GameFrame)
    ->ArgNames({"cells", "text"})
    ->Args({0, 1})
    ->Args({100, 1})
    ->Args({0, 0})
    ->Args({100, 0})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

void GameUpdate(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    harness::Game g(false);
    g.driver->frames(3);
    fillRound(g, cells);
    g.driver->frames(60);
    fillRound(g, cells);
    PerFrame per;
    int sinceFill = 0;
    for (auto _ : state) {
        const long long before = bench::allocations();
        g.driver->frame();
        per.allocs += bench::allocations() - before;
        ++per.frames;
        if (++sinceFill == 60) {
            state.PauseTiming();
            fillRound(g, cells);
            sinceFill = 0;
            state.ResumeTiming();
        }
    }
    per.report(state);
}
BENCHMARK(GameUpdate)->ArgName("cells")->Arg(100)->Unit(benchmark::kMicrosecond);

// One text draw of the game's, as the title screen makes it every frame:
// what a single call costs and allocates.
void GameText(benchmark::State& state) {
    harness::Game g(true);
    g.driver->frames(3);
    const std::string text = state.range(0) ? "The Quembrite team\nand friends for help, playtest and food" : "0";
    const kiln::Font& font = g.a().smallFont;
    kiln::gfx::drawString(text, {188, 649}, {1, 1, 0, 0.2f}, font);
    kiln::gfx::flush();
    long long allocs = 0, calls = 0;
    for (auto _ : state) {
        const long long before = bench::allocations();
        kiln::gfx::drawString(text, {188, 649}, {1, 1, 0, 0.2f}, font);
        allocs += bench::allocations() - before;
        ++calls;
        if (calls % 64 == 0) {
            state.PauseTiming();
            kiln::gfx::flush();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(calls);
}
BENCHMARK(GameText)->ArgName("credits")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
