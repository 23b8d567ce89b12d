// HeadlessDriver: runs an App's hooks without a real window, for tests.
//
// The driver plays the part of launch(): it calls the hooks in the same order
// and answers the App's window services (getWindowWidth, isFullScreen,
// setFullScreen, quit...), but the test decides when frames and input happen:
//
//   MyApp app;                                   // or HeadlessDriver(std::make_unique<MyApp>())
//   kiln::HeadlessDriver driver(&app, {.gl = true});
//   driver.start();                              // prepareSettings, setup, resize(client size)
//   driver.mouseDown(640, 360, kiln::kLeftButton);
//   driver.frame();                              // update, then draw + gfx::flush
//   auto rgba = driver.readPixels();             // what that frame drew
//
// Options:
//   gl           true: a hidden window on SDL's offscreen video driver (the
//                driver is chosen by setting SDL_VIDEODRIVER=offscreen unless
//                it is already set) with an OpenGL 3.3 core context (EGL and
//                Mesa here); the App draws into an offscreen framebuffer of
//                the client size, which readPixels and pixel read. The context
//                is made once per process and shared by every driver, so
//                drivers may come and go within one test program.
//                false: no SDL, no OpenGL at all; draw still runs (the hook
//                order is the same) but gfx::flush does not, so an App whose
//                draw or setup uses kiln::gfx (textures, fonts) needs gl = true.
//   displaySize  the size full screen takes (1920 by 1080 by default).
//
// Behaviour, as in the real loop:
//   - frame() runs update, then draw and gfx::flush unless the client area is
//     0 by 0 (resizeTo(0, 0) is a minimised window). It does nothing once the
//     App has asked to quit; quitRequested() tells.
//   - mouseMove goes to mouseDrag while a button is held (mouseDown without
//     its mouseUp yet).
//   - resizeTo(w, h) sends one resize unless the size is the current one;
//     setFullScreen through the App switches between the window size and
//     displaySize with one resize, and setting the current value sends none.
//   - Events and resizes are delivered at once, between frames.
//
// Ownership: constructed with a plain pointer, the driver does not own the
// App; the App may be destroyed before or after the driver (an App destroyed
// first detaches itself). Constructed with a unique_ptr, the driver owns the
// App and destroys it, with the OpenGL context current, in its destructor.
// The destructor runs the shut-down hook once if start() ran.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>

#include "platform/kiln/app/App.h"
#include "platform/kiln/app/AppBackend.h"

namespace kiln {

struct HeadlessOptions {
    bool gl = true;
    glm::ivec2 displaySize{1920, 1080};
    // Window pixels per unit of the system's user interface, as a browser
    // page's device pixel ratio (getWindowContentScale).
    float contentScale = 1.0f;
};

class HeadlessDriver final : public AppBackend {
public:
    using Options = HeadlessOptions;

    explicit HeadlessDriver(App* app, Options options = {});
    explicit HeadlessDriver(std::unique_ptr<App> app, Options options = {});
    ~HeadlessDriver() override;
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // prepareSettings, setup (with the context current), then resize with the
    // client size. Throws std::runtime_error when gl is asked for and no
    // OpenGL 3.3 core context can be made; errors of the hooks pass through
    // (after an error from setup the shut-down hook is not run).
    void start();
    // One frame: update, then draw + gfx::flush if the client area is not 0 by 0.
    void frame();
    void frames(int count);
    // The shut-down hook (once; the destructor calls it if nobody did).
    void finish();

    // -- Input, delivered at once ------------------------------------------------
    // button: kLeftButton, kRightButton or kMiddleButton; mods: Modifier bits.
    void mouseDown(int x, int y, unsigned button = kLeftButton, unsigned mods = 0);
    void mouseUp(int x, int y, unsigned button = kLeftButton, unsigned mods = 0);
    void mouseMove(int x, int y, unsigned mods = 0); // mouseDrag while a button is held
    void mouseWheel(int x, int y, float increment, unsigned mods = 0);
    // A finger's tap, as SDL reports one: the pointer moves there, then the
    // left button goes down and up, each event marked as a touch.
    void tap(int x, int y);
    void keyDown(int code, unsigned mods = 0, bool repeat = false);
    void keyUp(int code, unsigned mods = 0);
    void keyPress(int code, unsigned mods = 0) {
        keyDown(code, mods);
        keyUp(code, mods);
    }
    void fileDrop(std::vector<std::string> files);
    // The client area changes (as a maximise, restore or minimise would do).
    void resizeTo(int width, int height);

    // -- What the App did ----------------------------------------------------------
    bool quitRequested() const { return quit_; }
    bool started() const { return started_; }
    int framesRun() const { return framesRun_; }
    glm::ivec2 size() const { return size_; }
    unsigned heldButtons() const { return held_; }
    // The client area as drawn by the last frame: width * height RGBA8 pixels,
    // rows top-down. Needs gl; empty at 0 by 0.
    std::vector<std::uint8_t> readPixels() const;
    // One pixel of readPixels, (x, y) from the top left. (kiln::writePng,
    // platform/kiln/png, saves readPixels as a file.)
    glm::u8vec4 pixel(int x, int y) const;

    // -- AppBackend (the App's window services) ----------------------------------
    const Settings& settings() const override { return settings_; }
    glm::ivec2 windowSize() const override { return size_; }
    float contentScale() const override { return options_.contentScale; }
    bool isFullScreen() const override { return fullScreen_; }
    void setFullScreen(bool fullScreen) override;
    void quit() override { quit_ = true; }
    void appDestroyed() override { app_ = nullptr; }

private:
    void sendResize(glm::ivec2 size);
    void makeCurrent() const;
    void bindTarget();
    void releaseTarget();

    App* app_ = nullptr;
    std::unique_ptr<App> owned_;
    Options options_;
    Settings settings_;
    glm::ivec2 size_{0, 0};
    glm::ivec2 windowedSize_{0, 0}; // what leaving full screen goes back to
    bool fullScreen_ = false;
    bool quit_ = false;
    bool started_ = false;
    bool finished_ = false;
    int framesRun_ = 0;
    unsigned held_ = 0;
    // The offscreen framebuffer the App draws into (gl only).
    unsigned fbo_ = 0, colour_ = 0;
    glm::ivec2 targetSize_{0, 0};
};

} // namespace kiln
