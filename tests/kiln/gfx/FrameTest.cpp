// A whole game-like frame through the drawing layer: every operation in one
// picture, few draw calls, a picture that holds still for equal times, and
// a PNG of it in the build folder (test-output/kit-gfx-frame.png) for
// people to look at.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Gfx.h"
#include "examples/showcase/ShowcaseFrame.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"
#include "platform/kiln/png/PngWrite.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

class FrameTest : public kiln::test::GlTest {
protected:
    void SetUpDrawing() override {
        kiln::setResourceTable(embeddedResources());
        assets = kiln::showcase::loadAssets();
    }
    kiln::showcase::Assets assets;
};

// The hundreds of quads go in a dozen draw calls at most: shapes together,
// glyph runs and small sprites together, and the large images each in a
// batch of their own (sharing one would make every pixel of the batch
// sample every texture in it).
TEST_F(FrameTest, GameFrameTakesAtMostTwelveDrawCalls) {
    Canvas canvas(1280, 720);
    kiln::showcase::drawFrame(assets, 0.5f); // the first frame fills the glyph atlases
    gfx::flush();
    gfx::resetFrameStats();
    const glm::mat4 before = gfx::modelView();
    const int depth = gfx::modelViewDepth();
    kiln::showcase::drawFrame(assets, 0.5f);
    gfx::flush();
    const gfx::FrameStats stats = gfx::frameStats();
    EXPECT_LE(stats.drawCalls, 12);
    EXPECT_GE(stats.drawCalls, 1);
    // 100 x (5 discs + a line), the slip preview (4 quads), 40 x 3 spike
    // quads and 6 images are all on screen; of the 108 background tiles only
    // those in view are drawn; and the glyphs of four texts.
    const int onScreen = 600 + 4 + 120 + 6;
    EXPECT_GE(stats.vertices, (onScreen + 3 + 40) * 4);
    EXPECT_LT(stats.vertices, (onScreen + 108 + 120) * 4);
    EXPECT_EQ(gfx::modelView(), before);
    EXPECT_EQ(gfx::modelViewDepth(), depth);
    canvas.read();

    const std::filesystem::path dir = QB_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(kiln::writeFile((dir / "kit-gfx-frame.png").string(),
                                kiln::encodePng(canvas.width(), canvas.height(), canvas.rgba())));

    // The frame is cleared to opaque black and covered with coloured layers:
    // no pixel stays transparent and the picture is not one flat colour.
    int distinct = 0;
    kiln::test::Pixel last{};
    for (int y = 0; y < 720; y += 7) {
        for (int x = 0; x < 1280; x += 11) {
            const auto p = canvas.at(x, y);
            ASSERT_EQ(p.a, 255);
            if (p.r != last.r || p.g != last.g || p.b != last.b) ++distinct;
            last = p;
        }
    }
    EXPECT_GT(distinct, 1000);
}

TEST_F(FrameTest, SameTimeGivesTheSamePicture) {
    Canvas canvas(640, 360);
    gfx::scale(0.5f, 0.5f);
    kiln::showcase::drawFrame(assets, 1.25f);
    canvas.read();
    const auto first = canvas.rgba();
    kiln::showcase::drawFrame(assets, 1.25f);
    canvas.read();
    EXPECT_EQ(canvas.rgba(), first);
    kiln::showcase::drawFrame(assets, 1.5f);
    canvas.read();
    EXPECT_NE(canvas.rgba(), first) << "time does not move anything";
}

} // namespace
