// DecodeBench: the CPU the music's decoding takes while it plays: every Ogg
// Vorbis layer of the game's sound project decoded as the streamer's filler
// decodes it, span after span, all of them at once (every layer is decoded
// whatever the parameters, heard or not). One iteration decodes one second of
// each, so its CPU time is the milliseconds of one core per second of music
// (a tenth of it, the percentage of one core).
//   bench-chime-decode [--benchmark_...]   (run from build/bin/: ./Gemmolia.fev)
// The web build's figure of the same (bench/chime/DecodeFigure.cpp) runs in Node.
#include <benchmark/benchmark.h>

#include "bench/chime/DecodeStems.h"

namespace {

void BM_DecodeEveryMusicLayer(benchmark::State& state) {
    auto stems = decodebench::openStems("Gemmolia.fev");
    if (stems.empty()) {
        state.SkipWithError("no Ogg Vorbis layers in ./Gemmolia.fev");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(decodebench::decode(stems, 1.0));
    state.counters["layers"] = double(stems.size());
}
BENCHMARK(BM_DecodeEveryMusicLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
