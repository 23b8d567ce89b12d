// FailureBox, on Linux: a box is seen where a display is there, X11's or
// Wayland's; a program started over SSH or from a service has none.
#include "platform/kiln/app/FailureBox.h"

#include <cstdlib>

namespace kiln::detail {

bool failureBoxCanBeSeen() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// About what fits SDL's X11 box at its font, in bytes.
std::size_t failureBoxLineWidth() { return 72; }

} // namespace kiln::detail
