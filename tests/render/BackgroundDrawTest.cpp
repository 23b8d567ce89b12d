// The background drawn in one pass is, pixel for pixel, the background as
// three passes of tiles drew it: the stripes, then the yellow and the blue
// diamonds, each tiled from three rows above the centre with its scroll
// offset, at several heights of the camera and letterbox scales.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

// One layer as the three-pass drawing tiled it.
void tileLayer(const Colony& colony, const kiln::Texture& texture, float scrollFactor, float tileScale) {
    const int tw = texture.getWidth(), th = texture.getHeight();
    gfx::pushModelView();
    gfx::scale(tileScale, tileScale, 1.0f);
    const float offset = std::fmod(colony.camera.y * scrollFactor, static_cast<float>(th));
    const int rows = (colony.height + th - 1) / th;
    int cols = (colony.width + tw - 1) / tw;
    if (cols % 2 != 0) cols += 1;
    for (int r = -3; r < rows; ++r) {
        const float y = static_cast<float>(r * th) - offset;
        for (int c = -cols / 2; c < cols / 2; ++c) gfx::draw(texture, glm::vec2(static_cast<float>(c * tw), y));
    }
    gfx::popModelView();
}

void threePasses(const Colony& colony, const render::WorldTextures& t) {
    gfx::color(0.0f, 1.0f, 127.0f / 255.0f, 0.5f);
    tileLayer(colony, t.stripeTexture, 0.2f, 8.0f);
    gfx::color(1.0f, 213.0f / 255.0f, 0.0f, 1.0f);
    tileLayer(colony, t.diamondTexture, 0.5f, 4.0f);
    gfx::color(0.0f, 17.0f / 255.0f, 1.0f, 1.0f);
    tileLayer(colony, t.diamondTexture, 0.6f, 4.0f);
}

template <class Draw>
std::vector<std::uint8_t> picture(int width, int height, float letterbox, Canvas::Format format, Draw draw) {
    Canvas canvas(width, height, format);
    gfx::clear({0, 0, 0, 1});
    gfx::pushModelView();
    gfx::translate(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
    gfx::scale(letterbox, letterbox, 1.0f);
    draw();
    gfx::popModelView();
    canvas.read();
    return canvas.rgba();
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        most = std::max(most, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return most;
}

class BackgroundDraw : public kiln::test::GlTest {
protected:
    void SetUpDrawing() override { kiln::setResourceTable(embeddedResources()); }
};

} // namespace

TEST_F(BackgroundDraw, OnePassMatchesTheThreeTiledPasses) {
    const render::WorldTextures textures = render::loadWorldTextures(kiln::loadTextureResource);
    Colony colony;
    colony.setup();
    struct Case {
        float cameraY;
        int width, height;
        float letterbox;
    };
    for (const Case& c : {Case{0.0f, 640, 360, 0.5f}, Case{-127.9f, 640, 360, 0.5f}, Case{-1000.3f, 720, 405, 0.5625f},
                          Case{-77777.0f, 640, 400, 0.5f}}) {
        SCOPED_TRACE(c.cameraY);
        colony.camera = {0.0f, c.cameraY};
        // In a float framebuffer nothing is rounded between the passes.
        const auto exact =
            picture(c.width, c.height, c.letterbox, Canvas::Format::Float32, [&] { threePasses(colony, textures); });
        const auto drawn = picture(c.width, c.height, c.letterbox, Canvas::Format::Float32,
                                   [&] { render::drawBackground(colony, textures); });
        EXPECT_LE(largestDifference(drawn, exact), 1);
        // In the window's framebuffer the three passes round after each one.
        const auto rounded =
            picture(c.width, c.height, c.letterbox, Canvas::Format::Rgba8, [&] { threePasses(colony, textures); });
        const auto drawn8 = picture(c.width, c.height, c.letterbox, Canvas::Format::Rgba8,
                                    [&] { render::drawBackground(colony, textures); });
        EXPECT_LE(largestDifference(drawn8, rounded), 2);
        // The last layer's colour is current afterwards, as after the passes.
        EXPECT_EQ(gfx::currentColor(), gfx::ColorA(0.0f, 17.0f / 255.0f, 1.0f, 1.0f));
    }
}
