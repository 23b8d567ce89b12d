// StartupTrace: timestamps of the start-up's steps, to see where the time to
// the first presented frame goes.
//
// With KILN_STARTUP_TRACE=1 in the environment every mark writes one line to
// standard error: the milliseconds since the first mark of the process, the
// resident set then (Linux; -1 elsewhere), the thread the mark came from and
// what just finished:
//   kiln start-up    83.37 ms    61.2 MiB  [main] window and OpenGL context
//   kiln start-up    16.40 ms    12.9 MiB  [4620] image decoded: 191x68, 16 bits, 10204 bytes
// Without it a mark costs one test of a flag read once. Marks may come from
// any thread; each line is written whole.
#pragma once

namespace kiln {

// True when KILN_STARTUP_TRACE=1 (read on the first call).
bool startupTraceOn();
// Writes the line for `what` when the trace is on.
void startupMark(const char* what);

} // namespace kiln
