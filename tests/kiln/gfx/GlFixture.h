// GlFixture: an OpenGL 3.3 core context for the drawing tests, with no
// window on screen (SDL's offscreen driver through EGL and Mesa), and a
// framebuffer of our own to draw into and read back.
//
// One context serves the whole test program (made on first use, torn down
// at exit). A drawing test's fixture is GlTest (or derives from it); each
// test makes a Canvas: a colour framebuffer of the given size, bound, with
// the viewport, the window projection and alpha blending set as the game sets
// them, cleared to transparent black.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

namespace kiln::test {

// True once the context exists; the reason is in contextError() otherwise.
bool ensureGlContext();
const std::string& contextError();

// The fixture of the drawing tests: a test is skipped, with the reason,
// where no OpenGL context can be had, and otherwise starts with the context
// current and SetUpDrawing() run. After every test the resource table is
// empty again, so that one test's resources never reach the next.
class GlTest : public ::testing::Test {
protected:
    void SetUp() final;
    void TearDown() override;
    // What a suite needs before each of its tests (resources, fonts).
    virtual void SetUpDrawing() {}
};

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
public:
    // Rgba8 as the window's framebuffer (8 bits a channel, in its layout);
    // Float32 keeps every blend exact, so a picture drawn in several passes
    // is not rounded between them.
    enum class Format { Rgba8, Float32 };
    Canvas(int width, int height, Format format = Format::Rgba8);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Flushes the batch and reads the framebuffer back, rows top first.
    void read();
    Pixel at(int x, int y) const; // after read(); (0, 0) is top left
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return pixels_; }

    // Bounding box of the pixels whose alpha exceeds `threshold`, after
    // read(). Empty (left > right) when there are none.
    struct Box {
        int left, top, right, bottom;
        bool empty() const { return left > right; }
    };
    Box inkBox(int threshold = 0) const;
    Box inkBox(int x0, int y0, int x1, int y1, int threshold = 0) const; // within a region
    // Alpha-weighted centre of the ink, after read().
    glm::vec2 inkCentre(int x0, int y0, int x1, int y1) const;

private:
    int width_, height_;
    unsigned fbo_ = 0, colour_ = 0, texture_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace kiln::test
