// The background drawn by what its layers hold (the stripes as rectangles of
// one colour, the diamonds as copies of a sprite rendered at sub-pixel
// places) is the picture the one-pass drawing of the three layers, from the
// images at their full 16 bits, gave before: over a sweep of camera heights
// (sub-pixel steps, and the wrap of each layer's scroll) in the window, at
// full screen and at a letterbox scale where the cells are not a whole
// number of pixels apart.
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
#include "render/World.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"
#include "tests/kiln/gfx/PngWrite.h"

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

// The background as the game draws it in a window of this size: cleared to
// black, letterboxed, the view's centre at the virtual screen's.
std::vector<std::uint8_t> background(const View& view, const Colony& colony, const render::WorldTextures& textures) {
    Canvas canvas(view.width, view.height);
    gfx::clear({0, 0, 0, 1});
    const float ry = static_cast<float>(view.height / 720.0), rx = static_cast<float>(view.width / 1280.0);
    const float s = rx > ry ? ry : rx;
    const float mx = static_cast<float>(view.width - std::trunc(1280.0 * s));
    const float my = static_cast<float>(view.height - std::trunc(720.0 * s));
    gfx::pushModelView();
    gfx::translate(mx / 2.0f, my / 2.0f);
    gfx::scale(s, s);
    gfx::translate(640.0f, 360.0f);
    render::drawBackground(colony, textures);
    gfx::popModelView();
    canvas.read();
    return canvas.rgba();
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
    kiln::test::writeFile((dir / name).string(), kiln::test::encodePng8(view.width, view.height, rgba));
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
    // The picture now, and as the one-pass drawing gave it.
    std::vector<std::uint8_t> now(const View& v) {
        gfx::detail::Batch::instance().setLayersByContent(true);
        return background(v, colony, textures);
    }
    std::vector<std::uint8_t> onePass(const View& v) {
        gfx::detail::Batch::instance().setLayersByContent(false);
        auto picture = background(v, colony, before);
        gfx::detail::Batch::instance().setLayersByContent(true);
        return picture;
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

TEST_F(BackgroundDraw, IsThePictureOfTheOnePassDrawing) {
    for (const View& view : kViews) {
        for (const float y : kHeights) {
            SCOPED_TRACE(testing::Message() << view.width << "x" << view.height << ", camera " << y);
            colony.camera = {0.0f, y};
            const auto drawn = now(view);
            const auto expected = onePass(view);
            const Difference d = difference(drawn, expected, view.width);
            EXPECT_LE(d.most, 2) << "at " << d.atX << "," << d.atY;
            EXPECT_LT(d.mean, 0.2);
            if (d.most > 2 || d.mean >= 0.2) {
                const std::string name = "background-" + std::to_string(view.width) + "-" +
                                         std::to_string(static_cast<int>(std::lround(-y * 100.0f)));
                save(name + "-now.png", view, drawn);
                save(name + "-before.png", view, expected);
            }
        }
    }
}
