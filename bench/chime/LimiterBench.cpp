// LimiterBench: CPU time of the master limiter alone per second of 48 kHz
// stereo, on a mix under its ceiling (it only delays) and on one it keeps
// limiting, in the mixer's 256-frame chunks.
//   bench-chime-limiter
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "platform/chime/dsp/Limiter.h"

namespace {

void limitOneSecond(benchmark::State& state, double amplitude) {
    constexpr int kChunk = 256;
    std::vector<float> left(48000), right(48000), outL(kChunk), outR(kChunk);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = float(amplitude * std::sin(0.05 * double(i)) * (1.0 + 0.5 * std::sin(0.0007 * double(i))));
        right[i] = -left[i];
    }
    chime::dsp::Limiter limiter(48000);
    for (auto _ : state) {
        for (std::size_t done = 0; done < left.size(); done += kChunk) {
            const int n = int(std::min<std::size_t>(kChunk, left.size() - done));
            limiter.process(left.data() + done, right.data() + done, n, outL.data(), outR.data());
            benchmark::DoNotOptimize(outL.data());
        }
    }
}

BENCHMARK_CAPTURE(limitOneSecond, under_the_ceiling, 0.4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(limitOneSecond, limiting, 2.0)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
