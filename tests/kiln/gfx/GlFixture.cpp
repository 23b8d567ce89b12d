// GlFixture: the headless OpenGL context and the read-back framebuffer.
#include "tests/kiln/gfx/GlFixture.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Gfx.h"

namespace kiln::test {
namespace {

// Makes one hidden OpenGL context for the process on the first call of ensureGlContext() and keeps
// the outcome in a single static record, which later calls and contextError() read. A Canvas needs
// that context current: it binds its own framebuffer, gfx drawing lands there, read() copies the
// bytes out, and the measuring methods look only at that copy. The order is therefore context,
// Canvas, draw, read(), measure; what is drawn after a read() stays unseen until the next one.
struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::string error;
    bool tried = false;

    // Left alive to the end of the process: tearing SDL down unloads the GL
    // driver, and the leak checker then cannot name the driver's own
    // allocations to suppress them.
};

Context& context() {
    static Context c;
    return c;
}

} // namespace

bool ensureGlContext() {
    Context& c = context();
    if (c.gl) return true;
    // A null gl with tried set means an earlier attempt failed. It is not repeated, so the first
    // error text stays for every later caller.
    if (c.tried) return false;
    c.tried = true;
    // The tests never show a window: SDL's offscreen driver gives an EGL
    // context on Mesa's software rasteriser.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        c.error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    // SDL wants the GL attributes before the window is created; set later, they would not shape
    // it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    c.window = SDL_CreateWindow("kiln-gfx-test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!c.window) {
        c.error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    c.gl = SDL_GL_CreateContext(c.window);
    if (!c.gl) {
        c.error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return false;
    }
    return true;
}

const std::string& contextError() { return context().error; }

void GlTest::SetUp() {
    // Without a context a drawing test has nothing to say, and is skipped;
    // the test command says a context is there to be had (QB_REQUIRE_GL), so
    // there a missing one fails every drawing test instead of letting them all
    // pass unseen.
    if (!ensureGlContext()) {
        if (std::getenv("QB_REQUIRE_GL")) FAIL() << "no OpenGL context: " << contextError();
        GTEST_SKIP() << "no OpenGL context: " << contextError();
    }
    SetUpDrawing();
}

void GlTest::TearDown() { kiln::setResourceTable({}); }

Canvas::Canvas(int width, int height, Format format) : width_(width), height_(height) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (format == Format::Float32) {
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    } else {
        // Laid out as the window's framebuffer is (blue, green, red, alpha),
        // so that the rasteriser takes the paths, and rounds the way, it
        // takes there.
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    }
    gfx::setViewport(0, 0, width, height);
    gfx::setMatricesWindow(width, height);
    gfx::enableAlphaBlending();
    gfx::clear({0, 0, 0, 0});
    gfx::color(1, 1, 1, 1);
    gfx::resetFrameStats();
}

Canvas::~Canvas() {
    gfx::flush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (texture_) glDeleteTextures(1, &texture_);
    glDeleteFramebuffers(1, &fbo_);
}

void Canvas::read() {
    gfx::flush();
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL reads bottom row first; the tests think in screen rows.
    pixels_.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        // With a height of 64, screen row 0 is copied from raw row 63.
        std::copy_n(&raw[(height_ - 1 - y) * row], row, &pixels_[y * row]);
    }
}

Pixel Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Canvas::Box Canvas::inkBox(int threshold) const { return inkBox(0, 0, width_, height_, threshold); }

Canvas::Box Canvas::inkBox(int x0, int y0, int x1, int y1, int threshold) const {
    // Starts inside out, so the first inked pixel sets all four sides. x1 and y1 are exclusive,
    // right and bottom inclusive: a lone pixel at (20, 20) gives 20 on every side.
    Box b{x1, y1, x0 - 1, y0 - 1};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (at(x, y).a > threshold) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    }
    if (b.right < b.left) b = {1, 1, 0, 0};
    return b;
}

glm::vec2 Canvas::inkCentre(int x0, int y0, int x1, int y1) const {
    double sx = 0, sy = 0, sw = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double w = at(x, y).a;
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
            sw += w;
        }
    }
    // No real centre can be negative, because at() gives zero alpha outside the canvas.
    if (sw == 0) return {-1.0f, -1.0f};
    return {static_cast<float>(sx / sw), static_cast<float>(sy / sw)};
}

} // namespace kiln::test
