// Textures of one kind share a batch, textures of different kinds (format,
// swizzle, power-of-two sides: what a software rasteriser compiles a program
// anew for) never do; whatever the batches, each quad shows its own texture.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using TextureKindTest = kiln::test::GlTest;

struct Kind {
    int width, height;
    std::uint8_t r, g, b, a; // a white texel becomes an alpha-only texture
};

std::vector<std::uint8_t> solid(const Kind& k) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = k.r;
        px[i + 1] = k.g;
        px[i + 2] = k.b;
        px[i + 3] = k.a;
    }
    return px;
}

struct Case {
    const char* name;
    std::vector<Kind> textures; // drawn first to last, twice round
    int drawCalls;              // one for each run of one kind in that order
};

TEST_F(TextureKindTest, TexturesShareABatchOnlyWithTheirOwnKind) {
    const Case cases[] = {
        {"one kind", {{2, 2, 200, 10, 20, 255}, {4, 4, 30, 180, 40, 255}, {8, 2, 10, 20, 230, 255}}, 1},
        {"colour and alpha only, in turn",
         {{2, 2, 255, 255, 255, 128}, {2, 2, 200, 10, 20, 255}, {4, 4, 255, 255, 255, 64}},
         5}, // the last of one round and the first of the next are both alpha only
        {"sides of a power of two and others, in turn",
         {{3, 2, 200, 10, 20, 255}, {2, 2, 30, 180, 40, 255}, {3, 3, 10, 20, 230, 255}},
         6},
        {"kinds kept together", {{2, 2, 200, 10, 20, 255}, {4, 2, 30, 180, 40, 255}, {3, 3, 10, 20, 230, 255}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kiln::Texture> textures;
        for (const Kind& k : c.textures) textures.push_back(kiln::createTexture(k.width, k.height, solid(k)));
        Canvas canvas(8 * static_cast<int>(c.textures.size()), 8);
        gfx::resetFrameStats();
        gfx::color(1, 1, 1, 1);
        // Twice round, so that every texture is asked for again; half a
        // pixel off the grid, so that none is drawn as a 1:1 copy.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < c.textures.size(); ++i)
                gfx::draw(textures[i], {static_cast<float>(8 * i) + 0.5f, static_cast<float>(4 * round) + 0.5f});
        }
        canvas.read();
        EXPECT_EQ(gfx::frameStats().drawCalls, c.drawCalls);
        for (std::size_t i = 0; i < c.textures.size(); ++i) {
            const Kind& k = c.textures[i];
            for (int round = 0; round < 2; ++round) {
                const kiln::test::Pixel p = canvas.at(static_cast<int>(8 * i) + 1, 4 * round + 1);
                SCOPED_TRACE("texture " + std::to_string(i) + ", round " + std::to_string(round));
                // Over transparent black with the kit's blending: colour times alpha.
                EXPECT_NEAR(p.r, k.r * k.a / 255, 1);
                EXPECT_NEAR(p.g, k.g * k.a / 255, 1);
                EXPECT_NEAR(p.b, k.b * k.a / 255, 1);
            }
        }
    }
}

} // namespace
