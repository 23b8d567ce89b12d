// The loudness meter (see Loudness.h).
#include "tools/soundgen/Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace soundgen::loudness {

namespace {

// Measures how loud a stereo signal sounds and how high its waveform peaks. For loudness, both
// channels pass through the K-weighting filter, are squared and summed, and blockPowers averages
// the result over overlapping blocks. Momentary readings convert each block to LUFS, while the
// integrated one gates the blocks and averages what remains. True peak takes a separate path: it
// works on the unweighted samples of one channel and interpolates between them.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The K-weighting filter's two stages at 48 kHz as BS.1770 tabulates them.
constexpr Biquad kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
// The first three coefficients sum to 0, so a constant offset in the signal adds nothing to the
// loudness once the filter settles.
constexpr Biquad kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

// One step of a second-order filter. The two values in `s` carry its memory to the next sample, so
// each stage of each channel needs its own pair, and samples must come in order.
inline double run(const Biquad& f, double* s, double x) {
    const double y = f.b0 * x + s[0];
    s[0] = f.b1 * x - f.a1 * y + s[1];
    s[1] = f.b2 * x - f.a2 * y;
    return y;
}

// Squared K-weighted samples of one channel.
std::vector<double> weightedSquares(std::span<const float> x) {
    std::vector<double> out(x.size());
    KWeighting k;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double y = k.process(x[i]);
        out[i] = y * y;
    }
    return out;
}

// Four-times interpolator: a Kaiser-windowed sinc, 32 taps a phase, so
// everything up to about 20 kHz passes within a few hundredths of a dB.
constexpr int kFactor = 4;
constexpr int kTapsPerPhase = 32;

// Sums the power series of the Bessel function I0, getting each term from the last by a factor of
// (x / 2k)^2. The 39 steps are ample for the window's largest argument, 9.
double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The table is built on the first call and kept for later ones.
const std::array<std::array<double, kTapsPerPhase>, kFactor>& interpolator() {
    static const auto table = [] {
        std::array<std::array<double, kTapsPerPhase>, kFactor> t{};
        constexpr int n = kFactor * kTapsPerPhase;
        constexpr double beta = 9.0;
        const double pi = std::acos(-1.0);
        for (int p = 0; p < kFactor; ++p)
            for (int k = 0; k < kTapsPerPhase; ++k) {
                // Tap k of phase p sits at this offset, in input samples, from the output point.
                const double offset = (k - kTapsPerPhase / 2 + 1) - static_cast<double>(p) / kFactor;
                // The offset is exactly 0 at tap 15 of phase 0, where the formula would divide 0
                // by 0; the limit is 1.
                const double sinc = offset == 0 ? 1.0 : std::sin(pi * offset) / (pi * offset);
                const double pos = (offset * kFactor + n / 2.0) / n; // 0..1 across the window
                const double w = pos <= 0 || pos >= 1
                                     ? 0.0
                                     : besselI0(beta * std::sqrt(1 - (2 * pos - 1) * (2 * pos - 1))) / besselI0(beta);
                t[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = sinc * w;
            }
        // Each phase passes a steady level unchanged.
        for (auto& phase : t) {
            double sum = 0;
            for (double v : phase) sum += v;
            for (double& v : phase) v /= sum;
        }
        return t;
    }();
    return table;
}

} // namespace

double KWeighting::process(double x) { return run(kHighPass, s2, run(kShelf, s1, x)); }

std::vector<double> blockPowers(std::span<const float> left, std::span<const float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    std::vector<double> sq = weightedSquares(left.first(n));
    const std::vector<double> sr = weightedSquares(right.first(n));
    // Channel powers add and are not averaged: the same signal in both channels reads about 3 dB
    // above one channel alone.
    for (std::size_t i = 0; i < n; ++i) sq[i] += sr[i];
    // Running sums: each block is the difference of two prefix sums.
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + sq[i];
    std::vector<double> blocks;
    if (n == 0) return blocks;
    // A sound shorter than one block is averaged over its own length, so a brief effect still gets
    // a reading.
    if (n < kBlockFrames) {
        blocks.push_back(prefix[n] / static_cast<double>(n));
        return blocks;
    }
    // Only full blocks count; a remainder too short to complete another hop is left out.
    for (std::size_t at = 0; at + kBlockFrames <= n; at += kHopFrames)
        blocks.push_back((prefix[at + kBlockFrames] - prefix[at]) / static_cast<double>(kBlockFrames));
    return blocks;
}

double toLufs(double power) {
    return power > 0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

std::vector<double> momentary(std::span<const float> left, std::span<const float> right) {
    std::vector<double> m = blockPowers(left, right);
    for (double& v : m) v = toLufs(v);
    return m;
}

double momentaryMax(std::span<const float> left, std::span<const float> right) {
    const std::vector<double> m = momentary(left, right);
    return m.empty() ? -std::numeric_limits<double>::infinity() : *std::max_element(m.begin(), m.end());
}

// Averages powers, not decibels, in two passes. Blocks at -20, -20, -50 and -80 LUFS: the first
// pass drops -80 and averages about -21.8, so the second gate is -31.8, which drops -50 and gives
// -20.
double integratedFromBlocks(const std::vector<double>& powers) {
    auto gatedMean = [&](double gateLufs) {
        double sum = 0;
        std::size_t count = 0;
        for (double p : powers)
            if (toLufs(p) > gateLufs) {
                sum += p;
                ++count;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    // Without this return, the second gate would fall to minus infinity and let in the very blocks
    // the first one refused.
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    return toLufs(gatedMean(toLufs(absolute) - 10.0));
}

double integrated(std::span<const float> left, std::span<const float> right) {
    return integratedFromBlocks(blockPowers(left, right));
}

double truePeak(std::span<const float> x) {
    const auto& taps = interpolator();
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    double peak = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(x[static_cast<std::size_t>(i)])));
        // The three points between sample i and sample i + 1.
        for (int p = 1; p < kFactor; ++p) {
            double y = 0;
            for (int k = 0; k < kTapsPerPhase; ++k) {
                // Tap 15 falls on sample i, so the taps reach from i - 15 to i + 16. Positions
                // outside the span count as silence.
                const std::ptrdiff_t j = i + k - (kTapsPerPhase / 2 - 1);
                if (j >= 0 && j < n)
                    y +=
                        taps[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(j)];
            }
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

} // namespace soundgen::loudness
