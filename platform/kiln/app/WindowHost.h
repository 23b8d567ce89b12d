// WindowHost: what the real window of launch() depends on where it runs.
//
// On the desktop the window is the window system's: its size is in window
// pixels, the kit's vsync plan paces the loop, full screen is SDL's and a quit
// ends the loop (WindowHostDesktop.cpp). In a browser page the "window" is
// the page's canvas: it follows the size the page gives it, at device pixels,
// the page's refresh callbacks pace the loop, full screen is the browser's
// and a page cannot close itself, so a quit only leaves full screen
// (WindowHostWeb.cpp, on WebPage.h). Launch.cpp is the same on both.
#pragma once
#include <string>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "platform/kiln/app/Events.h"
#include "platform/kiln/app/FramePacer.h"

namespace kiln::host {

// SDL window flags the host adds to the kit's own.
Uint32 windowFlags();

// Brings the window in line with what the host gives it; called once the
// window is open and before each pump of events. Any change of size arrives
// as SDL's window events.
void follow(SDL_Window* window);

// The client area in the kit's pixels (the window is not minimised).
glm::ivec2 clientSize(SDL_Window* window);

// A mouse event as SDL reported it, in the kit's pixels.
MouseEvent toClientPixels(SDL_Window* window, const MouseEvent& event);

// How the loop is paced for this window at frameRate frames a second; may
// set the swap interval of the window's current context.
FramePacer framePacer(SDL_Window* window, double frameRate);

// The kit's pixels per unit of the system's user interface (a CSS pixel in a
// page, where the kit counts device pixels).
float contentScale(SDL_Window* window);

bool isFullScreen(SDL_Window* window);
// Switches full screen; false with *error when the host refused. The new size
// follows through the window events of a later pump.
bool setFullScreen(SDL_Window* window, bool fullScreen, std::string* error);

// The App asked to quit: true when the loop is to end; false where the host
// keeps the window open (it may leave full screen instead).
bool quitEndsLoop(SDL_Window* window);

} // namespace kiln::host
