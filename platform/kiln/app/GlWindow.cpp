// GlWindow: window and OpenGL 3.3 core context creation through SDL.
#include "platform/kiln/app/GlWindow.h"

#include <epoxy/gl.h>

namespace kiln {

GlWindow::Failure GlWindow::create(const char* title, int width, int height, Uint32 windowFlags, std::string* error) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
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
        *error = SDL_GetError();
        return Failure::Window;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        *error = SDL_GetError();
        destroy();
        return Failure::Context;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        *error = SDL_GetError();
        destroy();
        return Failure::Context;
    }
    // The context asked for is a floor; make sure the driver did not hand
    // out something older.
    if (epoxy_gl_version() < 33) {
        *error = "the driver offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                 std::to_string(epoxy_gl_version() % 10);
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
