// SwapCounter: a library to preload (LD_PRELOAD) into a program that presents
// with SDL_GL_SwapWindow, so that a script outside can tell its frame rate.
// Every presented frame rewrites the file named by BENCH_SWAP_COUNT_FILE with
// the number of frames presented so far; without that variable it only
// passes the call on.
#include <cstdio>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

namespace {

using SwapFn = void (*)(SDL_Window*);

struct Counter {
    SwapFn next = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    int fd = -1;
    unsigned long long frames = 0;
    Counter() {
        if (const char* path = getenv("BENCH_SWAP_COUNT_FILE")) fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
};

Counter& counter() {
    static Counter c;
    return c;
}

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    Counter& c = counter();
    if (c.next) c.next(window);
    ++c.frames;
    if (c.fd >= 0) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%20llu\n", c.frames); // fixed width: no truncation needed
        if (n > 0) (void)pwrite(c.fd, line, static_cast<size_t>(n), 0);
    }
}
