// GlWindow: an SDL window with an OpenGL 3.3 core context, loaded by libepoxy
// (in the browser: a GL ES 3.0 context, which is WebGL 2).
//
// Shared by the real window of launch() and the hidden window of the headless
// driver. The context is double buffered with 8-bit RGBA and no depth or
// stencil buffer, and is current after a successful create.
#pragma once
#include <string>

#include <SDL.h>

namespace kiln {

struct GlWindow {
    // What the context is, for messages: "OpenGL 3.3 core" or "WebGL 2".
    static const char* apiName();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    enum class Failure { None, Window, Context };
    // Opens the window (SDL's video subsystem must be up). On failure nothing
    // is left open, the result says what failed and *error says why.
    Failure create(const char* title, int width, int height, Uint32 windowFlags, std::string* error);
    void destroy();
};

} // namespace kiln
