// A look-ahead peak limiter for a whole buffer: the gain dips smoothly a few
// milliseconds before a peak so that no sample of either channel passes the
// ceiling, and recovers over a release time. Both channels take the same gain,
// so the stereo image stays. A loop is limited as a circle: a peak near its
// start is seen from its end, and the release carries over the loop point.
#pragma once
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

// Keeps every sample of `buf` within +-ceiling (linear).
void limitPeaks(Stereo& buf, double ceiling, double lookAheadSeconds = 0.004, double releaseSeconds = 0.08);

// The gain, frame by frame, that keeps a signal whose largest magnitude at
// each frame is `level` within the ceiling: what limitPeaks applies, for
// sharing one gain between buffers that are heard summed.
std::vector<double> limiterGain(const std::vector<float>& level, bool loop, double ceiling,
                                double lookAheadSeconds = 0.004, double releaseSeconds = 0.08);

} // namespace soundgen
