// App: the kit's application base class.
//
// Derive from App, override the hooks you need and hand an instance to
// launch(). The kit calls the hooks on one thread, in this order:
//   prepareSettings   once, before the window exists
//   windowOpening     once, with SDL's video subsystem up, just before the
//                     window and its context are made (which takes a while:
//                     the OpenGL driver loads); work the App starts here on a
//                     thread of its own overlaps it (the headless driver
//                     does not call it)
//   setup             once, when the window and its OpenGL context exist
//   resize            right after setup, then on every change of the client
//                     size (maximise, restore, minimise to 0 by 0, full screen)
//   mouseDown/Up/Move/Drag/Wheel, keyDown/Up, fileDrop
//                     between frames, as events arrive
//   update, draw      every frame, at most frame-rate times a second
//   shutdown          once, after the loop ends and the window has closed
//   destructor        by whoever owns the App: launch() destroys it after
//                     shutdown, with the window closed but its OpenGL context
//                     still current, so textures the App holds are freed
//                     properly; the context goes after the App
// Motion with a button held goes to mouseDrag, not mouseMove. Events are
// handled between frames, never during update or draw.
//
// Window services (frame rate, size, full screen, quit, console) work from
// setup on. Sizes are in window pixels, the space of the mouse events; the
// window is not made high-DPI aware, so its OpenGL drawable has the same
// size. A headless driver (HeadlessDriver.h) runs the same hooks without a
// window, for tests.
#pragma once
#include <memory>
#include <ostream>
#include <string>

#include <glm/vec2.hpp>

#include "platform/kiln/app/Events.h"

namespace kiln {

class AppBackend; // the window, events and frame loop behind an App

class Settings {
public:
    void setWindowSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void setFrameRate(float fps) { frameRate_ = fps; }
    void setTitle(const std::string& title) { title_ = title; }
    void setResizable(bool resizable) { resizable_ = resizable; }
    void setFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    float getFrameRate() const { return frameRate_; }
    const std::string& getTitle() const { return title_; }
    bool isResizable() const { return resizable_; }
    bool isFullScreen() const { return fullScreen_; }

private:
    int width_ = 640, height_ = 480;
    float frameRate_ = 60.0f;
    std::string title_;
    bool resizable_ = true;
    bool fullScreen_ = false;
};

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // -- Hooks (empty defaults) ----------------------------------------------
    virtual void prepareSettings(Settings* settings) { (void)settings; }
    virtual void windowOpening() {}
    virtual void setup() {}
    virtual void shutdown() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void mouseDown(MouseEvent event) { (void)event; }
    virtual void mouseUp(MouseEvent event) { (void)event; }
    virtual void mouseMove(MouseEvent event) { (void)event; }
    virtual void mouseDrag(MouseEvent event) { (void)event; }
    virtual void mouseWheel(MouseEvent event) { (void)event; }
    virtual void keyDown(KeyEvent event) { (void)event; }
    virtual void keyUp(KeyEvent event) { (void)event; }
    virtual void resize(ResizeEvent event) { (void)event; }
    virtual void fileDrop(FileDropEvent event) { (void)event; }

    // -- Window services -----------------------------------------------------
    float getFrameRate() const; // the setting, not a measured rate
    int getWindowWidth() const; // client pixels; 0 while minimised
    int getWindowHeight() const;
    glm::ivec2 getWindowSize() const { return {getWindowWidth(), getWindowHeight()}; }
    // Window pixels per unit of the system's user interface: 1 on the
    // desktop; in a browser page, device pixels per CSS pixel.
    float getWindowContentScale() const;
    bool isFullScreen() const;
    // Switches between window and full screen; the current value does nothing
    // and sends no resize. A switch sends a resize with the new client size.
    void setFullScreen(bool fullScreen);
    // The loop ends after the current hook.
    void quit();
    std::ostream& console();

    // -- For the backends ------------------------------------------------------
    void attachBackend(AppBackend* backend) { backend_ = backend; }
    AppBackend* backend() const { return backend_; }

private:
    AppBackend* backend_ = nullptr;
};

// The kit's OpenGL renderer: a 3.3 core context with the batch of Gfx.h.
class Renderer {
public:
    virtual ~Renderer() = default;
};
class RendererGl : public Renderer {};

// Runs the application in a real window until it quits. Takes ownership of
// both objects and destroys the App after the loop and shut-down. Returns 0
// when the loop ended normally.
//   - Starts SDL's video, timer and events subsystems (not audio) and stops
//     them again on return; SDL_Quit only if no other subsystem is open, so
//     an audio subsystem opened by the audio engine stays open.
//   - The window is an OpenGL 3.3 core context, double buffered, with the
//     settings' client size and title; not resizable unless asked for.
//   - At most getFrameRate() frames a second on every display: vsync where
//     the display refreshes at a multiple of the rate, and a deadline timer
//     always; late frames are not caught up. While minimised the loop keeps
//     calling update at the frame rate but sleeps in between.
//   - With no display, or no OpenGL 3.3 core, it writes one line
//     "<name>: no display is available: ..." or "<name>: OpenGL 3.3 core is
//     not available: ..." to standard error and returns 1. SDL's offscreen
//     and dummy video drivers count as a display only when SDL_VIDEODRIVER
//     names them (SDL falls back on them when no window system answers).
//   - A std::exception from a hook (a resource that does not load: see
//     core/Resources.h) closes the window and destroys the App; launch()
//     writes "<name>: <what the exception says>" to standard error and
//     returns 1. Any other exception leaves launch() to the caller.
//   - Each of these failures is also told to the player (core/FailureNotice.h)
//     in SDL's message box, where one can be seen (app/FailureBox.h): the
//     line and the status stay the same with the box and without it.
//   - KILN_EXIT_AFTER_FIRST_FRAME=1 in the environment quits after the first
//     presented frame (start-up benchmarks).
int launch(App* app, std::unique_ptr<Renderer> renderer, const char* name);

} // namespace kiln
