// StartupTrace: the clock, the flag and the lines of the start-up trace.
#include "platform/kiln/core/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/kiln/core/ProcessMemory.h"

namespace kiln {
namespace {

using Clock = std::chrono::steady_clock;

struct Trace {
    bool on = false;
    Clock::time_point start = Clock::now();
    std::thread::id mainThread = std::this_thread::get_id(); // the thread of the first mark
};

const Trace& trace() {
    static const Trace t = [] {
        Trace made;
        const char* v = std::getenv("KILN_STARTUP_TRACE");
        made.on = v && std::strcmp(v, "1") == 0;
        return made;
    }();
    return t;
}

} // namespace

bool startupTraceOn() { return trace().on; }

void startupMark(const char* what) {
    const Trace& t = trace();
    if (!t.on) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t.start).count();
    char thread[16] = "main";
    if (std::this_thread::get_id() != t.mainThread)
        std::snprintf(thread, sizeof thread, "%04zx",
                      std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xffff);
    // One call a line, so lines from several threads do not interleave.
    std::fprintf(stderr, "kiln start-up %8.2f ms %7.1f MiB  [%s] %s\n", ms, detail::residentMiB(), thread,
                 what ? what : "");
}

} // namespace kiln
