// LimitBuffer: a whole buffer streamed through the limiter (see LimitBuffer.h).
#include "platform/chime/dsp/LimitBuffer.h"

#include <algorithm>

namespace chime::dsp {

namespace {

// Streams [0, frames) through a fresh limiter, a loop twice over and a
// one-shot followed by silence, and hands each output frame that lines up
// with an input frame to `take(index, l, r, gain)`.
template <typename Take>
void stream(const float* left, const float* right, std::size_t frames, bool loop, int sampleRate, Limiter::Shape shape,
            Take take) {
    if (frames == 0) return;
    Limiter limiter(sampleRate, shape);
    const auto delay = std::size_t(limiter.lookAheadFrames());
    const std::size_t skip = loop ? frames + delay : delay; // output frames before the kept ones
    const std::size_t total = skip + frames;
    constexpr std::size_t kChunk = 1024;
    float inL[kChunk], inR[kChunk], outL[kChunk], outR[kChunk], gains[kChunk];
    for (std::size_t at = 0; at < total; at += kChunk) {
        const std::size_t n = std::min(kChunk, total - at);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = at + i;
            const bool inside = loop || k < frames;
            inL[i] = inside ? left[k % frames] : 0.0f;
            inR[i] = inside ? right[k % frames] : 0.0f;
        }
        limiter.process(inL, inR, int(n), outL, outR, shape.reportGains ? gains : nullptr);
        for (std::size_t i = 0; i < n; ++i)
            if (at + i >= skip) take(at + i - skip, outL[i], outR[i], shape.reportGains ? gains[i] : 1.0f);
    }
}

} // namespace

void limitBuffer(float* left, float* right, std::size_t frames, bool loop, int sampleRate, Limiter::Shape shape) {
    // The second pass of a loop and the look-ahead read frames already given
    // out: work from a copy.
    const std::vector<float> l(left, left + frames), r(right, right + frames);
    shape.reportGains = false;
    stream(l.data(), r.data(), frames, loop, sampleRate, shape, [&](std::size_t i, float yl, float yr, float) {
        left[i] = yl;
        right[i] = yr;
    });
}

std::vector<float> limiterGain(const float* level, std::size_t frames, bool loop, int sampleRate,
                               Limiter::Shape shape) {
    std::vector<float> gain(frames, 1.0f);
    shape.reportGains = true;
    stream(level, level, frames, loop, sampleRate, shape, [&](std::size_t i, float, float, float g) { gain[i] = g; });
    return gain;
}

} // namespace chime::dsp
