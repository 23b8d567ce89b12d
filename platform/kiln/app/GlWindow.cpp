// GlWindow: window and OpenGL 3.3 core (or, in the browser, WebGL 2)
// context creation through SDL.
#include "platform/kiln/app/GlWindow.h"

#include "platform/kiln/app/SdlError.h"

#include "platform/kiln/core/StartupTrace.h"
#include "platform/kiln/gfx/GlPlatform.h"

namespace kiln {

const char* GlWindow::apiName() { return gfx::detail::glRequest().name; }

GlWindow::Failure GlWindow::create(const char* title, int width, int height, Uint32 windowFlags, std::string* error) {
    SDL_GL_ResetAttributes();
    // OpenGL 3.3 core, or GL ES 3.0 (which SDL asks the browser for as WebGL 2).
    const gfx::detail::GlRequest gl = gfx::detail::glRequest();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    if (!gl.es) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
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
    // The context asked for is a floor; make sure the driver did not hand
    // out something older.
    if (std::string shortfall = gfx::detail::glShortfall(); !shortfall.empty()) {
        *error = std::move(shortfall);
        destroy();
        return Failure::Context;
    }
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
