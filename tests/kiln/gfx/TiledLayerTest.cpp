// Tiled layers: the one-pass drawing of repeating textures gives, within one
// step of 255, the picture of drawing each layer's tiles with draw(), layer
// after layer, as the game's background did; with blending off the last
// layer is what stays; layers without a texture are left out; the whole pass
// is one draw call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

class TiledLayerTest : public kiln::test::GlTest {
protected:
    void SetUpDrawing() override { kiln::setResourceTable(embeddedResources()); }
    void TearDown() override {
        gfx::detail::Batch::instance().setLayersByContent(true);
        GlTest::TearDown();
    }
};

// A small texture whose every texel differs from its neighbours in colour
// and alpha, so that a tile placed or sampled a texel off shows.
kiln::Texture patterned(int w, int h, int seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>((x * 53 + y * 17 + seed * 31) % 256);
            p[1] = static_cast<std::uint8_t>((x * 11 + y * 71 + seed * 7) % 256);
            p[2] = static_cast<std::uint8_t>((x * 97 + y * 5 + seed * 13) % 256);
            p[3] = static_cast<std::uint8_t>((x * 29 + y * 43 + seed * 19) % 200 + 30);
        }
    return kiln::createTexture(w, h, px);
}

// The transform the layers are drawn under: the letterbox's translate and
// scale, then the tiling's own.
struct Placement {
    glm::vec2 offset{0.0f, 0.0f};
    float scale = 1.0f;
};

// Draws the layers the way the background was drawn before the one-pass
// operation: every tile of each layer as a textured quad, layer after layer,
// covering the canvas.
void drawTileByTile(const std::vector<gfx::TiledLayer>& layers, const Placement& at, int width, int height) {
    for (const gfx::TiledLayer& layer : layers) {
        if (!layer.texture || !*layer.texture) continue;
        const float tw = static_cast<float>(layer.texture->getWidth());
        const float th = static_cast<float>(layer.texture->getHeight());
        gfx::pushModelView();
        gfx::translate(at.offset);
        gfx::scale(at.scale, at.scale);
        gfx::translate(layer.origin);
        gfx::scale(layer.scale, layer.scale);
        // The canvas in the tiles' own units.
        const float k = at.scale * layer.scale;
        const float x0 = (0.0f - at.offset.x - layer.origin.x * at.scale) / k;
        const float x1 = (static_cast<float>(width) - at.offset.x - layer.origin.x * at.scale) / k;
        const float y0 = (0.0f - at.offset.y - layer.origin.y * at.scale) / k;
        const float y1 = (static_cast<float>(height) - at.offset.y - layer.origin.y * at.scale) / k;
        gfx::color(layer.tint);
        for (int r = static_cast<int>(std::floor(y0 / th)) - 1; r <= static_cast<int>(std::ceil(y1 / th)); ++r)
            for (int c = static_cast<int>(std::floor(x0 / tw)) - 1; c <= static_cast<int>(std::ceil(x1 / tw)); ++c)
                gfx::draw(*layer.texture, {static_cast<float>(c) * tw, static_cast<float>(r) * th});
        gfx::popModelView();
    }
}

void drawInOnePass(const std::vector<gfx::TiledLayer>& layers, const Placement& at) {
    gfx::pushModelView();
    gfx::translate(at.offset);
    gfx::scale(at.scale, at.scale);
    gfx::drawTiledLayers(layers);
    gfx::popModelView();
}

struct Picture {
    std::vector<std::uint8_t> rgba;
    int drawCalls = 0;
};

template <class Draw>
Picture render(int width, int height, const gfx::ColorA& background, bool blending, Draw draw,
               Canvas::Format format = Canvas::Format::Rgba8) {
    Canvas canvas(width, height, format);
    gfx::clear(background);
    if (!blending) gfx::disableAlphaBlending();
    gfx::resetFrameStats();
    draw();
    gfx::flush();
    Picture p;
    p.drawCalls = gfx::frameStats().drawCalls;
    canvas.read();
    gfx::enableAlphaBlending();
    p.rgba = canvas.rgba();
    return p;
}

// The largest difference of any channel of any pixel, and where it is.
struct Difference {
    int most = 0;
    int x = -1, y = -1, channel = -1;
};

Difference compare(const Picture& a, const Picture& b, int width) {
    Difference d;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        const int delta = std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i]));
        if (delta > d.most) {
            d.most = delta;
            d.x = static_cast<int>(i / 4) % width;
            d.y = static_cast<int>(i / 4) / width;
            d.channel = static_cast<int>(i % 4);
        }
    }
    return d;
}

std::string describe(const Difference& d) {
    return "largest difference " + std::to_string(d.most) + " at (" + std::to_string(d.x) + ", " + std::to_string(d.y) +
           ") channel " + std::to_string(d.channel);
}

int litPixels(const Picture& p) {
    int lit = 0;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) lit += (p.rgba[i] | p.rgba[i + 1] | p.rgba[i + 2]) ? 1 : 0;
    return lit;
}

// What drawing the layers in one pass may differ by from drawing them tile
// by tile, in a float framebuffer, and the draw calls it takes. The general
// way samples every layer for each pixel in one draw and rounds nothing;
// layers drawn by what they hold take a draw each and hold their colours in
// bytes (the rectangles' colours, the sprites' pixels).
struct Way {
    int floatMost = 1;
    int drawCalls = 1;
};

// Draws the layers tile by tile and in one pass, and compares the pictures:
// in a float framebuffer, where blending rounds nothing between the passes,
// they agree within way.floatMost/255 everywhere; in the window's 8-bit
// framebuffer the tile-by-tile drawing rounds after each layer, so a pixel
// may differ by 2/255, and only about one channel in a hundred does.
template <class ThreePass, class OnePass>
void expectSamePicture(int width, int height, const gfx::ColorA& background, ThreePass threePass, OnePass onePass,
                       Way way = {}) {
    {
        SCOPED_TRACE("float framebuffer");
        const Picture reference = render(width, height, background, true, threePass, Canvas::Format::Float32);
        const Picture drawn = render(width, height, background, true, onePass, Canvas::Format::Float32);
        ASSERT_GT(litPixels(reference), width * height / 4) << "the reference drew no layers";
        const Difference d = compare(drawn, reference, width);
        EXPECT_LE(d.most, way.floatMost) << describe(d);
        EXPECT_EQ(drawn.drawCalls, way.drawCalls);
    }
    {
        SCOPED_TRACE("8-bit framebuffer");
        const Picture reference = render(width, height, background, true, threePass);
        const Picture drawn = render(width, height, background, true, onePass);
        const Difference d = compare(drawn, reference, width);
        EXPECT_LE(d.most, 2) << describe(d);
        int overOne = 0;
        for (std::size_t i = 0; i < drawn.rgba.size(); ++i)
            overOne += std::abs(static_cast<int>(drawn.rgba[i]) - static_cast<int>(reference.rgba[i])) > 1 ? 1 : 0;
        EXPECT_LT(overOne, static_cast<int>(drawn.rgba.size() / 100)) << "channels 2/255 off";
    }
}

} // namespace

// Small patterned tiles, enlarged, at fractional origins and under a
// letterbox-like transform, over a coloured background.
TEST_F(TiledLayerTest, MatchesDrawingEveryTileOfEveryLayerInTurn) {
    const kiln::Texture a = patterned(8, 8, 1), b = patterned(12, 6, 2), c = patterned(5, 9, 3);
    ASSERT_TRUE(a && b && c);
    struct Case {
        const char* name;
        Placement at;
        std::vector<gfx::TiledLayer> layers;
    };
    const std::vector<Case> cases = {
        {"one layer at home", {}, {{&a, {1, 1, 1, 1}, {0, 0}, 4.0f}}},
        {"one layer, fractional origin", {}, {{&b, {1, 0.5f, 0.25f, 0.8f}, {3.3f, -7.6f}, 2.5f}}},
        {"three layers, tinted",
         {},
         {{&a, {0, 1, 0.5f, 0.5f}, {0, -13.25f}, 8.0f},
          {&b, {1, 0.835f, 0, 1}, {0, -41.3f}, 4.0f},
          {&c, {0, 0.066f, 1, 1}, {0, -70.75f}, 4.0f}}},
        {"three layers under a letterbox",
         {{7.0f, 40.0f}, 1.5f},
         {{&a, {0.3f, 1, 0.5f, 0.6f}, {-5.1f, 2.0f}, 3.0f},
          {&c, {1, 1, 1, 0.9f}, {1.5f, -0.5f}, 5.0f},
          {&b, {0.2f, 0.4f, 1, 1}, {0, 0}, 2.0f}}},
        {"the same texture twice",
         {{0.0f, 0.0f}, 0.75f},
         {{&a, {1, 0, 0, 1}, {0, 0}, 6.0f}, {&a, {0, 0, 1, 0.5f}, {2.2f, 3.1f}, 3.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        expectSamePicture(
            160, 96, {0.2f, 0.4f, 0.6f, 1.0f}, [&] { drawTileByTile(k.layers, k.at, 160, 96); },
            [&] { drawInOnePass(k.layers, k.at); });
    }
}

// The game's background: the stripes and the two diamond layers with their
// tints, tile scales and scroll offsets, at several camera heights, in the
// window and at full screen's letterbox scale, over black; drawn by what the
// layers hold (rows, cells) and the general way.
TEST_F(TiledLayerTest, MatchesTheThreePassBackgroundOfTheGame) {
    const kiln::Texture stripes = kiln::loadTextureResource(130, "IMAGE");
    const kiln::Texture diamonds = kiln::loadTextureResource(128, "IMAGE");
    for (const bool byContent : {true, false}) {
        SCOPED_TRACE(byContent ? "by what the layers hold" : "the general way");
        gfx::detail::Batch::instance().setLayersByContent(byContent);
        const Way way = byContent ? Way{2, 3} : Way{1, 1};
        struct Case {
            float cameraY;
            int width, height;
            float letterbox;
        };
        for (const Case& k : {Case{0.0f, 320, 180, 0.25f}, Case{-127.9f, 320, 180, 0.25f},
                              Case{-1000.3f, 480, 270, 0.375f}, Case{-77777.0f, 480, 300, 0.375f}}) {
            SCOPED_TRACE(k.cameraY);
            // As the game tiles them: the offset is the remainder of the camera's
            // height times the scroll factor over the tile's height.
            auto layer = [&](const kiln::Texture& t, gfx::ColorA tint, float scroll, float tileScale) {
                const float o = std::fmod(k.cameraY * scroll, static_cast<float>(t.getHeight()));
                return gfx::TiledLayer{&t, tint, {0.0f, -o * tileScale}, tileScale};
            };
            const std::vector<gfx::TiledLayer> layers = {
                layer(stripes, {0.0f, 1.0f, 127.0f / 255.0f, 0.5f}, 0.2f, 8.0f),
                layer(diamonds, {1.0f, 213.0f / 255.0f, 0.0f, 1.0f}, 0.5f, 4.0f),
                layer(diamonds, {0.0f, 17.0f / 255.0f, 1.0f, 1.0f}, 0.6f, 4.0f),
            };
            // The virtual screen's centre at the canvas's centre, shrunk.
            const float margin = (static_cast<float>(k.height) - 720.0f * k.letterbox) / 2.0f;
            const Placement at{{static_cast<float>(k.width) / 2.0f, margin + 360.0f * k.letterbox}, k.letterbox};
            expectSamePicture(
                k.width, k.height, {0, 0, 0, 1}, [&] { drawTileByTile(layers, at, k.width, k.height); },
                [&] { drawInOnePass(layers, at); }, way);
        }
    }
    gfx::detail::Batch::instance().setLayersByContent(true);
}

// With blending off, each layer drawn in turn replaces the one before: the
// last one is what stays.
TEST_F(TiledLayerTest, WithoutBlendingTheLastLayerIsWritten) {
    const kiln::Texture a = patterned(8, 8, 4), b = patterned(6, 10, 5);
    const std::vector<gfx::TiledLayer> layers = {{&a, {1, 1, 1, 1}, {0, 0}, 3.0f},
                                                 {&b, {0.5f, 1, 0.75f, 0.9f}, {1.3f, 2.6f}, 2.0f}};
    const gfx::ColorA grey(0.5f, 0.5f, 0.5f, 1.0f);
    const Picture reference = render(96, 64, grey, false, [&] { drawTileByTile(layers, {}, 96, 64); });
    const Picture onePass = render(96, 64, grey, false, [&] { drawInOnePass(layers, {}); });
    const Difference d = compare(onePass, reference, 96);
    EXPECT_LE(d.most, 1) << describe(d);
}

// Layers without a texture are left out, the others still drawn; with none
// left nothing is drawn at all; past the limit layers are left out.
TEST_F(TiledLayerTest, LayersWithoutATextureAreLeftOut) {
    const kiln::Texture a = patterned(8, 8, 6);
    const kiln::Texture none;
    const gfx::ColorA black(0, 0, 0, 1);
    const gfx::TiledLayer real{&a, {1, 1, 1, 1}, {0, 0}, 2.0f};

    const Picture alone = render(64, 64, black, true, [&] { drawInOnePass({real}, {}); });
    const Picture withGaps = render(64, 64, black, true, [&] {
        drawInOnePass({{nullptr, {1, 0, 0, 1}, {0, 0}, 1.0f}, real, {&none, {0, 1, 0, 1}, {0, 0}, 1.0f}}, {});
    });
    EXPECT_EQ(compare(withGaps, alone, 64).most, 0);
    EXPECT_EQ(withGaps.drawCalls, 1);

    const Picture empty = render(64, 64, black, true, [&] {
        drawInOnePass({{&none, {1, 1, 1, 1}, {0, 0}, 1.0f}}, {});
    });
    EXPECT_EQ(empty.drawCalls, 0);
    EXPECT_EQ(litPixels(empty), 0);

    // A fourth layer, opaque white, would cover everything were it drawn.
    const kiln::Texture white = kiln::createTexture(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    const gfx::TiledLayer cover{&white, {1, 1, 1, 1}, {0, 0}, 1.0f};
    std::vector<gfx::TiledLayer> many(gfx::kMaxTiledLayers, real);
    const Picture upToTheLimit = render(64, 64, black, true, [&] { drawInOnePass(many, {}); });
    many.push_back(cover);
    const Picture pastTheLimit = render(64, 64, black, true, [&] { drawInOnePass(many, {}); });
    EXPECT_EQ(compare(pastTheLimit, upToTheLimit, 64).most, 0);
}

// A pass drawn again unchanged is composed once and then copied: frame after
// frame, over whatever lies under it, it is still the picture of the layers
// drawn tile by tile (within 1/255 over black, as the game draws it; over
// colours within 2/255, as the copy holds the composition at 8 bits); a
// changed tint or a texture made anew shows at once.
TEST_F(TiledLayerTest, APassDrawnAgainStaysTheSamePictureAndFollowsChanges) {
    kiln::Texture a = patterned(8, 8, 7);
    const kiln::Texture b = patterned(12, 6, 8);
    std::vector<gfx::TiledLayer> layers = {{&a, {1, 1, 1, 0.8f}, {0.3f, -5.3f}, 4.0f},
                                           {&b, {0.2f, 0.9f, 0.5f, 0.7f}, {1.1f, 2.3f}, 3.0f}};
    const Placement at{{5.0f, 3.0f}, 1.25f};
    auto expectLikeTileByTile = [&](const gfx::ColorA& under, const char* what) {
        const int tolerance = under == gfx::ColorA(0, 0, 0, 1) ? 1 : 2;
        SCOPED_TRACE(what);
        const Picture reference = render(
            128, 80, under, true, [&] { drawTileByTile(layers, at, 128, 80); }, Canvas::Format::Float32);
        const Picture drawn = render(128, 80, under, true, [&] { drawInOnePass(layers, at); });
        const Difference d = compare(drawn, reference, 128);
        EXPECT_LE(d.most, tolerance) << describe(d);
        EXPECT_EQ(drawn.drawCalls, 1);
        return drawn;
    };
    // Drawn directly, then composed, then copied, over changing colours.
    expectLikeTileByTile({0, 0, 0, 1}, "first");
    expectLikeTileByTile({0.6f, 0.2f, 0.1f, 1}, "second");
    expectLikeTileByTile({0.1f, 0.5f, 0.9f, 1}, "third");
    const Picture copied = expectLikeTileByTile({0, 0, 0, 1}, "fourth");

    layers[1].tint = {1.0f, 0.2f, 0.2f, 0.7f};
    const Picture retinted = expectLikeTileByTile({0, 0, 0, 1}, "new tint");
    expectLikeTileByTile({0, 0, 0, 1}, "new tint again");
    EXPECT_GT(compare(retinted, copied, 128).most, 20) << "the new tint did not show";

    // The first texture goes and a new one is made, under its GL name or another.
    a = kiln::Texture();
    a = patterned(8, 8, 9);
    expectLikeTileByTile({0, 0, 0, 1}, "new texture");
    expectLikeTileByTile({0, 0, 0, 1}, "new texture again");
}

// Each pass shape (count, tints, tile scales, blending) has a program of its
// own and only a few are kept: passes of more shapes than that, drawn in
// turn and then again in the other order (so that the first ones come back
// after they made room), each still draw their own picture.
TEST_F(TiledLayerTest, ManyPassShapesInTurnEachDrawTheirOwnPicture) {
    const kiln::Texture a = patterned(8, 8, 10), b = patterned(6, 10, 11);
    std::vector<std::vector<gfx::TiledLayer>> shapes;
    const float scales[] = {2.0f, 3.0f, 4.0f, 2.5f, 5.0f, 6.0f, 3.5f};
    for (int i = 0; i < 7; ++i) {
        const float f = static_cast<float>(i) / 8.0f;
        std::vector<gfx::TiledLayer> layers = {
            {&a, {1.0f - f, 0.5f, f, 0.9f}, {0.37f * static_cast<float>(i), -3.0f}, scales[i]}};
        if (i % 2 == 1)
            layers.push_back(
                {&b, {f, 1.0f, 0.25f, 0.625f}, {1.0f, 0.1f + 0.37f * static_cast<float>(i)}, scales[6 - i]});
        shapes.push_back(std::move(layers));
    }
    std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
    for (const int i : order) {
        SCOPED_TRACE(i);
        expectSamePicture(
            80, 64, {0, 0, 0, 1}, [&] { drawTileByTile(shapes[static_cast<std::size_t>(i)], {}, 80, 64); },
            [&] { drawInOnePass(shapes[static_cast<std::size_t>(i)], {}); });
    }
}

// Straight after a clear a pass is composed over the clear colour and
// written as it is; once anything else has been drawn since, it must blend
// over what is there: a disc drawn first still shows through the layers.
TEST_F(TiledLayerTest, APassAfterOtherDrawingBlendsOverIt) {
    const kiln::Texture a = patterned(8, 8, 12);
    const std::vector<gfx::TiledLayer> layers = {{&a, {1, 1, 1, 0.5f}, {0.3f, 0.7f}, 3.0f}};
    const gfx::ColorA grey(0.5f, 0.5f, 0.5f, 1.0f);
    auto disc = [] {
        gfx::color(1.0f, 0.0f, 0.0f, 1.0f);
        gfx::drawSolidCircle({48.0f, 32.0f}, 20.0f);
    };
    for (const int frame : {1, 2, 3}) { // drawn, composed, copied
        SCOPED_TRACE(frame);
        const Picture reference = render(96, 64, grey, true, [&] {
            disc();
            drawTileByTile(layers, {}, 96, 64);
        });
        const Picture drawn = render(96, 64, grey, true, [&] {
            disc();
            drawInOnePass(layers, {});
        });
        const Difference d = compare(drawn, reference, 96);
        EXPECT_LE(d.most, 2) << describe(d);
    }
}
