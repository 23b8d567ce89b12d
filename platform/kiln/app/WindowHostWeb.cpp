// WindowHostWeb: the page's canvas as the window, at device pixels, paced by
// the page's refresh callbacks; full screen is the browser's, and a quit only
// leaves it, as a page cannot close itself (see WebPage.h).
#include "platform/kiln/app/WindowHost.h"

#include <cmath>

#include "platform/kiln/app/WebPage.h"

namespace kiln::host {

// The page's canvas, with its drawing buffer at device pixels.
Uint32 windowFlags() { return SDL_WINDOW_ALLOW_HIGHDPI; }

void follow(SDL_Window* window) { web::fitCanvas(window); }

glm::ivec2 clientSize(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h); // device pixels
    return {w, h};
}

// SDL reports the pointer in page units; the kit in device pixels.
MouseEvent toClientPixels(SDL_Window* window, const MouseEvent& event) {
    const double r = web::pixelRatio(window);
    return MouseEvent(event.getInitiator(), event.getHeld(), int(std::lround(event.getX() * r)),
                      int(std::lround(event.getY() * r)), event.getModifiers(), event.getWheelIncrement(),
                      event.isTouch());
}

// The page calls back on every display refresh; the pacer holds faster
// displays to the frame rate.
FramePacer framePacer(SDL_Window*, double frameRate) { return FramePacer::forRefreshCallbacks(frameRate); }

float contentScale(SDL_Window* window) { return float(web::pixelRatio(window)); }

bool isFullScreen(SDL_Window*) { return web::isFullScreen(); }

// The canvas's new size arrives through fitCanvas in a later frame.
bool setFullScreen(SDL_Window*, bool fullScreen, std::string*) {
    web::setFullScreen(fullScreen);
    return true;
}

bool quitEndsLoop(SDL_Window*) {
    if (web::isFullScreen()) web::setFullScreen(false);
    return false;
}

} // namespace kiln::host
