// Texture slots put in order within a batch: the textures of one batch are
// bound in the order of their kind (format, swizzle, power-of-two sides),
// not in the order they were first drawn, so every quad's slot is rewritten.
// Whatever the order, each quad still shows its own texture.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using SlotOrderTest = kiln::test::GlTest;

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

TEST_F(SlotOrderTest, QuadsOfMixedKindsInOneBatchEachDrawTheirOwnTexture) {
    // Drawn first to last: alpha-only ones before the colour ones, and sides
    // of a power of two mixed with others, so the batch's slots move.
    const std::vector<Kind> kinds = {
        {2, 2, 255, 255, 255, 128}, // alpha only, power-of-two sides
        {3, 2, 200, 10, 20, 255},   // colour, one odd side
        {2, 3, 255, 255, 255, 64},  // alpha only, one odd side
        {2, 2, 30, 180, 40, 255},   // colour, power-of-two sides
        {3, 3, 255, 255, 255, 200}, // alpha only, odd sides
        {4, 4, 10, 20, 230, 255},   // colour, power-of-two sides
    };
    std::vector<kiln::Texture> textures;
    for (const Kind& k : kinds) textures.push_back(kiln::createTexture(k.width, k.height, solid(k)));
    Canvas canvas(8 * static_cast<int>(kinds.size()), 8);
    gfx::resetFrameStats();
    gfx::color(1, 1, 1, 1);
    // Twice round, so that every texture is asked for again once its slot
    // is taken.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            gfx::draw(textures[i], {static_cast<float>(8 * i), static_cast<float>(4 * round)});
    }
    canvas.read();
    EXPECT_EQ(gfx::frameStats().drawCalls, 1) << "the textures were meant to share one batch";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Kind& k = kinds[i];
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

} // namespace
