// WebPage: the window services of the kit in a browser page, where the
// "window" is the page's canvas.
//
//   - The canvas's size is set by the page's style sheet; the kit follows it
//     (fitCanvas, once per frame), with the drawable at device pixels so the
//     drawing is sharp on high-DPI screens. Sizes and pointer positions are
//     reported in those device pixels.
//   - Full screen is the browser's: the canvas's parent element fills the
//     screen. Browsers allow it shortly after a click or key press, which is
//     when the game asks for it.
//   - A page cannot close itself: a quit only leaves full screen.
#pragma once
#include <SDL.h>

namespace kiln::web {

// Matches the SDL window (and so the canvas's drawing buffer) to the size
// the page gives the canvas; SDL then sends the window's size change.
void fitCanvas(SDL_Window* window);
// Device pixels per window unit of SDL's events (the device pixel ratio).
double pixelRatio(SDL_Window* window);
bool isFullScreen();
void setFullScreen(bool fullScreen);

} // namespace kiln::web
