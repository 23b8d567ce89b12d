// The background drawn by what its layers hold (the stripes as rectangles of
// one colour, the diamonds as copies of a sprite rendered at sub-pixel
// places) is the picture the one-pass drawing of the three layers, from the
// images at their full 16 bits, gave before: over a sweep of camera heights
// (sub-pixel steps, and the wrap of each layer's scroll) in the window, at
// full screen and at a letterbox scale where the cells are not a whole
// number of pixels apart. Each layer on its own is within a level of it, so
// that a rectangle or a sprite's place one off shows; the whole background
// within two levels, and within a fifth of a level on average; the title
// screen over it likewise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/ImageDecode.h"
#include "platform/kiln/gfx/TextureImpl.h"
#include "platform/kiln/png/PngWrite.h"
#include "render/GameScreen.h"
#include "render/World.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

// An embedded image as a texture at the image's own precision, as the
// textures were made before they went up in 8 bits.
kiln::Texture fullPrecision(int id) {
    const std::span<const std::uint8_t> data = kiln::findResource(id, "IMAGE");
    const gfx::detail::DecodedImage image = gfx::detail::decodeImage(data);
    return gfx::detail::makeTexture(
        image.width, image.height,
        image.sixteenBit ? gfx::detail::PixelFormat::Rgba16 : gfx::detail::PixelFormat::Rgba8, image.pixels.get());
}

struct View {
    int width, height;
};

// The letterbox of a window of this size, as the game works it out.
struct Letterbox {
    float scale;
    glm::vec2 margin;
};
Letterbox letterboxOf(const View& view) {
    const float ry = static_cast<float>(view.height / 720.0), rx = static_cast<float>(view.width / 1280.0);
    const float s = rx > ry ? ry : rx;
    return {s,
            {static_cast<float>(view.width - std::trunc(1280.0 * s)),
             static_cast<float>(view.height - std::trunc(720.0 * s))}};
}

struct Picture {
    std::vector<std::uint8_t> rgba;
    int drawCalls = 0;
};

// What `draw` draws in a window of this size, cleared to black, under the
// letterbox with the view's centre at the virtual screen's.
template <class Draw>
Picture inView(const View& view, Draw draw) {
    Canvas canvas(view.width, view.height);
    gfx::clear({0, 0, 0, 1});
    const Letterbox box = letterboxOf(view);
    gfx::pushModelView();
    gfx::translate(box.margin.x / 2.0f, box.margin.y / 2.0f);
    gfx::scale(box.scale, box.scale);
    gfx::translate(640.0f, 360.0f);
    gfx::resetFrameStats();
    draw();
    gfx::flush();
    const int calls = gfx::frameStats().drawCalls;
    gfx::popModelView();
    canvas.read();
    return {canvas.rgba(), calls};
}

// One of the background's three layers, as drawBackground tints and
// scrolls it.
gfx::TiledLayer layerOf(int layer, const Colony& colony, const render::WorldTextures& t) {
    switch (layer) {
        case 0:
            return render::backgroundLayer(colony, t.stripeTexture, {0.0f, 1.0f, 127.0f / 255.0f, 0.5f}, 0.2f, 8.0f);
        case 1:
            return render::backgroundLayer(colony, t.diamondTexture, {1.0f, 213.0f / 255.0f, 0.0f, 1.0f}, 0.5f, 4.0f);
        default:
            return render::backgroundLayer(colony, t.diamondTexture, {0.0f, 17.0f / 255.0f, 1.0f, 1.0f}, 0.6f, 4.0f);
    }
}

struct Difference {
    int most = 0;    // of any colour channel of any pixel
    double mean = 0; // over every colour channel of every pixel
    int atX = 0, atY = 0;
};

Difference difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
    Difference d;
    long long sum = 0, channels = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue; // both opaque: the colour is what shows
        const int diff = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        sum += diff;
        ++channels;
        if (diff > d.most) {
            d.most = diff;
            d.atX = static_cast<int>(i / 4 % static_cast<std::size_t>(width));
            d.atY = static_cast<int>(i / 4 / static_cast<std::size_t>(width));
        }
    }
    d.mean = channels ? static_cast<double>(sum) / static_cast<double>(channels) : 0.0;
    return d;
}

void save(const std::string& name, const View& view, const std::vector<std::uint8_t>& rgba) {
    const std::filesystem::path dir = QB_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    kiln::writePng((dir / name).string(), view.width, view.height, rgba);
}

class BackgroundDraw : public kiln::test::GlTest {
protected:
    void SetUpDrawing() override {
        kiln::setResourceTable(embeddedResources());
        textures = render::loadWorldTextures(kiln::loadTextureResource);
        before.diamondTexture = fullPrecision(128);
        before.stripeTexture = fullPrecision(130);
        colony.setup();
    }
    void TearDown() override {
        gfx::detail::Batch::instance().setLayersByContent(true);
        GlTest::TearDown();
    }
    // The picture drawn now (from the textures as the game loads them), and
    // as the one-pass drawing gave it (from the images at 16 bits).
    template <class Draw>
    Picture now(const View& v, Draw draw) {
        gfx::detail::Batch::instance().setLayersByContent(true);
        return inView(v, [&] { draw(textures); });
    }
    template <class Draw>
    Picture onePass(const View& v, Draw draw) {
        gfx::detail::Batch::instance().setLayersByContent(false);
        Picture p = inView(v, [&] { draw(before); });
        gfx::detail::Batch::instance().setLayersByContent(true);
        return p;
    }
    render::WorldTextures textures, before;
    Colony colony;
};

// Camera heights: at rest, sub-pixel steps of each layer's offset, and the
// wrap of each layer's scroll (the stripes every 1280 units of climb, the
// diamonds every 512 and every 426.67).
const float kHeights[] = {0.0f,    -0.13f,  -0.3f,    -0.55f,   -1.7f,    -100.05f, -426.6f,   -426.7f,  -511.9f,
                          -512.0f, -512.1f, -1279.9f, -1280.0f, -1280.3f, -3333.3f, -12345.6f, -77777.7f};

const View kViews[] = {{1280, 720}, {1920, 1080}, {1366, 768}};

} // namespace

// Each layer alone: the stripes as rectangles, a diamond layer as sprite
// copies (one draw each, where the one-pass drawing took one too), within a
// level of the one-pass drawing everywhere.
TEST_F(BackgroundDraw, EachLayerIsWithinALevelOfTheOnePassDrawing) {
    for (const View& view : kViews) {
        for (const float y : kHeights) {
            colony.camera = {0.0f, y};
            for (int layer = 0; layer < 3; ++layer) {
                SCOPED_TRACE(testing::Message()
                             << view.width << "x" << view.height << ", camera " << y << ", layer " << layer);
                auto draw = [&](const render::WorldTextures& t) {
                    const gfx::TiledLayer one = layerOf(layer, colony, t);
                    gfx::drawTiledLayers({&one, 1});
                };
                const Picture drawn = now(view, draw), expected = onePass(view, draw);
                const Difference d = difference(drawn.rgba, expected.rgba, view.width);
                EXPECT_LE(d.most, 1) << "at " << d.atX << "," << d.atY;
                EXPECT_EQ(drawn.drawCalls, 1);
            }
        }
    }
}

// The whole background: three draws (the rectangles, then each diamond
// layer's copies) where the one-pass drawing took one.
TEST_F(BackgroundDraw, IsThePictureOfTheOnePassDrawing) {
    for (const View& view : kViews) {
        for (const float y : kHeights) {
            SCOPED_TRACE(testing::Message() << view.width << "x" << view.height << ", camera " << y);
            colony.camera = {0.0f, y};
            auto draw = [&](const render::WorldTextures& t) { render::drawBackground(colony, t); };
            const Picture drawn = now(view, draw), expected = onePass(view, draw);
            EXPECT_EQ(drawn.drawCalls, 3) << "a layer was drawn the general way";
            EXPECT_EQ(expected.drawCalls, 1);
            const Difference d = difference(drawn.rgba, expected.rgba, view.width);
            EXPECT_LE(d.most, 2) << "at " << d.atX << "," << d.atY;
            EXPECT_LT(d.mean, 0.2);
            if (d.most > 2 || d.mean >= 0.2) {
                const std::string name = "background-" + std::to_string(view.width) + "-" +
                                         std::to_string(static_cast<int>(std::lround(-y * 100.0f)));
                save(name + "-now.png", view, drawn.rgba);
                save(name + "-before.png", view, expected.rgba);
            }
        }
    }
}

// The title screen, in every frame of the title and as it slides away,
// over the still background (drawn, then composed and copied from the
// cache) and over a moving one, drawn by what the layers hold against the
// one-pass drawing, from the same images; and with its images as they now
// go up, in 8 bits, against the images at their 16 bits, over the same
// background. (The two differences can meet: at a few pixels a frame the
// whole screen is then 3 levels off what it was.)
TEST_F(BackgroundDraw, TheTitleScreenIsUnchanged) {
    struct Images {
        kiln::Texture title1, title2, arrow, score, credits;
    };
    const Images loaded{kiln::loadTextureResource(131, "IMAGE"), kiln::loadTextureResource(132, "IMAGE"),
                        kiln::loadTextureResource(134, "IMAGE"), kiln::loadTextureResource(135, "IMAGE"),
                        kiln::loadTextureResource(136, "IMAGE")};
    const Images full{fullPrecision(131), fullPrecision(132), fullPrecision(134), fullPrecision(135),
                      fullPrecision(136)};
    const kiln::Font big = kiln::loadFontResource(133, "TTF", 80), small = kiln::loadFontResource(133, "TTF", 40);
    auto frame = [&](const View& view, bool byContent, const render::WorldTextures& world, const Images& images) {
        gfx::detail::Batch::instance().setLayersByContent(byContent);
        const Letterbox box = letterboxOf(view);
        const render::TitleScreen title{colony.camera.y, 1.3f,          4321,         765,
                                        images.title1,   images.title2, images.arrow, images.score,
                                        images.credits,  big,           small};
        Canvas canvas(view.width, view.height);
        render::drawGameScreen({box.scale, box.margin, colony, world, nullptr, false, 0.0f, big, small, title});
        canvas.read();
        gfx::detail::Batch::instance().setLayersByContent(true);
        return canvas.rgba();
    };
    for (const View& view : kViews) {
        for (const float y : {0.0f, 0.0f, 0.0f, -12.3f, -40.0f}) {
            SCOPED_TRACE(testing::Message() << view.width << "x" << view.height << ", camera " << y);
            colony.camera = {0.0f, y};
            const auto expected = frame(view, false, before, full);
            const Difference drawing = difference(frame(view, true, textures, full), expected, view.width);
            EXPECT_LE(drawing.most, 2) << "at " << drawing.atX << "," << drawing.atY;
            EXPECT_LT(drawing.mean, 0.2);
            const Difference images = difference(frame(view, false, before, loaded), expected, view.width);
            EXPECT_LE(images.most, 2) << "at " << images.atX << "," << images.atY;
            EXPECT_LT(images.mean, 0.2);
        }
    }
}
