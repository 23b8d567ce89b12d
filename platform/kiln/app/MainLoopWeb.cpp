// MainLoopWeb: the browser calls a frame back on every display refresh; the
// frame runs only when it is due, so the game keeps its 60 frames a second
// on faster displays. The page can read how many frames ran and the time
// they took on the main thread (Module.kilnFrames, Module.kilnFrameMs).
#include "platform/kiln/app/MainLoop.h"

#include <emscripten/emscripten.h>

namespace kiln {
namespace {

// The page's view of the frames run so far. EM_ASM names its arguments $0,
// $1, which clang takes for identifiers with a dollar sign.
void publishFrameStats(double frames, double busyMs) {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
    EM_ASM(
        {
            Module['kilnFrames'] = $0;
            Module['kilnFrameMs'] = $1;
        },
        frames, busyMs);
#pragma clang diagnostic pop
}

struct FrameStats {
    double frames = 0.0;
    double busyMs = 0.0;
};

void onAnimationFrame(void* user) {
    auto* loop = static_cast<FrameLoop*>(user);
    if (loop->stopping()) {
        emscripten_cancel_main_loop();
        loop->finish();
        return;
    }
    if (loop->secondsToNextFrame() > 0.0) return;
    static FrameStats stats;
    const double start = emscripten_get_now();
    loop->runFrame();
    stats.frames += 1.0;
    stats.busyMs += emscripten_get_now() - start;
    publishFrameStats(stats.frames, stats.busyMs);
}

} // namespace

int runMainLoop(FrameLoop& loop) {
    // 0 frames a second: on requestAnimationFrame. The last argument keeps
    // this call from returning, so the loop's owner (on the stack) lives on.
    emscripten_set_main_loop_arg(&onAnimationFrame, &loop, 0, 1);
    return 0; // not reached
}

} // namespace kiln
