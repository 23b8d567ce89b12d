// StartupBench: the game's whole start-up (window, OpenGL, the sound engine
// and Gemmolia.fev, the embedded images and font) until its first presented
// frame, against the bare SDL2 + OpenGL program bare-gl-window, which only
// opens a window and presents one frame.
//
// Each iteration spawns both, one after the other, with
// KILN_EXIT_AFTER_FIRST_FRAME=1 (the kit quits after the first presented
// frame) and waits for them. The iteration's time is the game's; counters:
//   bare_ms, game_ms       mean wall time from spawn to exit
//   ratio                  game_ms / bare_ms
//   bare_rss_MiB, game_rss_MiB, rss_diff_MiB   peak resident set (wait4)
// Both programs are found next to this one; the game runs in that folder,
// where Gemmolia.fev is. It needs a display:
//   cd build/bin && ../../tests/support/xvfb-session.sh ./bench-app-startup
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/support/Spawn.h"

namespace {

void Startup(benchmark::State& state) {
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path bare = here / "bare-gl-window";
    const std::filesystem::path game = here / "quembrite";
    double bareS = 0, gameS = 0, bareRss = 0, gameRss = 0;
    int runs = 0;
    for (auto _ : state) {
        const bench::SpawnResult b = bench::spawnToExit(bare, here);
        const bench::SpawnResult g = b.ok ? bench::spawnToExit(game, here) : b;
        if (!b.ok || !g.ok) {
            state.SkipWithError((b.ok ? g.error : b.error).c_str());
            return;
        }
        state.SetIterationTime(g.seconds);
        bareS += b.seconds;
        gameS += g.seconds;
        bareRss += b.peakRssMiB;
        gameRss += g.peakRssMiB;
        ++runs;
    }
    if (runs == 0) return;
    state.counters["bare_ms"] = 1000.0 * bareS / runs;
    state.counters["game_ms"] = 1000.0 * gameS / runs;
    state.counters["ratio"] = gameS / bareS;
    state.counters["bare_rss_MiB"] = bareRss / runs;
    state.counters["game_rss_MiB"] = gameRss / runs;
    state.counters["rss_diff_MiB"] = (gameRss - bareRss) / runs;
}
BENCHMARK(Startup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
