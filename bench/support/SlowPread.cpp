// SlowPread: a library to preload (LD_PRELOAD) into a program to make its
// storage slow: every pread waits BENCH_SLOW_PREAD_MS milliseconds (100 when
// the variable is not set) before it reads, as a network share or a failing
// disk may. bench/chime/slow-storage.sh measures what the game waits for so.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

long delayMs() {
    static const long ms = [] {
        const char* s = std::getenv("BENCH_SLOW_PREAD_MS");
        return s ? std::strtol(s, nullptr, 10) : 100L;
    }();
    return ms;
}

void waitAWhile() {
    timespec left{delayMs() / 1000, (delayMs() % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

PreadFn next(const char* name) { return reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, name)); }

} // namespace

extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
    static const PreadFn real = next("pread");
    waitAWhile();
    return real(fd, buf, n, offset);
}

extern "C" ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
    static const PreadFn real = next("pread64");
    waitAWhile();
    return real(fd, buf, n, offset);
}
