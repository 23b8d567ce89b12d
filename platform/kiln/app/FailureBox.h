// FailureBox: the failure notices of kiln::tellFailure, shown to the player
// in SDL's message box while launch() runs.
//
// A box is shown only where a player can see one and no script waits on the
// program: on Windows always, on Linux when a display is there (DISPLAY or
// WAYLAND_DISPLAY), in a browser never (the page says what went wrong); and
// not at all with KILN_NO_MESSAGE_BOX=1 in the environment, nor when
// SDL_VIDEODRIVER asks for SDL's offscreen or dummy driver. Headless runs and
// the tests keep the console line alone.
//
// Quirks, with their reasons:
//   - The game's window is hidden before the box shows: a window that stopped
//     drawing would sit behind it, black or frozen.
//   - SDL's X11 box does not wrap its text, so notices are wrapped here; lines
//     that start with spaces (a path) are left whole. Windows' box wraps
//     them itself, to its own width.
//   - The box has no parent window: it is its own window on the task bar,
//     since the game's is hidden.
#pragma once
#include <cstddef>
#include <string>

#include <SDL.h>

namespace kiln::detail {

// Installs itself as the notice shower (kiln::setNoticeShower) for its life
// and puts back the one before it when it ends. One at a time.
class FailureBox {
public:
    FailureBox();
    ~FailureBox();
    FailureBox(const FailureBox&) = delete;
    FailureBox& operator=(const FailureBox&) = delete;

    // The box's title: the game's window title.
    void setTitle(const std::string& title);
    // The game's window, hidden before a box shows; null once it is gone.
    void setWindow(SDL_Window* window);
};

// Whether a box is shown: `noBox` is KILN_NO_MESSAGE_BOX, `videoDriver`
// SDL_VIDEODRIVER (either may be null), `canBeSeen` what the platform says
// (failureBoxCanBeSeen).
bool failureBoxWanted(const char* noBox, const char* videoDriver, bool canBeSeen);

// Where a player can see a message box at all, and how wide its lines may
// be before they are broken here (0: the system's box breaks them itself):
// one file a platform (FailureBoxWindows.cpp, FailureBoxPosix.cpp,
// FailureBoxWeb.cpp).
bool failureBoxCanBeSeen();
std::size_t failureBoxLineWidth();

// `text` with its lines broken at spaces to at most `width` bytes where they
// can be; lines that start with a space are kept whole.
std::string wrappedForBox(const std::string& text, std::size_t width);

} // namespace kiln::detail
