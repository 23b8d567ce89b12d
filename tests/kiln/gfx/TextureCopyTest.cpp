// Textures drawn texel onto pixel: from the second such draw on a copy of
// the picture premultiplied by the tint's alpha, the same picture within a
// level; every other draw (off the pixel grid, scaled, turned, tinted in
// colour, an alpha that keeps changing, blending off) the usual way.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using TextureCopyTest = kiln::test::GlTest;

// Every texel unlike its neighbours, in colour and in alpha (0 and 255
// among them).
kiln::Texture patterned(int w, int h, int seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int i = 0; i < w * h; ++i) {
        std::uint8_t* p = &px[static_cast<std::size_t>(i) * 4];
        p[0] = static_cast<std::uint8_t>(i * 37 + seed * 11);
        p[1] = static_cast<std::uint8_t>(i * 91 + seed * 5);
        p[2] = static_cast<std::uint8_t>(255 - i * 13);
        p[3] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : i * 29 + seed);
    }
    return kiln::createTexture(w, h, px);
}

struct Frame {
    std::vector<std::uint8_t> rgba;
    int copies = 0;
};

// One frame over a coloured background: `draw` under the given colour.
Frame frame(const std::function<void()>& draw) {
    Canvas canvas(64, 48);
    gfx::clear({0.2f, 0.4f, 0.6f, 1.0f});
    gfx::resetFrameStats();
    draw();
    gfx::flush();
    Frame f;
    f.copies = gfx::frameStats().copies;
    canvas.read();
    f.rgba = canvas.rgba();
    return f;
}

int most(const Frame& a, const Frame& b) {
    int m = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        m = std::max(m, std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i])));
    return m;
}

using Draw = std::function<void(const kiln::Texture&, int frame)>;

struct Case {
    const char* name;
    Draw draw;
    bool copied; // from the second frame on
};

// Drawn at `at` under `tint`, after `move` (a change of the model view) if one is given.
Draw drawn(glm::vec4 tint, glm::vec2 at, void (*move)() = nullptr) {
    return [=](const kiln::Texture& t, int) {
        gfx::color(tint.r, tint.g, tint.b, tint.a);
        if (move) {
            gfx::pushModelView();
            move();
        }
        gfx::draw(t, at);
        if (move) gfx::popModelView();
    };
}

TEST_F(TextureCopyTest, OnlyUprightWholePixelWhiteDrawsAreCopiedAndTheyLookTheSame) {
    const glm::vec4 white70{1, 1, 1, 0.7f};
    const Case cases[] = {
        {"on whole pixels, white at 70 %", drawn(white70, {5, 7}), true},
        {"on whole pixels, opaque white", drawn({1, 1, 1, 1}, {30, 2}), true},
        {"through a translation to whole pixels",
         drawn({1, 1, 1, 0.5f}, {-0.5f, 4.0f}, [] { gfx::translate(10.5f, 3.0f); }), true},
        {"half a pixel off", drawn(white70, {5.5f, 7}), false},
        {"scaled", drawn(white70, {2, 3}, [] { gfx::scale(2, 2); }), false},
        {"turned",
         drawn(white70, {0, 0},
               [] {
                   gfx::translate(40, 10);
                   gfx::rotate(90);
               }),
         false},
        {"tinted in colour", drawn({1, 0.5f, 1, 0.7f}, {5, 7}), false},
        {"an alpha that keeps changing",
         [](const kiln::Texture& t, int f) {
             gfx::color(1, 1, 1, 0.4f + 0.1f * static_cast<float>(f));
             gfx::draw(t, {5, 7});
         },
         false},
        {"blending off",
         [](const kiln::Texture& t, int) {
             gfx::disableAlphaBlending();
             gfx::color(1, 1, 1, 0.7f);
             gfx::draw(t, {5, 7});
             gfx::enableAlphaBlending();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kiln::Texture t = patterned(20, 12, 3);
        // The usual draw's picture: the first frame, before any copy exists.
        const Frame first = frame([&] { c.draw(t, 0); });
        EXPECT_EQ(first.copies, 0);
        for (int f = 1; f < 4; ++f) {
            const Frame later = frame([&] { c.draw(t, f); });
            EXPECT_EQ(later.copies, c.copied ? 1 : 0) << "frame " << f;
            // (The alpha that keeps changing changes the picture too.)
            if (c.copied) {
                EXPECT_LE(most(later, first), 1) << "frame " << f;
            }
        }
    }
}

// A texture that goes takes its copy with it: a new one, very likely under
// the same GL name, draws its own picture.
TEST_F(TextureCopyTest, ANewTextureNeverShowsTheCopyOfAnOldOne) {
    const Draw drawAt = drawn({1, 1, 1, 0.7f}, {5, 7});
    kiln::Texture t = patterned(20, 12, 3);
    for (int f = 0; f < 3; ++f) frame([&] { drawAt(t, 0); });
    t = kiln::Texture();
    t = patterned(20, 12, 40);
    const Frame usual = frame([&] { drawAt(t, 0); });
    const Frame copied = frame([&] { drawAt(t, 0); });
    EXPECT_EQ(copied.copies, 1);
    EXPECT_LE(most(copied, usual), 1);
}

} // namespace
