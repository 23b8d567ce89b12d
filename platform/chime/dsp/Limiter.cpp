// Limiter: the segment grid, the gain's hold, release and smoothing, and
// the delay line the look-ahead reads through.
#include "platform/chime/dsp/Limiter.h"

#include <algorithm>
#include <cmath>

namespace chime::dsp {

namespace {

// A release this close to its target has reached it (0.001 dB). The steps
// near the end of a release fall under float's resolution near 1, so
// without it the gain would stall just short of 1.
constexpr float kSnap = 1e-4f;
// How far rounding can take a limited sample over the ceiling (a few ulps);
// the last clamp cuts that, and anything more is counted as an overshoot.
constexpr float kRounding = 1e-6f;

} // namespace

Limiter::Limiter(int sampleRate) : Limiter(sampleRate, Shape{}) {}

Limiter::Limiter(int sampleRate, Shape shape)
    : ceiling_(shape.ceiling > 0.0f ? shape.ceiling : kCeiling),
      attackSegments_(std::clamp(shape.attackSegments, 1, kMaxAttackSegments)), reportGains_(shape.reportGains),
      releaseCoefficient_(1.0f - std::exp(-float(kSegmentFrames) /
                                          (std::max(shape.releaseSeconds, 1e-4f) * float(std::max(1, sampleRate))))),
      written_(std::uint64_t(lookAheadFrames())) {
    std::fill(bounds_, bounds_ + kMaxAttackSegments, 1.0f);
    std::fill(envelope_, envelope_ + kMaxAttackSegments, 1.0f);
    std::fill(ringGain_, ringGain_ + kRingFrames, 1.0f);
}

namespace {

// Copies n frames into a ring of `size` frames from frame `at`, wrapping.
void toRing(const float* from, int n, float* ring, int size, int at) {
    const int first = std::min(n, size - at);
    std::copy(from, from + first, ring + at);
    std::copy(from + first, from + n, ring);
}

void fromRing(const float* ring, int size, int at, int n, float* to) {
    const int first = std::min(n, size - at);
    std::copy(ring + at, ring + at + first, to);
    std::copy(ring, ring + (n - first), to + first);
}

} // namespace

void Limiter::process(const float* inL, const float* inR, int n, float* outL, float* outR, float* gains) {
    const auto lookAhead = std::uint64_t(lookAheadFrames());
    while (n > 0) {
        // At most kBlockFrames at a time, so the new frames never overwrite
        // ones not yet given out.
        const int block = std::min(n, kBlockFrames);
        const std::uint64_t start = written_;
        toRing(inL, block, ringL_, kRingFrames, int(start % kRingFrames));
        toRing(inR, block, ringR_, kRingFrames, int(start % kRingFrames));
        written_ += std::uint64_t(block);
        for (std::uint64_t s = start / kSegmentFrames + 1; s <= written_ / kSegmentFrames; ++s) closeSegment(s - 1);
        // The frames lookAhead back have been worked out by now.
        const int from = int((start - lookAhead) % kRingFrames);
        fromRing(ringL_, kRingFrames, from, block, outL);
        fromRing(ringR_, kRingFrames, from, block, outR);
        if (reportGains_) {
            if (gains) fromRing(ringGain_, kRingFrames, from, block, gains);
            // Those frames are out: the next ones there start at 1 again.
            for (int i = 0; i < block; ++i) ringGain_[(from + i) % kRingFrames] = 1.0f;
            if (gains) gains += block;
        }
        inL += block;
        inR += block;
        outL += block;
        outR += block;
        n -= block;
    }
}

void Limiter::closeSegment(std::uint64_t segment) {
    // The segment that just ended asks for the gain that brings its peak to
    // the ceiling; the boundary before it must meet its ask and the previous
    // segment's.
    const float peak = peakOf(int(segment * kSegmentFrames % kRingFrames));
    const float ask = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    // Idle and nothing asked: every value below would come out 1 again.
    if (idle_ && ask == 1.0f) return;
    const int a = attackSegments_;
    const float bound = std::min(lastAsk_, ask);
    lastAsk_ = ask;
    std::copy(bounds_ + 1, bounds_ + a, bounds_);
    bounds_[a - 1] = bound;

    // Held: the boundary `a` - 1 back takes the lowest bound from it to the
    // newest, so each of the `a` values averaged for a boundary is at most
    // that boundary's bound.
    const float held = *std::min_element(bounds_, bounds_ + a);
    const float previous = envelope_[a - 1];
    float e = held;
    if (held > previous) {
        e = previous + (held - previous) * releaseCoefficient_;
        if (held - e < kSnap) e = held;
    }
    std::copy(envelope_ + 1, envelope_ + a, envelope_);
    envelope_[a - 1] = e;
    float sum = 0.0f;
    for (int k = 0; k < a; ++k) sum += envelope_[k];
    const float next = sum * (1.0f / float(a));

    // That boundary ends the oldest segment not yet worked out, the one the
    // output reaches next.
    applyGain(int((segment - std::uint64_t(a)) * kSegmentFrames % kRingFrames), boundaryGain_, next);
    boundaryGain_ = next;
    idle_ = ask == 1.0f && next == 1.0f && std::all_of(bounds_, bounds_ + a, [](float b) { return b == 1.0f; }) &&
            std::all_of(envelope_, envelope_ + a, [](float v) { return v == 1.0f; });
}

float Limiter::peakOf(int first) const {
    // In kLanes running maxima, which the compiler keeps in vector registers.
    constexpr int kLanes = 8;
    static_assert(kSegmentFrames % kLanes == 0);
    const float* l = ringL_ + first;
    const float* r = ringR_ + first;
    float lanes[kLanes] = {};
    for (int i = 0; i < kSegmentFrames; i += kLanes)
        for (int k = 0; k < kLanes; ++k) {
            const float x = std::fabs(l[i + k]), y = std::fabs(r[i + k]);
            const float m = x > y ? x : y;
            lanes[k] = lanes[k] > m ? lanes[k] : m;
        }
    float peak = 0.0f;
    for (float v : lanes) peak = std::max(peak, v);
    return peak;
}

void Limiter::applyGain(int first, float from, float to) {
    // Both ends at 1: the segment and its neighbours asked for nothing, so
    // none of its samples passes the ceiling and it goes out as it came.
    if (from == 1.0f && to == 1.0f) return;
    lowestGain_ = std::min(lowestGain_, to);
    framesLimited_ += kSegmentFrames; // every frame but perhaps the first lies under 1
    const float step = (to - from) * (1.0f / float(kSegmentFrames));
    float* __restrict l = ringL_ + first;
    float* __restrict r = ringR_ + first;
    int over = 0;
    for (int i = 0; i < kSegmentFrames; ++i) {
        const float g = from + step * float(i);
        const float yl = l[i] * g, yr = r[i] * g;
        over += int(std::fabs(yl) > ceiling_ + kRounding) + int(std::fabs(yr) > ceiling_ + kRounding);
        l[i] = std::clamp(yl, -ceiling_, ceiling_);
        r[i] = std::clamp(yr, -ceiling_, ceiling_);
    }
    if (reportGains_)
        for (int i = 0; i < kSegmentFrames; ++i) ringGain_[first + i] = from + step * float(i);
    overshoots_ += std::uint64_t(over);
}

} // namespace chime::dsp
