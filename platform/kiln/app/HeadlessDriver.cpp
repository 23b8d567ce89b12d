// HeadlessDriver: the hooks of an App driven by a test, with or without OpenGL.
#include "platform/kiln/app/HeadlessDriver.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <SDL.h>

#include "platform/kiln/app/GlWindow.h"
#include "platform/kiln/core/Environment.h"
#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/Gfx.h"

namespace kiln {
namespace {

// One hidden window and context for the whole process: the gfx layer keeps
// its OpenGL objects across drivers, so they all share one context.
struct SharedContext {
    GlWindow gl;
    std::string error;
    // Set before the first attempt, so a failure is remembered: later calls get the same error
    // instead of trying again.
    bool tried = false;
};

// The size counts only on the first call in the process, which makes the window; later calls
// return the same window and context, or the stored error, whatever they pass. Each driver draws
// into a framebuffer of its own size, so the window's size does not limit it.
SharedContext& sharedContext(int width, int height) {
    static SharedContext shared;
    if (!shared.tried) {
        shared.tried = true;
        // Must come before SDL_InitSubSystem, which picks the video driver from this variable.
        setEnvironmentDefault("SDL_VIDEODRIVER", "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            shared.error = SDL_GetError();
        } else if (shared.gl.create("kiln headless", width, height, SDL_WINDOW_HIDDEN, &shared.error) !=
                   GlWindow::Failure::None) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
    }
    return shared;
}

} // namespace

HeadlessDriver::HeadlessDriver(App* app, Options options) : app_(app), options_(options) {
    if (app_) app_->attachBackend(this);
}

// The delegated constructor attaches the App through the plain pointer while the parameter still
// owns it; ownership moves to the driver only afterwards.
HeadlessDriver::HeadlessDriver(std::unique_ptr<App> app, Options options) : HeadlessDriver(app.get(), options) {
    owned_ = std::move(app);
}

// The order matters: the shut-down hook runs first, then an owned App is destroyed while the
// context is current, and the framebuffer goes last. An App that is not owned and still alive is
// detached, so it keeps no pointer to a dead driver.
HeadlessDriver::~HeadlessDriver() {
    if (started_) finish();
    if (options_.gl && started_) makeCurrent();
    owned_.reset(); // with the context current, for the textures it holds
    if (app_) app_->attachBackend(nullptr);
    releaseTarget();
}

void HeadlessDriver::start() {
    if (started_) throw std::logic_error("HeadlessDriver::start called twice");
    if (!app_) throw std::logic_error("HeadlessDriver::start without an App");
    app_->prepareSettings(&settings_);
    // Written as a negated comparison so that NaN is replaced by 60 too, along with zero and
    // negative rates.
    if (!(settings_.getFrameRate() > 0.0f)) settings_.setFrameRate(60.0f);
    if (options_.gl) {
        SharedContext& shared = sharedContext(settings_.getWidth(), settings_.getHeight());
        // Thrown before started_ is set, so the destructor runs no shut-down hook for an App that
        // was never set up.
        if (!shared.gl.context) throw std::runtime_error("HeadlessDriver: no OpenGL 3.3 core context: " + shared.error);
        makeCurrent();
    }
    fullScreen_ = settings_.isFullScreen();
    windowedSize_ = {settings_.getWidth(), settings_.getHeight()};
    size_ = fullScreen_ ? options_.displaySize : windowedSize_;
    bindTarget();
    // Set before setup, so that a full-screen switch made inside the hook already remakes the
    // target and sends its resize.
    started_ = true;
    try {
        app_->setup();
    } catch (...) {
        finished_ = true; // as in the real loop: no shut-down hook after a failed setup
        throw;
    }
    // Setup may have quit or destroyed the App, so both are checked again.
    if (app_ && !quit_) app_->resize(ResizeEvent(size_.x, size_.y));
}

void HeadlessDriver::frame() {
    if (!started_ || quit_ || !app_) return;
    if (options_.gl) gfx::resetFrameStats();
    // Counts frames whose update ran, including those at 0 by 0 that draw nothing.
    ++framesRun_;
    app_->update();
    // The update hook may have quit, destroyed the App or changed the size, so the conditions are
    // tested afresh before drawing.
    if (quit_ || !app_ || size_.x <= 0 || size_.y <= 0) return;
    if (options_.gl) {
        // Another driver sharing the context may have bound its own framebuffer since the last
        // frame.
        makeCurrent();
        bindTarget();
    }
    app_->draw();
    // A quit during draw still flushes that frame; only an App destroyed in draw skips it.
    if (options_.gl && app_) gfx::flush();
}

void HeadlessDriver::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void HeadlessDriver::finish() {
    if (finished_ || !started_) return;
    // Set before the hook runs, so a nested call or the destructor cannot run it twice.
    finished_ = true;
    if (app_) app_->shutdown();
}

// -- Input -------------------------------------------------------------------------

void HeadlessDriver::mouseDown(int x, int y, unsigned button, unsigned mods) {
    // The mask changes before the event is built, so a press reports its own button as held and a
    // release does not. It also changes after a quit, when no event is sent.
    held_ |= button;
    if (app_ && !quit_) app_->mouseDown(MouseEvent(button, held_, x, y, mods));
}

void HeadlessDriver::mouseUp(int x, int y, unsigned button, unsigned mods) {
    held_ &= ~button;
    if (app_ && !quit_) app_->mouseUp(MouseEvent(button, held_, x, y, mods));
}

void HeadlessDriver::mouseMove(int x, int y, unsigned mods) {
    if (!app_ || quit_) return;
    const MouseEvent event(0, held_, x, y, mods);
    if (held_)
        app_->mouseDrag(event);
    else
        app_->mouseMove(event);
}

void HeadlessDriver::mouseWheel(int x, int y, float increment, unsigned mods) {
    if (app_ && !quit_) app_->mouseWheel(MouseEvent(0, held_, x, y, mods, increment));
}

void HeadlessDriver::tap(int x, int y) {
    if (!app_ || quit_) return;
    const MouseEvent move(0, held_, x, y, 0, 0, true);
    if (held_)
        app_->mouseDrag(move);
    else
        app_->mouseMove(move);
    held_ |= kLeftButton;
    // Each step checks again, since the hook before it may have quit or destroyed the App.
    if (app_ && !quit_) app_->mouseDown(MouseEvent(kLeftButton, held_, x, y, 0, 0, true));
    held_ &= ~kLeftButton;
    if (app_ && !quit_) app_->mouseUp(MouseEvent(kLeftButton, held_, x, y, 0, 0, true));
}

void HeadlessDriver::keyDown(int code, unsigned mods, bool repeat) {
    // Only printable ASCII codes carry a character: 65 gives 'A', 13 gives 0. The modifiers do not
    // alter it.
    if (app_ && !quit_) app_->keyDown(KeyEvent(code, mods, repeat, (code >= 32 && code < 127) ? char32_t(code) : 0));
}

void HeadlessDriver::keyUp(int code, unsigned mods) {
    if (app_ && !quit_) app_->keyUp(KeyEvent(code, mods, false, (code >= 32 && code < 127) ? char32_t(code) : 0));
}

void HeadlessDriver::fileDrop(std::vector<std::string> files) {
    if (app_ && !quit_) app_->fileDrop(FileDropEvent(std::move(files)));
}

void HeadlessDriver::resizeTo(int width, int height) {
    // Minimised and full-screen sizes are not remembered. A 1280 by 720 window sent to 0 by 0,
    // then switched to full screen and back, returns to 1280 by 720.
    if (!fullScreen_ && width > 0 && height > 0) windowedSize_ = {width, height};
    sendResize({width, height});
}

void HeadlessDriver::setFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) return;
    fullScreen_ = fullScreen;
    sendResize(fullScreen ? options_.displaySize : windowedSize_);
}

void HeadlessDriver::sendResize(glm::ivec2 size) {
    if (size == size_) return;
    // Stored before the hook, so windowSize() already gives the new size inside resize.
    size_ = size;
    if (!started_) return;
    bindTarget();
    if (app_ && !quit_) app_->resize(ResizeEvent(size.x, size.y));
}

// -- The offscreen target --------------------------------------------------------------

void HeadlessDriver::makeCurrent() const {
    // The zero size is never used to make a window: the callers get here only after start() has
    // made the shared context.
    SharedContext& shared = sharedContext(0, 0);
    if (shared.gl.context) SDL_GL_MakeCurrent(shared.gl.window, shared.gl.context);
}

// Binds a framebuffer of the client size, remade when the size changed. Like
// the window, it has colour only: the drawing is flat.
void HeadlessDriver::bindTarget() {
    if (!options_.gl) return;
    makeCurrent();
    // At 0 by 0 the old target is released and none is made; fbo_ is then 0, which readPixels
    // takes as nothing to read.
    if (size_ != targetSize_) {
        releaseTarget();
        if (size_.x > 0 && size_.y > 0) {
            glGenRenderbuffers(1, &colour_);
            glBindRenderbuffer(GL_RENDERBUFFER, colour_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glGenFramebuffers(1, &fbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                throw std::runtime_error("HeadlessDriver: the offscreen framebuffer is incomplete");
            targetSize_ = size_;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void HeadlessDriver::releaseTarget() {
    if (!options_.gl || fbo_ == 0) return;
    makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colour_);
    fbo_ = colour_ = 0;
    targetSize_ = {0, 0};
}

std::vector<std::uint8_t> HeadlessDriver::readPixels() const {
    std::vector<std::uint8_t> rows;
    if (!options_.gl || fbo_ == 0 || size_ != targetSize_) return rows;
    makeCurrent();
    const int w = size_.x, h = size_.y;
    // Widening w first keeps the whole product in size_t instead of int.
    std::vector<std::uint8_t> bottomUp(std::size_t(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rows.resize(bottomUp.size());
    const std::size_t stride = std::size_t(w) * 4;
    // OpenGL's first row is the bottom one, so the rows are copied in reverse: with h = 3, output
    // row 0 comes from row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(bottomUp.data() + std::size_t(h - 1 - y) * stride, stride, rows.data() + std::size_t(y) * stride);
    return rows;
}

glm::u8vec4 HeadlessDriver::pixel(int x, int y) const {
    // Points outside the client area give transparent black, as does a driver without a target.
    if (!options_.gl || fbo_ == 0 || x < 0 || y < 0 || x >= size_.x || y >= size_.y) return {0, 0, 0, 0};
    makeCurrent();
    glm::u8vec4 p;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The same flip for one pixel: at a height of 720, y = 0 reads OpenGL's row 719.
    glReadPixels(x, size_.y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p[0]);
    return p;
}

} // namespace kiln
