// MainLoop: who drives the frames of the real window, per platform.
//
// On the desktop the loop is ours: it waits for each frame's deadline and runs
// it, until the App quits (MainLoopDesktop.cpp). In the browser the page owns
// the loop: it calls back once per display frame (requestAnimationFrame), and
// a frame runs only when the pacer says it is due, so a 120 Hz display still
// sees 60 frames a second (MainLoopWeb.cpp). What a frame does is the same on
// both: the backend's runFrame().
#pragma once

namespace kiln {

class FrameLoop {
public:
    virtual ~FrameLoop() = default;
    // True once the loop is to end (the App quit or is gone).
    virtual bool stopping() const = 0;
    // Seconds until the next frame may start, 0 when it may start now.
    virtual double secondsToNextFrame() const = 0;
    // Sleeps until the next frame may start, handling events meanwhile when
    // nothing is drawn (desktop only: a browser callback must not block).
    virtual void waitForFrame() = 0;
    // One frame: events, update, draw, present.
    virtual void runFrame() = 0;
    // The loop has ended; returns launch()'s status.
    virtual int finish() = 0;
};

// Runs frames until loop.stopping() and returns loop.finish(). In the browser
// it hands the loop to the page and does not return: the program's stack
// stays as it is, and the page calls frames for as long as it is open.
int runMainLoop(FrameLoop& loop);

} // namespace kiln
