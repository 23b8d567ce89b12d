// LimitBuffer: the look-ahead limiter (Limiter.h) over a whole buffer held
// in memory, for making sounds offline rather than playing them. The output
// lines up with the input (the look-ahead's delay taken out). A one-shot
// sees silence after its end; a loop is limited as a circle: it is run
// through twice and the second pass kept, so a peak near its start is
// prepared for at its end and the release carries over the loop point.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/chime/dsp/Limiter.h"

namespace chime::dsp {

// Keeps every sample of both channels within the shape's ceiling, in place.
void limitBuffer(float* left, float* right, std::size_t frames, bool loop, int sampleRate, Limiter::Shape shape);

// The gain, frame by frame, that keeps a signal whose largest magnitude at
// each frame is `level` within the ceiling: what limitBuffer applies, for
// sharing one gain between buffers that are heard summed.
std::vector<float> limiterGain(const float* level, std::size_t frames, bool loop, int sampleRate, Limiter::Shape shape);

} // namespace chime::dsp
