// StartupTrace: timestamps of the start-up's steps, to see where the time to
// the first presented frame goes.
//
// With KILN_STARTUP_TRACE=1 in the environment every mark writes one line to
// standard error, the milliseconds since the first mark of the process, the
// thread it came from and what just finished:
//   kiln start-up   41.87 ms  [main] window and OpenGL context
//   kiln start-up   52.10 ms  [2f0a] image decoded (IMAGE, 86211 bytes)
// Without it a mark costs one test of a flag read once. Marks may come from
// any thread; each line is written whole.
#pragma once

namespace kiln {

// True when KILN_STARTUP_TRACE=1 (read on the first call).
bool startupTraceOn();
// Writes the line for `what` when the trace is on.
void startupMark(const char* what);

} // namespace kiln
