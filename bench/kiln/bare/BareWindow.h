// BareWindow: the window and OpenGL 3.3 core context that the bare programs
// (bare-gl-window, bare-paced-window) open, as SDL2 alone opens them: the
// least a kit application's window costs, for the benchmarks to measure the
// kit against. Header only, so that the bare programs link nothing of the
// benchmarks' support (its allocation counter would change what they cost).
#pragma once
#include <cstdio>

#include <SDL.h>

namespace bench {

// The framebuffer the game's window asks for: 8 bits a channel with alpha,
// and no depth or stencil buffer. SDL's default adds a depth buffer, and a
// software rasteriser then leaves its fast paths for plain fills and copies:
// a program measured against the game, or standing in for it, asks for this.
inline void askForTheGamesFramebuffer() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

struct BareWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// SDL's video started and a centred 1280x720 window with a double-buffered
// OpenGL 3.3 core context and the game's framebuffer shown, with `flags`
// added to the window's. On
// failure prints why, after `name`, and leaves SDL shut down.
inline bool openBareWindow(const char* name, Uint32 flags, BareWindow& out) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "%s: no display is available: %s\n", name, SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    askForTheGamesFramebuffer();
    out.window = SDL_CreateWindow(name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | flags);
    if (!out.window) {
        std::fprintf(stderr, "%s: could not open a window: %s\n", name, SDL_GetError());
        SDL_Quit();
        return false;
    }
    out.context = SDL_GL_CreateContext(out.window);
    if (!out.context) {
        std::fprintf(stderr, "%s: OpenGL 3.3 core is not available: %s\n", name, SDL_GetError());
        SDL_DestroyWindow(out.window);
        out.window = nullptr;
        SDL_Quit();
        return false;
    }
    return true;
}

inline void closeBareWindow(BareWindow& w) {
    if (w.context) SDL_GL_DeleteContext(w.context);
    if (w.window) SDL_DestroyWindow(w.window);
    w = {};
    SDL_Quit();
}

} // namespace bench
