// Launch: the real window of an App, its event pump and its frame loop, on SDL2.
//
// Sections:
//   [window]   opening the window and its OpenGL context, the no-display
//              error, the client size
//   [loop]     frame pacing, update/draw/flush/swap, the minimised wait
//   [events]   SDL events to hooks, resize deduplication
//   [end]      shut-down and the order things are destroyed in
//
// Quirks, with their reasons:
//   - Only the video, timer and events subsystems are started and stopped
//     here; SDL_Quit only when no other subsystem is left open: the audio
//     engine opens its own audio subsystem and may outlive the loop (it ends
//     at process exit).
//   - A minimised window has a 0 by 0 client area: no draw, no swap, and the
//     loop sleeps in SDL_WaitEventTimeout until the next frame is due instead
//     of spinning.
//   - What depends on where the window lives (its pixels, its pacing, full
//     screen, whether a quit can close it) is the host's: a desktop's window
//     system or a browser page's canvas (see WindowHost.h).
//   - The images of the resource table in place when the loop starts are
//     decoded on threads while the window opens (see gfx/ImageDecode.h).
//   - X11: SDL's automatic mouse capture grabs the pointer while a button is
//     held. After a press on an unfocused window (the window manager takes
//     it to focus the window and passes it on), dragged out and released
//     over the desktop, that grab could keep the release and every pointer
//     event after it from the window. X's own implicit grab of a press
//     already brings the motion and the release outside the window, so the
//     capture is turned off there.
//   - A key held when the window first gains focus reaches it through the
//     key repeat as a press; the translator keeps it from the App until it
//     is released (see EventTranslator.h).
//   - A release the window never saw leaves SDL believing the button held;
//     SDL would drop its next press. When focus or the pointer returns, the
//     translator checks SDL's belief against the pointer's real buttons and
//     makes sure the next press arrives (see EventTranslator.h).
//   - KILN_EXIT_AFTER_FIRST_FRAME=1 in the environment makes the loop quit
//     after its first presented frame, and KILN_FIRST_FRAME_FD=<n> has one
//     byte written to descriptor n when that frame is presented (start-up
//     benchmarks; see FirstFrameSignal.h). KILN_STARTUP_TRACE=1 prints the
//     start-up's steps (see core/StartupTrace.h).
//   - In a browser page the page drives the frames (see MainLoop.h).
//   - A failure that ends the launch (no display, no window, no OpenGL 3.3,
//     an error from a hook) writes its one console line, then tells the
//     player (core/FailureNotice.h): in a message box where one can be seen
//     (FailureBox.h). The box is shown after the line, so a log has the line
//     even while the box waits for the player.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>

#include "platform/kiln/app/App.h"
#include "platform/kiln/app/AppBackend.h"
#include "platform/kiln/app/EventTranslator.h"
#include "platform/kiln/app/FailureBox.h"
#include "platform/kiln/app/FirstFrameSignal.h"
#include "platform/kiln/app/FramePacer.h"
#include "platform/kiln/app/GlWindow.h"
#include "platform/kiln/app/LaunchNotices.h"
#include "platform/kiln/app/MainLoop.h"
#include "platform/kiln/app/SdlError.h"
#include "platform/kiln/app/WindowHost.h"
#include "platform/kiln/core/Console.h"
#include "platform/kiln/core/FailureNotice.h"
#include "platform/kiln/core/StartupTrace.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/ImageDecode.h"

namespace kiln {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;
constexpr double kSpinTime = 0.0005; // seconds of a frame wait spent spinning

bool envFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

// With no window system SDL falls back on its offscreen or dummy video
// driver, which would run the program in a window nobody can see or close.
// Those count as a display only when SDL_VIDEODRIVER asks for them. Returns
// the driver's name when it was chosen that way, else null.
const char* headlessDriverChosenAlone() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return nullptr;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && std::strstr(asked, driver)) return nullptr;
    return driver;
}

class WindowBackend final : public AppBackend, public FrameLoop {
public:
    WindowBackend(App* app, const char* name) : app_(app), name_(name ? name : "app") {}
    ~WindowBackend() override { teardown(); }

    // Settings, window, setup, the first resize, the loop, shut-down.
    int run();
    // Closes the window and destroys the App (also after an error); once.
    void teardown();

    // -- AppBackend --
    const Settings& settings() const override { return settings_; }
    glm::ivec2 windowSize() const override { return size_; }
    float contentScale() const override { return gl_.window ? host::contentScale(gl_.window) : 1.0f; }
    bool isFullScreen() const override { return host::isFullScreen(gl_.window); }
    void setFullScreen(bool fullScreen) override {
        // The resize follows through the window events of a later pump.
        std::string error;
        if (!host::setFullScreen(gl_.window, fullScreen, &error))
            console() << name_ << ": could not switch full screen: " << error << std::endl;
    }
    void quit() override {
        if (host::quitEndsLoop(gl_.window)) quit_ = true;
    }
    void appDestroyed() override { app_ = nullptr; }

    // -- FrameLoop --
    bool stopping() const override { return quit_ || !app_; }
    double secondsToNextFrame() const override { return pacer_.waitTime(now()); }
    void waitForFrame() override;
    void runFrame() override;
    int finish() override;

private:
    double now() const { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }
    glm::ivec2 clientSize() const;
    void planVsync();
    void handleEvents();
    void dispatch(const SDL_Event& event);
    void sendResizeIfChanged();

    App* app_;
    std::string name_;
    Settings settings_;
    GlWindow gl_;
    bool sdlUp_ = false;
    bool quit_ = false;
    bool minimised_ = false;
    bool exitAfterFirstFrame_ = false;
    bool presented_ = false; // a frame has been swapped
    glm::ivec2 size_{0, 0};  // the size the App was last told about
    EventTranslator translator_;
    FramePacer pacer_{60.0};
    detail::FailureBox failureBox_; // shows the failure notices while the backend lives
};

// -- [window] -------------------------------------------------------------------

int WindowBackend::run() {
    startupMark("launch");
    app_->attachBackend(this);
    app_->prepareSettings(&settings_);
    if (!(settings_.getFrameRate() > 0.0f)) settings_.setFrameRate(60.0f);
    const std::string title = settings_.getTitle().empty() ? name_ : settings_.getTitle();
    failureBox_.setTitle(title);

    if (SDL_InitSubSystem(kSubsystems) != 0) {
        console() << name_ << ": no display is available: " << detail::sdlError() << std::endl;
        tellFailure(detail::noDisplayNotice());
        return 1;
    }
    sdlUp_ = true;
    startupMark("SDL video started");
    if (const char* driver = headlessDriverChosenAlone()) {
        console() << name_ << ": no display is available: no window system answered (only SDL's " << driver
                  << " video driver started)" << std::endl;
        tellFailure(detail::noDisplayNotice());
        return 1;
    }
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#ifdef SDL_HINT_MOUSE_AUTO_CAPTURE
    if (const char* video = SDL_GetCurrentVideoDriver(); video && std::strcmp(video, "x11") == 0)
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0"); // see the quirks above
#endif

    Uint32 flags = SDL_WINDOW_SHOWN | host::windowFlags();
    if (settings_.isResizable()) flags |= SDL_WINDOW_RESIZABLE;
    if (settings_.isFullScreen()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Opening the window and its context takes a while (the driver loads);
    // meanwhile the images of the resource table are decoded on threads.
    gfx::detail::decodeAhead("IMAGE");
    app_->windowOpening();
    std::string error;
    switch (gl_.create(title.c_str(), settings_.getWidth(), settings_.getHeight(), flags, &error)) {
        case GlWindow::Failure::None:
            break;
        case GlWindow::Failure::Window:
            console() << name_ << ": no display is available: could not open a window: " << error << std::endl;
            tellFailure(detail::noWindowNotice(error));
            return 1;
        case GlWindow::Failure::Context:
            console() << name_ << ": " << GlWindow::apiName() << " is not available: " << error << std::endl;
            tellFailure(detail::noGraphicsNotice(GlWindow::apiName(), error));
            return 1;
    }
    failureBox_.setWindow(gl_.window); // hidden before a box shows
    planVsync();
    startupMark("window and OpenGL context");

    host::follow(gl_.window);
    // The window services answer from setup on; the first resize follows
    // setup whatever the size.
    size_ = clientSize();
    minimised_ = size_ == glm::ivec2(0, 0);
    app_->setup();
    startupMark("setup hook");
    if (stopping()) return finish();
    size_ = clientSize();
    minimised_ = size_ == glm::ivec2(0, 0);
    app_->resize(ResizeEvent(size_.x, size_.y));
    startupMark("first resize hook");

    exitAfterFirstFrame_ = envFlag("KILN_EXIT_AFTER_FIRST_FRAME");
    return runMainLoop(*this);
}

glm::ivec2 WindowBackend::clientSize() const {
    if (SDL_GetWindowFlags(gl_.window) & SDL_WINDOW_MINIMIZED) return {0, 0};
    return host::clientSize(gl_.window);
}

// -- [loop] ---------------------------------------------------------------------

void WindowBackend::runFrame() {
    pacer_.frameStarted(now());
    handleEvents();
    if (stopping()) return;
    gfx::resetFrameStats();
    const bool first = !presented_;
    app_->update();
    if (first) startupMark("first update hook");
    if (stopping()) return;
    if (size_.x > 0 && size_.y > 0) {
        app_->draw();
        if (stopping()) return;
        gfx::flush();
        if (first) startupMark("first draw hook submitted");
        SDL_GL_SwapWindow(gl_.window);
        if (first) {
            startupMark("first frame presented");
            signalFirstFrame();
        }
        presented_ = true;
        if (exitAfterFirstFrame_) quit_ = true;
    }
}

// The loop has ended: the window closes for the user, the shut-down hook runs.
int WindowBackend::finish() {
    SDL_HideWindow(gl_.window);
    if (app_) app_->shutdown();
    return 0;
}

void WindowBackend::planVsync() { pacer_ = host::framePacer(gl_.window, settings_.getFrameRate()); }

void WindowBackend::waitForFrame() {
    for (;;) {
        const double wait = pacer_.waitTime(now());
        if (wait <= 0.0) return;
        if (minimised_) {
            // Nothing is drawn: sleep until an event comes or the frame is due.
            const int ms = std::max(1, int(std::ceil(wait * 1000.0)));
            if (SDL_WaitEventTimeout(nullptr, ms)) handleEvents();
            if (stopping()) return;
        } else if (wait > kSpinTime) {
            // The system sleep is good to a tenth of a millisecond here; only
            // the last moment is spun, for an even frame start.
            std::this_thread::sleep_for(std::chrono::duration<double>(wait - kSpinTime));
        }
    }
}

// -- [events] -------------------------------------------------------------------

void WindowBackend::handleEvents() {
    host::follow(gl_.window);
    SDL_Event event;
    while (!stopping() && SDL_PollEvent(&event)) dispatch(event);
    // Key presses held back at the first focus that turned out to be the player's.
    while (!stopping()) {
        const TranslatedEvent t = translator_.pollKeys(SDL_GetTicks());
        if (t.kind != TranslatedEvent::Kind::KeyDown) break;
        app_->keyDown(t.key);
    }
    // A button SDL wrongly holds (its release went unseen): its next press
    // would be dropped by SDL, so the kit looks for it itself.
    if ((translator_.staleButtons() | translator_.suspectButtons()) != 0 && !stopping()) {
        int x = 0, y = 0;
        const Uint32 believed = SDL_GetMouseState(&x, &y);
        const Uint32 real = SDL_GetGlobalMouseState(nullptr, nullptr);
        const TranslatedEvent t = translator_.pollButtons(believed, real, x, y, Uint16(SDL_GetModState()));
        if (t.kind == TranslatedEvent::Kind::MouseDown) app_->mouseDown(t.mouse);
    }
}

void WindowBackend::dispatch(const SDL_Event& event) {
    using Kind = TranslatedEvent::Kind;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
        planVsync(); // another display may refresh at another rate

    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_ENTER)) {
        // Focus or the pointer is back: what SDL believes held may have been
        // released elsewhere, unseen.
        translator_.resyncButtons(SDL_GetMouseState(nullptr, nullptr), SDL_GetGlobalMouseState(nullptr, nullptr));
    }

    TranslatedEvent t = translator_.translate(event, Uint16(SDL_GetModState()));
    if (t.kind >= Kind::MouseDown && t.kind <= Kind::MouseWheel) t.mouse = host::toClientPixels(gl_.window, t.mouse);
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);

    switch (t.kind) {
        case Kind::Ignored:
            break;
        case Kind::MouseDown:
            app_->mouseDown(t.mouse);
            break;
        case Kind::MouseUp:
            if (t.pressFirst) app_->mouseDown(t.press);
            app_->mouseUp(t.mouse);
            break;
        case Kind::MouseMove:
            app_->mouseMove(t.mouse);
            break;
        case Kind::MouseDrag:
            app_->mouseDrag(t.mouse);
            break;
        case Kind::MouseWheel:
            app_->mouseWheel(t.mouse);
            break;
        case Kind::KeyDown:
            app_->keyDown(t.key);
            break;
        case Kind::KeyUp:
            if (t.pressFirst) app_->keyDown(t.keyPress);
            app_->keyUp(t.key);
            break;
        case Kind::FileDrop:
            app_->fileDrop(FileDropEvent(std::move(t.files)));
            break;
        case Kind::Quit:
            quit_ = true;
            break;
        case Kind::WindowChanged:
            sendResizeIfChanged();
            break;
    }
}

// One change of the client size sends one resize, however many window
// events (size changed, maximised, restored...) announce it.
void WindowBackend::sendResizeIfChanged() {
    const glm::ivec2 size = clientSize();
    minimised_ = size == glm::ivec2(0, 0);
    if (size == size_) return;
    size_ = size;
    app_->resize(ResizeEvent(size.x, size.y));
}

// -- [end] ----------------------------------------------------------------------
//
// Order: the window is hidden (closed for the user), the shut-down hook runs,
// the App is destroyed while its OpenGL context is still current (so the
// textures it holds are freed properly), then the context and the window go
// and the subsystems stop.
void WindowBackend::teardown() {
    if (gl_.window) SDL_HideWindow(gl_.window);
    if (app_) {
        App* app = app_;
        app_ = nullptr;
        app->attachBackend(nullptr);
        delete app;
    }
    // The drawing layer lets go of its buffers while the context is current;
    // textures that outlive it (process-wide ones) then free nothing.
    if (gl_.context) gfx::releaseContext();
    failureBox_.setWindow(nullptr);
    gl_.destroy();
    if (sdlUp_) {
        SDL_QuitSubSystem(kSubsystems);
        // The rest of SDL (hints, D-Bus) goes too unless another part of the
        // program (the audio engine) still has a subsystem open.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        sdlUp_ = false;
    }
    startupMark("window closed");
}

} // namespace

int launch(App* app, std::unique_ptr<Renderer> renderer, const char* name) {
    if (!app) return 1;
    WindowBackend backend(app, name);
    int status = 0;
    try {
        status = backend.run();
    } catch (const std::exception& error) {
        // An error from a hook (a resource that does not load) ends the
        // program: the window closes, the App is destroyed, the error is
        // told, and launch() fails as it does without a window.
        backend.teardown();
        console() << (name ? name : "app") << ": " << error.what() << std::endl;
        tellFailure(detail::hookFailedNotice(error, detail::programFile()));
        status = 1;
    } catch (...) {
        // Not an error the kit knows how to tell: it goes on to the caller.
        backend.teardown();
        throw;
    }
    renderer.reset();
    return status;
}

} // namespace kiln
