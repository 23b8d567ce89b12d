// StartupTrace: the clock, the flag and the lines of the start-up trace.
#include "platform/kiln/core/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#if defined(__linux__)
#include <unistd.h>
#endif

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

// The resident set in MiB, where the system tells it (Linux); else -1.
double residentMiB() {
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                     : -1;
#else
    return -1;
#endif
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
    std::fprintf(stderr, "kiln start-up %8.2f ms %7.1f MiB  [%s] %s\n", ms, residentMiB(), thread, what ? what : "");
}

} // namespace kiln
