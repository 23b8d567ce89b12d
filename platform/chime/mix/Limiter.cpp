// Limiter: the segment grid, the gain's hold, release and smoothing, and
// the delay line the look-ahead reads through.
#include "platform/chime/mix/Limiter.h"

#include <algorithm>
#include <cmath>

namespace chime::detail {

namespace {

// A release this close to its target has reached it (0.001 dB). The steps
// near the end of a release fall under float's resolution near 1, so
// without it the gain would stall just short of 1.
constexpr float kSnap = 1e-4f;
constexpr float kReleaseSeconds = 0.2f;
// How far rounding can take a limited sample over the ceiling (a few ulps);
// the last clamp cuts that, and anything more is counted as an overshoot.
constexpr float kRounding = 1e-6f;

} // namespace

Limiter::Limiter(int sampleRate)
    : releaseCoefficient_(1.0f - std::exp(-float(kSegmentFrames) / (kReleaseSeconds * float(std::max(1, sampleRate))))),
      written_(kLookAheadFrames) {
    std::fill(bounds_, bounds_ + kAttackSegments, 1.0f);
    std::fill(envelope_, envelope_ + kAttackSegments, 1.0f);
}

void Limiter::process(const float* inL, const float* inR, int n, float* outL, float* outR) {
    while (n > 0) {
        // A piece never crosses a segment's end; segments and the look-ahead
        // are whole segments, so a piece is contiguous in the ring.
        const int inSegment = int(written_ % kSegmentFrames);
        const int piece = std::min(n, kSegmentFrames - inSegment);
        const int at = int(written_ % kRingFrames);
        float peak = segmentPeak_;
        for (int i = 0; i < piece; ++i) {
            ringL_[at + i] = inL[i];
            ringR_[at + i] = inR[i];
            peak = std::max(peak, std::max(std::fabs(inL[i]), std::fabs(inR[i])));
        }
        segmentPeak_ = peak;
        written_ += std::uint64_t(piece);
        if (inSegment + piece == kSegmentFrames) closeSegment();
        // The frames kLookAheadFrames back have been worked out by now.
        const int from = int((written_ - std::uint64_t(piece) - kLookAheadFrames) % kRingFrames);
        std::copy(ringL_ + from, ringL_ + from + piece, outL);
        std::copy(ringR_ + from, ringR_ + from + piece, outR);
        inL += piece;
        inR += piece;
        outL += piece;
        outR += piece;
        n -= piece;
    }
}

void Limiter::closeSegment() {
    // The segment that just ended asks for the gain that brings its peak to
    // the ceiling; the boundary before it must meet its ask and the previous
    // segment's.
    const float ask = segmentPeak_ > kCeiling ? kCeiling / segmentPeak_ : 1.0f;
    segmentPeak_ = 0.0f;
    const float bound = std::min(lastAsk_, ask);
    lastAsk_ = ask;
    std::copy(bounds_ + 1, bounds_ + kAttackSegments, bounds_);
    bounds_[kAttackSegments - 1] = bound;

    // Held: the boundary kAttackSegments - 1 back takes the lowest bound from
    // it to the newest, so each of the kAttackSegments values averaged for a
    // boundary is at most that boundary's bound.
    const float held = *std::min_element(bounds_, bounds_ + kAttackSegments);
    const float previous = envelope_[kAttackSegments - 1];
    float e = held;
    if (held > previous) {
        e = previous + (held - previous) * releaseCoefficient_;
        if (held - e < kSnap) e = held;
    }
    std::copy(envelope_ + 1, envelope_ + kAttackSegments, envelope_);
    envelope_[kAttackSegments - 1] = e;
    float sum = 0.0f;
    for (float v : envelope_) sum += v;
    const float next = sum * (1.0f / float(kAttackSegments));

    // That boundary ends the oldest segment not yet worked out, the one the
    // output reaches next.
    applyGain(int((written_ - kLookAheadFrames) % kRingFrames), boundaryGain_, next);
    boundaryGain_ = next;
}

void Limiter::applyGain(int first, float from, float to) {
    // Both ends at 1: the segment and its neighbours asked for nothing, so
    // none of its samples passes the ceiling and it goes out as it came.
    if (from == 1.0f && to == 1.0f) return;
    const float step = (to - from) * (1.0f / float(kSegmentFrames));
    float* __restrict l = ringL_ + first;
    float* __restrict r = ringR_ + first;
    int over = 0;
    for (int i = 0; i < kSegmentFrames; ++i) {
        const float g = from + step * float(i);
        const float yl = l[i] * g, yr = r[i] * g;
        over += int(std::fabs(yl) > kCeiling + kRounding) + int(std::fabs(yr) > kCeiling + kRounding);
        l[i] = std::clamp(yl, -kCeiling, kCeiling);
        r[i] = std::clamp(yr, -kCeiling, kCeiling);
    }
    overshoots_ += std::uint64_t(over);
}

} // namespace chime::detail
