// Drawings that reach past the edges of the viewport: textured quads, discs,
// rings (also turned) and lines cut by the edge show exactly the pixels the
// same drawing shows well inside a larger viewport.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using EdgeTest = kiln::test::GlTest;

// A texture whose every texel differs from its neighbours.
kiln::Texture gradient(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>(y * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
            p[3] = 255;
        }
    }
    return kiln::createTexture(w, h, px);
}

// Draws `scene` on a small canvas, where it crosses the edges, and shifted
// by `margin` on a canvas larger by twice that, where it does not; every
// pixel of the small one must match its place in the large one.
void expectCutMatchesWhole(const std::function<void()>& scene, int size = 48, int margin = 24) {
    Canvas small(size, size);
    scene();
    small.read();
    const std::vector<std::uint8_t> cut = small.rgba();

    Canvas large(size + 2 * margin, size + 2 * margin);
    gfx::translate(static_cast<float>(margin), static_cast<float>(margin));
    scene();
    large.read();

    int worst = 0, inked = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* a = &cut[static_cast<std::size_t>(y * size + x) * 4];
            const kiln::test::Pixel b = large.at(x + margin, y + margin);
            const int d[4] = {a[0] - b.r, a[1] - b.g, a[2] - b.b, a[3] - b.a};
            for (int v : d) worst = std::max(worst, std::abs(v));
            if (b.a > 0) ++inked;
        }
    }
    EXPECT_GT(inked, 0) << "the scene drew nothing inside the small canvas";
    EXPECT_LE(worst, 1) << "a channel differs by " << worst << " where the drawing was cut by the edge";
}

TEST_F(EdgeTest, TexturesCutByTheEdgesShowTheSameTexels) {
    const kiln::Texture tex = gradient(20, 14);
    ASSERT_TRUE(tex);
    expectCutMatchesWhole([&] {
        gfx::color(1, 1, 1, 1);
        gfx::draw(tex, {-7, 5});  // past the left edge
        gfx::draw(tex, {38, -6}); // past the top and the right
        gfx::pushModelView();
        gfx::translate(30, 52);
        gfx::rotate(180.0f); // upside down, past the bottom
        gfx::draw(tex, {0, 0});
        gfx::popModelView();
        gfx::pushModelView();
        gfx::translate(-4, 40);
        gfx::scale(1.5f, 0.75f); // stretched, past the left and the bottom
        gfx::draw(tex, {0, 0});
        gfx::popModelView();
    });
}

TEST_F(EdgeTest, CirclesAndLinesCutByTheEdgesKeepTheirRims) {
    expectCutMatchesWhole([] {
        gfx::color(1, 0.5f, 0.25f, 1);
        gfx::drawSolidCircle({-3, 20}, 11.5f);
        gfx::drawStrokedCircle({44, 44}, 9.0f);
        gfx::pushModelView();
        gfx::translate(46, 6);
        gfx::rotate(33.0f); // a turned circle, past the top and the right
        gfx::scale(1.25f, 1.25f);
        gfx::drawSolidCircle({0, 0}, 8.0f);
        gfx::drawStrokedCircle({0, 0}, 10.0f);
        gfx::popModelView();
        gfx::color(0.2f, 1, 0.6f, 0.8f);
        gfx::drawLine(glm::vec2(-10, 30.5f), glm::vec2(60, 30.5f)); // across the whole canvas
        gfx::drawLine(glm::vec2(12.5f, -9), glm::vec2(12.5f, 70));
    });
}

} // namespace
