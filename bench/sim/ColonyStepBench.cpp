// Colony::step on live colonies of 10 to 1000 cells with 40 spikes: time per
// step and heap allocations per step. Run: build/bin/bench-sim-step
//
// The colony is built so that it stays alive during the measurement: cells of
// growth 0.05 to 0.4 in a band around the camera, all ready but with no
// spread wave running (so nothing slips unless asked), headings fanned out,
// the spikes above them, out of reach for the 20 steps (a third of a second)
// before the colony is rebuilt, outside the timing. The "cells" counter is the
// mean count during the measurement: the densest colonies lose some cells that
// collisions push out of the view. "s/cell" is the step's time per cell.
// The "same density" variant widens the band with the count (see build), so
// its s/cell at 100 and 1000 cells tells how the step's cost grows. The
// "chains" variant lets spread waves run:
// every slip makes two cells, and each cell is one allocation.
#include <cmath>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "platform/kiln/core/Random.h"
#include "sim/Colony.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kStepsPerBuild = 20;

// `spread`: false packs every colony into the same band of the view, so the
// denser it is the more neighbours each cell has; true widens the band with
// the count (past the walls, which only turn headings), so that every colony
// has the density of the 100-cell one and the cost per cell shows how the
// step scales.
void build(Colony& colony, int count, bool waves, bool spread = false) {
    colony.clear();
    colony.camera = glm::vec2(0.0f, -150.0f);
    colony.combo = 1;
    kiln::Rand::randSeed(1234u);
    const int columns = spread ? count / 4 : static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count) * 4.0f)));
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int col = i % columns;
        const int row = i / columns;
        const float width = spread ? 12.0f * static_cast<float>(count) : 1200.0f;
        const float x = -0.5f * width + width * (static_cast<float>(col) + 0.5f) / static_cast<float>(columns);
        const float y = -300.0f * (static_cast<float>(row) + 0.5f) / static_cast<float>(rows);
        colony.addCell(glm::vec2(x, y));
        Cell* cell = colony.cells.back();
        cell->growth = kiln::Rand::randFloat(0.05f, 0.4f);
        const float angle = kiln::Rand::randFloat(-1.2f, 1.2f);
        cell->direction = glm::vec2(std::sin(angle), -std::cos(angle));
        if (waves && i % 8 == 0) {
            cell->slipTimer = 0.0f;
            cell->spreadTimer = 0.0f;
        }
        cell->updateRadii();
    }
    for (int i = 0; i < 40; ++i)
        colony.addSpike(
            glm::vec2(-620.0f + 31.0f * static_cast<float>(i), -1700.0f - 20.0f * static_cast<float>(i % 5)));
    // Room for the steady state, as a long round would have grown it.
    colony.cells.reserve(static_cast<std::size_t>(count) * 4 + 16);
    colony.departed.reserve(static_cast<std::size_t>(count) * 4 + 16);
    colony.chain.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(count) / 4 + 16);
    colony.effects.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(count) / 4 + 16);
    colony.departedSpikes.reserve(64);
}

void stepColony(benchmark::State& state, bool waves, bool spread = false) {
    const int count = static_cast<int>(state.range(0));
    Colony colony;
    colony.setup();
    // One step first, untimed, so that the step's own scratch storage has
    // grown to the colony's size as in a long round.
    build(colony, count, waves, spread);
    colony.step(kDt, false);
    build(colony, count, waves, spread);
    int sinceBuild = 0;
    long long allocations = 0;
    long long steps = 0;
    double cells = 0.0;
    for (auto _ : state) {
        if (sinceBuild == kStepsPerBuild) {
            state.PauseTiming();
            build(colony, count, waves, spread);
            sinceBuild = 0;
            state.ResumeTiming();
        }
        const long long before = bench::allocations();
        colony.step(kDt, false);
        allocations += bench::allocations() - before;
        cells += static_cast<double>(colony.cells.size());
        ++steps;
        ++sinceBuild;
    }
    state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(steps));
    state.counters["cells"] = benchmark::Counter(cells / static_cast<double>(steps));
    // Seconds of step per cell stepped: the time over the cells summed over the steps.
    state.counters["s/cell"] = benchmark::Counter(cells, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ColonyStep(benchmark::State& state) { stepColony(state, false); }
void BM_ColonyStepWithChains(benchmark::State& state) { stepColony(state, true); }
void BM_ColonyStepSameDensity(benchmark::State& state) { stepColony(state, false, true); }

BENCHMARK(BM_ColonyStep)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColonyStepSameDensity)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColonyStepWithChains)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
