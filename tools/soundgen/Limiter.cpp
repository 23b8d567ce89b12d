// The look-ahead peak limiter (see Limiter.h).
//
// For each sample the gain it needs (ceiling / its peak, at most 1) is
// spread by a sliding minimum over +-L samples and then averaged over +-L:
// every average around a peak only holds values at or under the peak's own
// need, so the peak gets at least its reduction, reached over L samples
// rather than at once. A one-pole release then lets the gain rise back
// slowly; it only ever lowers the gain further.
#include "tools/soundgen/Limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace soundgen {

std::vector<double> limiterGain(const std::vector<float>& level, bool loop, double ceiling, double lookAheadSeconds,
                                double releaseSeconds) {
    const auto n = static_cast<std::int64_t>(level.size());
    if (n == 0 || ceiling <= 0) return std::vector<double>(level.size(), 1.0);
    const auto lookAhead = std::max<std::int64_t>(1, std::llround(lookAheadSeconds * kRate));
    // A loop reads around its end; a one-shot sees silence (no reduction) outside.
    auto at = [&](const std::vector<double>& v, std::int64_t i) {
        if (loop) return v[static_cast<std::size_t>(((i % n) + n) % n)];
        return i < 0 || i >= n ? 1.0 : v[static_cast<std::size_t>(i)];
    };

    std::vector<double> need(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double p = std::fabs(level[k]);
        need[k] = p > ceiling ? ceiling / p : 1.0;
    }

    // Sliding minimum over [i - L, i + L].
    std::vector<double> held(static_cast<std::size_t>(n));
    std::deque<std::int64_t> window;
    for (std::int64_t k = -lookAhead; k < n + lookAhead; ++k) {
        const double v = at(need, k);
        while (!window.empty() && at(need, window.back()) >= v) window.pop_back();
        window.push_back(k);
        if (window.front() < k - 2 * lookAhead) window.pop_front();
        const std::int64_t c = k - lookAhead;
        if (c >= 0) held[static_cast<std::size_t>(c)] = at(need, window.front());
    }

    // Moving average over [i - L, i + L], from running sums.
    std::vector<double> prefix(static_cast<std::size_t>(n + 4 * lookAhead + 1), 0.0);
    for (std::int64_t k = 0; k < n + 4 * lookAhead; ++k)
        prefix[static_cast<std::size_t>(k + 1)] = prefix[static_cast<std::size_t>(k)] + at(held, k - 2 * lookAhead);
    const double width = static_cast<double>(2 * lookAhead + 1);
    std::vector<double> gain(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto hi = static_cast<std::size_t>(i + 3 * lookAhead + 1), lo = static_cast<std::size_t>(i + lookAhead);
        gain[static_cast<std::size_t>(i)] = std::min(1.0, (prefix[hi] - prefix[lo]) / width);
    }

    // Release: the gain may rise only this fast. A loop goes round twice so
    // the start already follows on from the end.
    const double rise = 1.0 - std::exp(-1.0 / (releaseSeconds * kRate));
    double g = 1.0;
    const std::int64_t passes = loop ? 2 : 1;
    for (std::int64_t pass = 0; pass < passes; ++pass)
        for (std::int64_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            g = std::min(gain[k], g + (1.0 - g) * rise);
            if (pass == passes - 1) gain[k] = g;
        }

    return gain;
}

void limitPeaks(Stereo& buf, double ceiling, double lookAheadSeconds, double releaseSeconds) {
    std::vector<float> level(buf.frames());
    for (std::size_t k = 0; k < level.size(); ++k) level[k] = std::max(std::fabs(buf.left[k]), std::fabs(buf.right[k]));
    const std::vector<double> gain = limiterGain(level, buf.loop, ceiling, lookAheadSeconds, releaseSeconds);
    for (std::size_t k = 0; k < level.size(); ++k) {
        // Float rounding could leave a hair over the ceiling: clamp that hair.
        buf.left[k] = static_cast<float>(std::clamp(buf.left[k] * gain[k], -ceiling, ceiling));
        buf.right[k] = static_cast<float>(std::clamp(buf.right[k] * gain[k], -ceiling, ceiling));
    }
}

} // namespace soundgen
