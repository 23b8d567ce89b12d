// WindowHostDesktop: the window system's window, at window pixels, paced by
// the kit's vsync plan; full screen is SDL's and a quit ends the loop.
#include "platform/kiln/app/WindowHost.h"

namespace kiln::host {

// Not SDL_WINDOW_ALLOW_HIGHDPI: the drawable and the window keep the same
// pixel size, so the kit reports window pixels (the space of the mouse
// events) for the client size.
Uint32 windowFlags() { return 0; }

void follow(SDL_Window*) {}

glm::ivec2 clientSize(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}

MouseEvent toClientPixels(SDL_Window*, const MouseEvent& event) { return event; }

FramePacer framePacer(SDL_Window* window, double frameRate) {
    int refresh = 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) refresh = mode.refresh_rate;
    const SwapPlan plan =
        planSwap(frameRate, refresh, [](int interval) { return SDL_GL_SetSwapInterval(interval) == 0; });
    return FramePacer(frameRate, plan.earlySlack);
}

// Window pixels are the system's own units (the window is not high-DPI aware).
float contentScale(SDL_Window*) { return 1.0f; }

bool isFullScreen(SDL_Window* window) { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

bool setFullScreen(SDL_Window* window, bool fullScreen, std::string* error) {
    if (!window || SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    *error = SDL_GetError();
    return false;
}

bool quitEndsLoop(SDL_Window*) { return true; }

} // namespace kiln::host
