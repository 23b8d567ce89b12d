// GlWindow: window and OpenGL 3.3 core (or, in the browser, WebGL 2)
// context creation through SDL.
#include "platform/kiln/app/GlWindow.h"

#include "platform/kiln/app/SdlError.h"

#include "platform/kiln/core/StartupTrace.h"
#include "platform/kiln/gfx/GlPlatform.h"

namespace kiln {

const char* GlWindow::apiName() {
#ifdef KILN_GL_ES
    return "WebGL 2";
#else
    return "OpenGL 3.3 core";
#endif
}

GlWindow::Failure GlWindow::create(const char* title, int width, int height, Uint32 windowFlags, std::string* error) {
    SDL_GL_ResetAttributes();
#ifdef KILN_GL_ES
    // GL ES 3.0, which SDL asks the browser for as a WebGL 2 context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // The drawing is flat and painted back to front: no depth or stencil
    // buffer, which would only cost memory and a clear every frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              windowFlags | SDL_WINDOW_OPENGL);
    if (!window) {
        *error = detail::sdlError();
        return Failure::Window;
    }
    startupMark("window");
    context = SDL_GL_CreateContext(window);
    if (!context) {
        *error = detail::sdlError();
        destroy();
        return Failure::Context;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        *error = detail::sdlError();
        destroy();
        return Failure::Context;
    }
#ifndef KILN_GL_ES
    // The context asked for is a floor; make sure the driver did not hand
    // out something older.
    if (epoxy_gl_version() < 33) {
        *error = "the driver offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                 std::to_string(epoxy_gl_version() % 10);
        destroy();
        return Failure::Context;
    }
#endif
    return Failure::None;
}

void GlWindow::destroy() {
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

} // namespace kiln
