// StartupBench: the game's whole start-up (window, OpenGL, the sound engine
// and Gemmolia.fev, the embedded images and font) until its first presented
// frame, against the bare SDL2 + OpenGL program bare-gl-window, which only
// opens a window and presents one frame.
//
// Each iteration spawns both, one after the other, with
// KILN_EXIT_AFTER_FIRST_FRAME=1 (the kit quits after the first presented
// frame) and waits for them; each tells the moment its first frame is
// presented through a pipe (KILN_FIRST_FRAME_FD). Two runs: Startup/warm with
// Mesa's shader cache as it is (one unmeasured launch fills it first), and
// Startup/cold with MESA_SHADER_CACHE_DISABLE=true, as on a first launch.
// The iteration's time is the game's time to its first frame; counters, each
// a median over the iterations:
//   bare_frame_ms, game_frame_ms   spawn to the first presented frame
//   frame_ratio                    game_frame_ms / bare_frame_ms
//   bare_exit_ms, game_exit_ms     spawn to exit (quitting included)
//   bare_rss_MiB, game_rss_MiB, rss_diff_MiB   peak resident set (wait4)
// Both programs are found next to this one; the game runs in that folder,
// where Gemmolia.fev is. It needs a display:
//   cd build/bin && ../../tests/support/xvfb-session.sh ./bench-app-startup
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/Spawn.h"

namespace {

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Startup(benchmark::State& state, bool cold) {
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path bare = here / "bare-gl-window";
    const std::filesystem::path game = here / "quembrite";
    // The children inherit the environment.
    if (cold) {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    } else {
        unsetenv("MESA_SHADER_CACHE_DISABLE");
        (void)bench::spawnToExit(game, here); // the cache holds the game's shaders from here on
    }
    std::vector<double> bareFrame, gameFrame, bareExit, gameExit, bareRss, gameRss, diffRss;
    for (auto _ : state) {
        const bench::SpawnResult b = bench::spawnToExit(bare, here);
        const bench::SpawnResult g = b.ok ? bench::spawnToExit(game, here) : b;
        if (!b.ok || !g.ok) {
            state.SkipWithError((b.ok ? g.error : b.error).c_str());
            break;
        }
        if (b.frameSeconds <= 0 || g.frameSeconds <= 0) {
            state.SkipWithError("a program did not tell its first frame (KILN_FIRST_FRAME_FD)");
            break;
        }
        state.SetIterationTime(g.frameSeconds);
        bareFrame.push_back(1000.0 * b.frameSeconds);
        gameFrame.push_back(1000.0 * g.frameSeconds);
        bareExit.push_back(1000.0 * b.seconds);
        gameExit.push_back(1000.0 * g.seconds);
        bareRss.push_back(b.peakRssMiB);
        gameRss.push_back(g.peakRssMiB);
        diffRss.push_back(g.peakRssMiB - b.peakRssMiB);
    }
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    if (gameFrame.empty()) return;
    state.counters["bare_frame_ms"] = median(bareFrame);
    state.counters["game_frame_ms"] = median(gameFrame);
    state.counters["frame_ratio"] = median(gameFrame) / median(bareFrame);
    state.counters["bare_exit_ms"] = median(bareExit);
    state.counters["game_exit_ms"] = median(gameExit);
    state.counters["bare_rss_MiB"] = median(bareRss);
    state.counters["game_rss_MiB"] = median(gameRss);
    state.counters["rss_diff_MiB"] = median(diffRss);
}
BENCHMARK_CAPTURE(Startup, warm, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(Startup, cold, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
