// bare-gl-window: the least a program can do to show what a kit application
// shows at start: SDL2 opens a 1280x720 window with an OpenGL 3.3 core
// context (libepoxy loads the functions), presents one cleared frame and
// exits. The start-up benchmark measures kit applications against it. Like
// them it writes one byte to the descriptor in KILN_FIRST_FRAME_FD once its
// frame is presented.
#include <cstdlib>

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include "bench/kiln/bare/BareWindow.h"

int main() {
    bench::BareWindow bare;
    if (!bench::openBareWindow("bare-gl-window", 0, bare)) return 1;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    glViewport(0, 0, 1280, 720);
    glClearColor(0.05f, 0.3f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(bare.window);
    if (const char* fd = std::getenv("KILN_FIRST_FRAME_FD"); fd && *fd) {
        const char byte = 'F';
        if (write(std::atoi(fd), &byte, 1) < 0) {} // nobody listening
        close(std::atoi(fd));
    }
    bench::closeBareWindow(bare);
    return 0;
}
