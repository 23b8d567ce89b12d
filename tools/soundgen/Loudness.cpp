// The loudness meter (see Loudness.h) on libebur128.
#include "tools/soundgen/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace soundgen::loudness {

namespace {

// ebur128_destroy wants the address of the pointer and sets it to null, so it is given the
// by-value parameter st, not the unique_ptr's own member.
struct Release {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using Meter = std::unique_ptr<ebur128_state, Release>;

// The mode decides which readings the meter can give later, so each function below makes a new one
// with the mode its reading needs. A failed init becomes an exception, so callers never hold a
// null meter.
Meter meter(unsigned channels, int mode) {
    Meter m(ebur128_init(channels, kRate, mode));
    if (!m) throw std::runtime_error("libebur128 could not make a meter");
    return m;
}

// Feeds frames [from, to) of a stereo signal, interleaved a block at a time.
void feed(ebur128_state* st, std::span<const float> left, std::span<const float> right, std::size_t from,
          std::size_t to) {
    // The meter keeps its state between calls, so the blocks count as one unbroken signal: 19200
    // frames go in as four blocks of 4096 and one of 2816.
    float frames[2 * 4096];
    while (from < to) {
        const std::size_t n = std::min<std::size_t>(4096, to - from);
        for (std::size_t i = 0; i < n; ++i) {
            frames[2 * i] = left[from + i];
            frames[2 * i + 1] = right[from + i];
        }
        ebur128_add_frames_float(st, frames, n);
        from += n;
    }
}

// A reading, or NaN when the meter refused to give one.
template <typename Read>
double reading(Read read) {
    double v = 0;
    return read(&v) == EBUR128_SUCCESS ? v : std::nan("");
}

} // namespace

double toLufs(double power) {
    // Zero power is caught before the logarithm; toPower turns the resulting -inf back into 0.
    return power > 0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

double toPower(double lufs) { return std::pow(10.0, (lufs + 0.691) / 10.0); }

std::vector<double> momentary(std::span<const float> left, std::span<const float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    std::vector<double> out;
    if (n == 0) return out;
    const Meter m = meter(2, EBUR128_MODE_M);
    if (n < kBlockFrames) {
        // One block over what there is: a window of the signal's length in
        // whole milliseconds, the silence that rounds it up put before it.
        constexpr std::size_t kMs = kRate / 1000;
        // Rounded up: 4810 frames make 101 ms, or 4848 frames, so 38 of silence go in first. As n
        // is under kBlockFrames, ms never passes the 400 that this mode keeps.
        const std::size_t ms = (n + kMs - 1) / kMs;
        const std::vector<float> pad(ms * kMs - n, 0.0f);
        feed(m.get(), pad, pad, 0, pad.size());
        feed(m.get(), left, right, 0, n);
        out.push_back(
            reading([&](double* v) { return ebur128_loudness_window(m.get(), static_cast<unsigned long>(ms), v); }));
        return out;
    }
    // The first reading needs a full window; after that each hop moves it on by 100 ms. `at`
    // counts the frames fed so far: 28800 frames give readings at 19200, 24000 and 28800. A tail
    // shorter than a hop is not read.
    feed(m.get(), left, right, 0, kBlockFrames);
    for (std::size_t at = kBlockFrames;; at += kHopFrames) {
        out.push_back(reading([&](double* v) { return ebur128_loudness_momentary(m.get(), v); }));
        if (at + kHopFrames > n) break;
        feed(m.get(), left, right, at, at + kHopFrames);
    }
    return out;
}

// An empty signal gives -inf, which setLoudness tests for before it works out a gain.
double momentaryMax(std::span<const float> left, std::span<const float> right) {
    const std::vector<double> m = momentary(left, right);
    return m.empty() ? -std::numeric_limits<double>::infinity() : *std::max_element(m.begin(), m.end());
}

double integrated(std::span<const float> left, std::span<const float> right) {
    // Shorter than one gating block: its one block, gated at -70 LUFS.
    if (std::min(left.size(), right.size()) < kBlockFrames) {
        // The relative gate can be left out here: a lone block is never 10 LU under its own mean.
        const double one = momentaryMax(left, right);
        return one > -70.0 ? one : -std::numeric_limits<double>::infinity();
    }
    const Meter m = meter(2, EBUR128_MODE_I);
    feed(m.get(), left, right, 0, std::min(left.size(), right.size()));
    return reading([&](double* v) { return ebur128_loudness_global(m.get(), v); });
}

double range(std::span<const float> left, std::span<const float> right) {
    // The range is a statistic over the whole signal, so it is read once, after everything is fed.
    const Meter m = meter(2, EBUR128_MODE_LRA);
    feed(m.get(), left, right, 0, std::min(left.size(), right.size()));
    return reading([&](double* v) { return ebur128_loudness_range(m.get(), v); });
}

double truePeak(std::span<const float> x) {
    const Meter m = meter(1, EBUR128_MODE_TRUE_PEAK);
    // One channel needs no interleaving, so the samples go in directly, and the peak is read from
    // channel 0.
    ebur128_add_frames_float(m.get(), x.data(), x.size());
    return reading([&](double* v) { return ebur128_true_peak(m.get(), 0, v); });
}

} // namespace soundgen::loudness
