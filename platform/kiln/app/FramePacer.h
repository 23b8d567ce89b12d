// FramePacer: when the frame loop may start its next frame.
//
// The game advances a fixed step per frame, so it must never run faster than
// its frame rate, whatever the display does: vsync on a 120 or 144 Hz display
// would otherwise run it two or more times too fast. The pacer keeps a grid
// of deadlines one period apart and starts a frame no earlier than its
// deadline minus an early slack; so over any stretch of time at most
// (time + slack) / period frames start. A frame that starts more than half a
// period late (or a late limit of the caller's) moves the grid to itself:
// late frames are never caught up.
//
// The slack lets a frame start a little early when vsync already paces the
// loop at the frame rate (a 60 Hz display for 60 fps), so the timer never
// pushes a frame past its vertical blank; with no vsync, or vsync at another
// rate, the slack is 0 and the timer alone decides.
//
// The pacer is pure: the caller passes the time (seconds, any origin) and
// does the waiting; tests drive it with a simulated clock and display.
#pragma once
#include <functional>

namespace kiln {

class FramePacer {
public:
    // frameRate in frames per second (> 0); earlySlack in seconds, at most
    // one period; a frame that starts more than lateLimit seconds late (by
    // default half a period) moves the grid.
    explicit FramePacer(double frameRate, double earlySlack = 0.0, double lateLimit = -1.0);

    // For a loop the display calls back on every refresh (a browser's
    // requestAnimationFrame) that runs a frame only on a callback where
    // waitTime is 0: a quarter period early, enough for the callbacks'
    // jitter at 60 Hz and too little for a second frame within a period on a
    // faster display; up to three quarters late before the grid moves, since
    // on a 75 Hz display the callback after a deadline may come that late.
    static FramePacer forRefreshCallbacks(double frameRate) {
        return FramePacer(frameRate, 0.25 / frameRate, 0.75 / frameRate);
    }

    // Seconds to wait, from now, before the next frame may start (0: now).
    double waitTime(double now) const;
    // A frame starts now: moves the deadline to the next one.
    void frameStarted(double now);

    double period() const { return period_; }
    double earlySlack() const { return slack_; }

private:
    double period_;
    double slack_;
    double lateLimit_;
    double next_ = 0.0; // deadline of the next frame
    bool started_ = false;
};

// How the loop uses vsync for a frame rate on a display.
struct SwapPlan {
    int swapInterval = 0;    // what SDL_GL_SetSwapInterval accepted (0: none)
    double earlySlack = 0.0; // for the FramePacer
};

// Picks the swap interval for a frame rate on a display refreshing at
// refreshHz (0 when unknown) and tries it with trySwapInterval, which returns
// whether the interval was accepted (SDL_GL_SetSwapInterval(i) == 0):
//   - refresh a whole multiple k of the frame rate (60 Hz or 120 Hz for 60 fps,
//     within 2 %): interval k, and vsync paces the loop: slack half a period;
//   - otherwise interval 1 (no tearing), the timer paces: slack 0;
//   - an interval refused falls back to 1, then to 0 (timer only).
SwapPlan planSwap(double frameRate, int refreshHz, const std::function<bool(int)>& trySwapInterval);

} // namespace kiln
