// Circles, outlines and lines as a person would see them: where the ink
// lands, how the rim is smoothed, and what the calls leave behind.
#include <cmath>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/kiln/gfx/Gfx.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using ShapeTest = kiln::test::GlTest;

// Distance from (cx, cy) to the centre of pixel (x, y).
double dist(int x, int y, double cx, double cy) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); }

// With scale 8 and radius 60 the call receives radius 7.5 and centre (10, 10), and the matrix
// brings both back to canvas pixels. Every expectation can therefore be written in pixels,
// whatever the scale.
struct DiscCase {
    float cx, cy, radius; // in canvas pixels
    float scale;          // drawn at radius/scale under scale(scale)
};

class DiscTest : public ShapeTest, public ::testing::WithParamInterface<DiscCase> {};

// Sorts every pixel by the distance of its centre from the disc's centre. Further than one pixel
// inside the rim it must be fully opaque, further than one pixel outside fully clear. The band
// between is left free, since its exact coverage depends on how the rim is smoothed.
TEST_P(DiscTest, CoversItsInsideAndNothingBeyondTheRim) {
    const DiscCase c = GetParam();
    Canvas canvas(160, 160);
    gfx::color(1, 1, 1, 1);
    gfx::pushModelView();
    gfx::scale(c.scale, c.scale);
    gfx::drawSolidCircle({c.cx / c.scale, c.cy / c.scale}, c.radius / c.scale);
    gfx::popModelView();
    canvas.read();
    int inside = 0, outside = 0, rim = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const double d = dist(x, y, c.cx, c.cy);
            const int a = canvas.at(x, y).a;
            if (d < c.radius - 1.0) {
                EXPECT_EQ(a, 255) << x << "," << y;
                // Counts only pixels that were both in the region and right, so the checks after
                // the loop fail if no pixel ever fell inside or outside the disc.
                inside += a == 255;
            }
            if (d > c.radius + 1.0) {
                EXPECT_EQ(a, 0) << x << "," << y;
                outside += a == 0;
            }
            // Nearly clear and nearly opaque values don't count as smoothing. The total must
            // exceed half the circumference in pixels, about 157 for radius 50, which a hard-edged
            // disc could not reach.
            if (a > 10 && a < 245) ++rim;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    // Smoothed: a band of partly covered pixels around the whole rim.
    EXPECT_GT(rim, static_cast<int>(2 * 3.14159 * c.radius * 0.5)) << "rim not anti-aliased";
    EXPECT_EQ(canvas.at(static_cast<int>(c.cx), static_cast<int>(c.cy)).a, 255) << "centre not covered";
}

// The last case puts the centre and radius at fractions of a pixel, so the rim can't depend on
// lining up with the grid.
INSTANTIATE_TEST_SUITE_P(Sizes, DiscTest,
                         ::testing::Values(DiscCase{80, 80, 50, 1}, DiscCase{80, 80, 12.5f, 1},
                                           // scaled up and down: the rim stays one pixel soft
                                           DiscCase{80, 80, 60, 8}, DiscCase{80, 80, 40, 0.1f},
                                           DiscCase{33.3f, 101.7f, 20.2f, 1}));

// Checks the ring both ways: no ink further than 1.6 pixels from radius 50, then ink in each of 24
// directions, so neither a filled disc nor a ring with a wide gap passes.
TEST_F(ShapeTest, OutlineIsAThinRingOnTheRadius) {
    Canvas canvas(160, 160);
    gfx::color(1, 1, 1, 1);
    gfx::drawStrokedCircle({80, 80}, 50);
    canvas.read();
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const double d = dist(x, y, 80, 80);
            if (std::fabs(d - 50) > 1.6) {
                EXPECT_EQ(canvas.at(x, y).a, 0) << x << "," << y;
            }
        }
    }
    // Every direction finds ink on the rim.
    for (int deg = 0; deg < 360; deg += 15) {
        // Walks outward along the ray from radius 48 to 52 in quarter-pixel steps and keeps the
        // strongest alpha, because the line may fall on either side of a pixel boundary. The casts
        // pick the pixel containing the point: at 0 degrees and radius 50 that is (130, 80).
        const double t = deg * 3.14159265 / 180;
        int best = 0;
        for (double r = 48; r <= 52; r += 0.25) {
            best = std::max<int>(
                best, canvas.at(static_cast<int>(80 + r * std::cos(t)), static_cast<int>(80 + r * std::sin(t))).a);
        }
        EXPECT_GT(best, 100) << "no ring at " << deg << " degrees";
    }
}

TEST_F(ShapeTest, OutlineStaysOnePixelWideWhenScaled) {
    Canvas canvas(160, 160);
    gfx::color(1, 1, 1, 1);
    gfx::pushModelView();
    gfx::scale(10, 10);
    gfx::drawStrokedCircle({8, 8}, 5); // radius 50 pixels
    gfx::popModelView();
    canvas.read();
    // Across the ring on the row through the centre, the ink is at most three
    // pixels wide (one pixel of line, smoothed).
    int inked = 0;
    // The scaled circle has its centre at x 80 and its right edge at 130, in the middle of this
    // span. Even the faintest alpha counts, so a line widened by the scale to ten pixels would
    // exceed the limit.
    for (int x = 120; x < 140; ++x) inked += canvas.at(x, 80).a > 0;
    EXPECT_GE(inked, 1);
    EXPECT_LE(inked, 3);
}

TEST_F(ShapeTest, LineIsThinAndRunsBetweenItsEnds) {
    Canvas canvas(100, 100);
    gfx::color(1, 1, 1, 1);
    // Row 20 has its centre at y 20.5, so a one-pixel line there covers that row alone and the top
    // and bottom can be compared exactly. On a whole coordinate it would straddle two rows.
    gfx::drawLine({10.5f, 20.5f}, {90.5f, 20.5f});
    gfx::pushModelView();
    gfx::scale(4, 4);
    gfx::drawLine(glm::vec3(5.125f, 10.125f, 0), glm::vec3(5.125f, 22.625f, 0)); // x 20.5, y 40.5 to 90.5
    gfx::popModelView();
    canvas.read();
    // Splitting the canvas at y 30 separates the lines: the horizontal one is on row 20 and the
    // vertical one starts near 40, so neither box takes in the other's ink.
    const auto horizontal = canvas.inkBox(0, 0, 100, 30, 0);
    EXPECT_EQ(horizontal.top, 20);
    EXPECT_EQ(horizontal.bottom, 20);
    EXPECT_NEAR(horizontal.left, 10, 1);
    EXPECT_NEAR(horizontal.right, 90, 1);
    const auto vertical = canvas.inkBox(0, 30, 100, 100, 0);
    EXPECT_EQ(vertical.left, 20) << "a scaled line is still one pixel wide";
    EXPECT_EQ(vertical.right, 20);
    EXPECT_NEAR(vertical.top, 40, 1);
    EXPECT_NEAR(vertical.bottom, 90, 1);
}

TEST_F(ShapeTest, ShapesLeaveMatrixAndColourAsTheyFoundThem) {
    Canvas canvas(64, 64);
    gfx::pushModelView();
    gfx::translate(3, 4);
    gfx::rotate(30);
    gfx::color(0.25f, 0.5f, 0.75f, 0.5f);
    // Taken after the translation and rotation, so a shape that reset the matrix to identity would
    // be noticed. The depth catches a push left without its pop.
    const glm::mat4 before = gfx::modelView();
    const int depth = gfx::modelViewDepth();
    gfx::drawSolidCircle({10, 10}, 5);
    gfx::drawStrokedCircle({10, 10}, 5, 12);
    gfx::drawLine({0, 0}, {20, 20});
    EXPECT_EQ(gfx::modelView(), before);
    EXPECT_EQ(gfx::modelViewDepth(), depth);
    EXPECT_EQ(gfx::currentColor(), glm::vec4(0.25f, 0.5f, 0.75f, 0.5f));
    gfx::popModelView();
}

TEST_F(ShapeTest, CircleTakesTheCurrentColourAndBlends) {
    Canvas canvas(64, 64);
    gfx::clear({0, 0, 1, 1});
    gfx::color(1, 0, 0, 0.5f);
    gfx::drawSolidCircle({32, 32}, 20);
    canvas.read();
    const auto p = canvas.at(32, 32);
    // Half-transparent red over opaque blue gives 0.5 * 255 = 127.5 in both channels; the
    // tolerance allows for rounding either way.
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 2);
    const auto far = canvas.at(2, 2);
    EXPECT_EQ(far.b, 255);
    EXPECT_EQ(far.r, 0);
}

TEST_F(ShapeTest, NothingIsDrawnForAZeroRadiusOrLength) {
    Canvas canvas(32, 32);
    gfx::color(1, 1, 1, 1);
    gfx::drawSolidCircle({16, 16}, 0);
    gfx::drawSolidCircle({16, 16}, -3);
    gfx::drawStrokedCircle({16, 16}, 0);
    gfx::drawLine({16, 16}, {16, 16});
    canvas.read();
    EXPECT_TRUE(canvas.inkBox().empty());
}

TEST_F(ShapeTest, ZeroSizeWindowDrawsNothingAndStaysFinite) {
    Canvas canvas(32, 32);
    gfx::setViewport(0, 0, 0, 0);
    gfx::setMatricesWindow(0, 0);
    const glm::mat4 p = gfx::projection();
    // A projection divided by the zero width or height would hold infinities or NaNs, so all
    // sixteen elements are checked.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
    }
    gfx::color(1, 1, 1, 1);
    gfx::drawSolidCircle({0, 0}, 10);
    gfx::drawStrokedCircle({0, 0}, 10);
    gfx::drawLine({0, 0}, {10, 10});
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().vertices, 0);
    // Back to a real size: drawing works again.
    gfx::setViewport(0, 0, 32, 32);
    gfx::setMatricesWindow(32, 32);
    gfx::drawSolidCircle({16, 16}, 8);
    canvas.read();
    EXPECT_EQ(canvas.at(16, 16).a, 255);
}

TEST_F(ShapeTest, WhatLiesOutsideTheViewportCostsNothing) {
    Canvas canvas(100, 100);
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    const kiln::Texture tex = kiln::createTexture(4, 4, white);
    gfx::color(1, 1, 1, 1);
    // The circle reaches only x = -10, and the four-pixel texture below ends at x = -0.5, so even
    // the near miss must add no vertices.
    gfx::drawSolidCircle({-30, 50}, 20);   // left of the window
    gfx::drawStrokedCircle({50, 140}, 20); // below it
    gfx::drawLine({120, 0}, {200, 100});   // right of it
    gfx::draw(tex, {-4.5f, 10});           // just left of it
    gfx::pushModelView();
    gfx::translate(0, -200);
    gfx::drawSolidCircle({50, 50}, 20); // moved above it
    gfx::popModelView();
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().vertices, 0);
    // Partly inside: drawn.
    gfx::drawSolidCircle({-15, 50}, 20);
    gfx::draw(tex, {-2, 90});
    canvas.read();
    // Two quads of four vertices: the circle reaches x = 5 and the texture spans x -2 to 2. The
    // count also confirms that the shapes outside added nothing.
    EXPECT_EQ(gfx::frameStats().vertices, 8);
    EXPECT_EQ(canvas.at(1, 50).a, 255);
    EXPECT_EQ(canvas.at(0, 91).a, 255);
}

// A headless run without OpenGL still calls the state operations (the game's
// resize hook sets the viewport and blending): they must not reach GL.
TEST_F(ShapeTest, WithoutAContextDrawingIsDroppedQuietly) {
    // Both handles are fetched while the context is still current, as they are needed to restore
    // it. The checks in between are EXPECTs, which don't return on failure, so the restoring call
    // is still reached.
    SDL_Window* const window = SDL_GL_GetCurrentWindow();
    const SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
    gfx::resetFrameStats();
    gfx::setViewport(0, 0, 640, 360);
    gfx::setMatricesWindow(640, 360);
    gfx::enableAlphaBlending();
    gfx::disableAlphaBlending();
    gfx::clear({1, 0, 0, 1});
    gfx::drawSolidCircle({10, 10}, 5);
    gfx::drawLine({0, 0}, {5, 5});
    EXPECT_FALSE(kiln::createTexture(1, 1, std::vector<std::uint8_t>(4, 255)));
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().drawCalls, 0);
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    // And drawing works again once the context is back.
    Canvas canvas(32, 32);
    gfx::drawSolidCircle({16, 16}, 8);
    canvas.read();
    EXPECT_EQ(canvas.at(16, 16).a, 255);
}

TEST_F(ShapeTest, ManyCirclesCostOneDrawCall) {
    Canvas canvas(128, 128);
    gfx::resetFrameStats();
    for (int i = 0; i < 500; ++i) {
        gfx::color(static_cast<float>(i % 7) / 7.0f, 1, 1, 0.3f);
        gfx::pushModelView();
        // Offsets stay within 0 to 99 on both axes, so each shape lies at least partly on the
        // 128-pixel canvas and none is dropped. Colour and matrix change every round, yet neither
        // may split the batch.
        gfx::translate(static_cast<float>(i % 100), static_cast<float>(i / 5));
        gfx::drawSolidCircle({0, 0}, 5.0f + static_cast<float>(i % 30));
        gfx::drawLine({0, 0}, {5, 5});
        gfx::popModelView();
    }
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().drawCalls, 1);
    // 500 rounds of one circle and one line, four vertices each, make 4000.
    EXPECT_EQ(gfx::frameStats().vertices, 1000 * 4);
}

} // namespace
