// bare-gl-window: the least a program can do to show what a kit application
// shows at start: SDL2 opens a 1280x720 window with an OpenGL 3.3 core
// context (libepoxy loads the functions), presents one cleared frame and
// exits. The start-up benchmark measures kit applications against it. Like
// them it writes one byte to the descriptor in KILN_FIRST_FRAME_FD once its
// frame is presented.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare-gl-window: no display is available: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare-gl-window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "bare-gl-window: could not open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "bare-gl-window: OpenGL 3.3 core is not available: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    glViewport(0, 0, 1280, 720);
    glClearColor(0.05f, 0.3f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    if (const char* fd = std::getenv("KILN_FIRST_FRAME_FD"); fd && *fd) {
        const char byte = 'F';
        if (write(std::atoi(fd), &byte, 1) < 0) {} // nobody listening
        close(std::atoi(fd));
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
