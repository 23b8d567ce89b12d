// MainLoopDesktop: the frame loop is ours, on the program's one thread.
#include "platform/kiln/app/MainLoop.h"

namespace kiln {

int runMainLoop(FrameLoop& loop) {
    while (!loop.stopping()) {
        loop.waitForFrame();
        if (loop.stopping()) break;
        loop.runFrame();
    }
    return loop.finish();
}

} // namespace kiln
