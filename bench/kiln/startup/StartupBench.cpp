// startup_bench: how long programs take from spawn to exit when they quit
// right after their first presented frame, and how much memory they peak at.
//
// Each program is fork/exec'd once an iteration with
// KILN_EXIT_AFTER_FIRST_FRAME=1 (kit applications quit after their first
// swap; bare-gl-window always does) and standard output discarded. Reported:
// wall time spawn to exit (manual time), and the child's peak resident set
// (wait4's ru_maxrss) as the counter peak_rss_MiB.
//
// The programs: the arguments left after Google Benchmark's own flags, or the
// colon-separated list in KILN_STARTUP_PROGRAMS, or by default bare-gl-window,
// kiln-window-probe and kiln-gfx-showcase from this program's directory
// (those that exist). It needs a display; run it by hand, for example:
//   tests/support/xvfb-session.sh build/bin/bench-kiln-startup --benchmark_min_time=2
//   tests/support/xvfb-session.sh build/bin/bench-kiln-startup
//       build/bin/bare-gl-window build/bin/kiln-gfx-showcase   (one line)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"

namespace {

void startup(benchmark::State& state, const std::string& program) {
    double rss = 0;
    int runs = 0;
    for (auto _ : state) {
        const bench::SpawnResult r = bench::spawnToExit(program);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        rss += r.peakRssMiB;
        ++runs;
    }
    if (runs > 0) state.counters["peak_rss_MiB"] = rss / runs;
}

std::vector<std::string> programsToRun(int argc, char** argv) {
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) programs.emplace_back(argv[i]);
    if (programs.empty()) {
        if (const char* list = std::getenv("KILN_STARTUP_PROGRAMS")) {
            std::string s = list;
            std::size_t start = 0;
            while (start <= s.size()) {
                const std::size_t end = s.find(':', start);
                const std::string item = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (!item.empty()) programs.push_back(item);
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    }
    if (programs.empty()) {
        const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        for (const char* name : {"bare-gl-window", "kiln-window-probe", "kiln-gfx-showcase"}) {
            if (std::filesystem::exists(here / name)) programs.push_back((here / name).string());
        }
    }
    return programs;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const std::string& program : programsToRun(argc, argv)) {
        const std::string name = "startup/" + std::filesystem::path(program).filename().string();
        benchmark::RegisterBenchmark(name.c_str(), startup, program)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
