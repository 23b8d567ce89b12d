// bare-paced-window: the least a program can do to show a window at 60 fps,
// for the whole-program CPU benchmark (bench/app/cpu-usage.sh) to measure the
// game against. SDL2 opens an OpenGL 3.3 core window, 1280x720 or full screen
// on the desktop's size, and clears and presents it every frame, paced as the
// kit paces its frame loop (kiln::FramePacer with the same swap plan), until
// it is closed or killed.
//
//   bare-paced-window [--fullscreen]
#include <chrono>
#include <cstring>

#include <SDL.h>
#include <epoxy/gl.h>

#include "bench/kiln/bare/BareWindow.h"
#include "platform/kiln/app/FramePacer.h"

namespace {

double now() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// As the kit waits: sleep through most of the wait, spin the last half
// millisecond.
void waitFor(const kiln::FramePacer& pacer) {
    constexpr double kSpin = 0.0005;
    for (double wait = pacer.waitTime(now()); wait > 0.0; wait = pacer.waitTime(now())) {
        if (wait > kSpin) SDL_Delay(static_cast<Uint32>((wait - kSpin) * 1000.0));
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    bench::BareWindow bare;
    if (!bench::openBareWindow("bare-paced-window", fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0, bare)) return 1;
    SDL_Window* window = bare.window;
    int refresh = 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) refresh = mode.refresh_rate;
    const kiln::SwapPlan plan =
        kiln::planSwap(60.0, refresh, [](int interval) { return SDL_GL_SetSwapInterval(interval) == 0; });
    kiln::FramePacer pacer(60.0, plan.earlySlack);

    bool running = true;
    while (running) {
        waitFor(pacer);
        pacer.frameStarted(now());
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) running = false;
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.05f, 0.3f, 0.35f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    bench::closeBareWindow(bare);
    return 0;
}
