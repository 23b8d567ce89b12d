// FirstFrameSignalPosix: one byte to the descriptor KILN_FIRST_FRAME_FD names.
#include "platform/kiln/app/FirstFrameSignal.h"

#include <cstdlib>

#include <unistd.h>

namespace kiln {

void signalFirstFrame() {
    const char* v = std::getenv("KILN_FIRST_FRAME_FD");
    if (!v || *v == '\0') return;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535) return;
    const char byte = 'F';
    if (write(static_cast<int>(fd), &byte, 1) < 0) {} // nobody listening: nothing to do
    close(static_cast<int>(fd));
}

} // namespace kiln
