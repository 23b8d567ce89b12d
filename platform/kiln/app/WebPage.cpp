// WebPage: the canvas's size and the browser's full screen, for the kit.
#include "platform/kiln/app/WebPage.h"

#include <algorithm>
#include <cmath>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace kiln::web {

void fitCanvas(SDL_Window* window) {
    double cssWidth = 0.0, cssHeight = 0.0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight)));
    const double ratio = emscripten_get_device_pixel_ratio();
    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    const int wantW = static_cast<int>(std::floor(w * ratio));
    const int wantH = static_cast<int>(std::floor(h * ratio));
    if (windowW == w && windowH == h && drawableW == wantW && drawableH == wantH) return;
    // SDL sizes the drawing buffer at the window size times the ratio it
    // last read; a zoom changes the ratio alone, so the size is set twice
    // then to make SDL read it again.
    if (windowW == w && windowH == h) SDL_SetWindowSize(window, w + 1, h);
    SDL_SetWindowSize(window, w, h);
}

double pixelRatio(SDL_Window* window) {
    int windowW = 0, windowH = 0, drawableW = 0, drawableH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    return windowW > 0 ? static_cast<double>(drawableW) / windowW : 1.0;
}

bool isFullScreen() {
    return EM_ASM_INT({ return document.fullscreenElement ? 1 : 0; }) != 0;
}

// The scripts avoid arrow functions, which the C++ formatter would break.
void setFullScreen(bool fullScreen) {
    if (fullScreen) {
        EM_ASM({
            const canvas = Module['canvas'] || document.getElementById('canvas');
            const target = canvas.parentElement || canvas;
            if (target.requestFullscreen) target.requestFullscreen().catch(function(){});
        });
    } else {
        EM_ASM({
            if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function(){});
        });
    }
}

} // namespace kiln::web
