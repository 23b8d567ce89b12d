// FirstFrameSignal: tells a waiting process that the first frame is on the
// screen, for the start-up benchmarks.
//
// With KILN_FIRST_FRAME_FD=<n> in the environment, one byte is written to
// descriptor n and the descriptor is closed (FirstFrameSignalPosix.cpp). On
// Windows and in a browser page there is nobody to tell, and nothing is done
// (FirstFrameSignalNone.cpp).
#pragma once

namespace kiln {

// The first frame has been presented; called once.
void signalFirstFrame();

} // namespace kiln
