// The letterbox: scale and margins at the window sizes players meet, the
// window -> world mapping at those sizes, and that a cell is picked exactly
// where it is drawn.
#include <cmath>

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include "app/Letterbox.h"
#include "sim/Colony.h"

namespace {

using namespace app;

struct LetterboxCase {
    int width, height;
    float scale;
    float marginX, marginY;
};

class LetterboxSizes : public testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxSizes, ScaleIsTheSmallerRatioAndMarginsAreWholeLeftovers) {
    const LetterboxCase c = GetParam();
    updateLetterbox(c.width, c.height);
    EXPECT_EQ(letterboxScale, c.scale); // bit-exact: the ratio rounded to float
    EXPECT_EQ(letterboxMargin.x, c.marginX);
    EXPECT_EQ(letterboxMargin.y, c.marginY);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LetterboxSizes,
                         testing::Values(LetterboxCase{1280, 720, 1.0f, 0, 0}, LetterboxCase{1920, 1080, 1.5f, 0, 0},
                                         LetterboxCase{1920, 1200, 1.5f, 0, 120}, LetterboxCase{1600, 900, 1.25f, 0, 0},
                                         LetterboxCase{800, 600, 0.625f, 0, 150},
                                         LetterboxCase{1024, 768, static_cast<float>(1024.0 / 1280.0), 0, 192},
                                         LetterboxCase{1366, 768, static_cast<float>(768.0 / 720.0), 1, 0},
                                         LetterboxCase{1920, 1017, static_cast<float>(1017.0 / 720.0), 112, 0},
                                         LetterboxCase{0, 0, 0.0f, 0, 0}, LetterboxCase{0, 720, 0.0f, 0, 720},
                                         LetterboxCase{1280, 0, 0.0f, 1280, 0}),
                         [](const testing::TestParamInfo<LetterboxCase>& testInfo) {
                             return std::to_string(testInfo.param.width) + "x" + std::to_string(testInfo.param.height);
                         });

TEST(Letterbox, RatiosRoundToAHairAboveTheirExactValues) {
    // The rounded ratios are what the table above pins; these say why the
    // margins come out as they do (the limiting axis keeps 0 or 1 pixel).
    updateLetterbox(1024, 768);
    EXPECT_GT(letterboxScale, 0.8);
    updateLetterbox(1366, 768);
    EXPECT_GT(letterboxScale, 16.0 / 15.0);
}

struct MappingCase {
    int width, height;
    glm::vec2 camera;
    glm::vec2 window;
    glm::vec2 world;
};

class WindowToWorld : public testing::TestWithParam<MappingCase> {};

TEST_P(WindowToWorld, MapsTheWindowPointToTheWorldPointDrawnUnderIt) {
    const MappingCase c = GetParam();
    updateLetterbox(c.width, c.height);
    const glm::vec2 w = windowToWorld(c.window, c.camera);
    EXPECT_NEAR(w.x, c.world.x, 1e-3);
    EXPECT_NEAR(w.y, c.world.y, 1e-3);
    // And back: the world point is drawn at that window point.
    const glm::vec2 back = worldToWindow(c.world, c.camera);
    EXPECT_NEAR(back.x, c.window.x, 1e-3);
    EXPECT_NEAR(back.y, c.window.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Points, WindowToWorld,
                         testing::Values(
                             // 1280 by 720, camera at rest: the centre is the first cell's home.
                             MappingCase{1280, 720, {0, 0}, {640, 360}, {0, 0}},
                             MappingCase{1280, 720, {0, 0}, {0, 0}, {-640, -360}},
                             MappingCase{1280, 720, {0, -1234.5f}, {1280, 720}, {640, -874.5f}},
                             // 1920 by 1200: 60-pixel bands above and below; a band point maps
                             // outside the virtual screen, unclamped.
                             MappingCase{1920, 1200, {0, -500}, {960, 600}, {0, -500}},
                             MappingCase{1920, 1200, {0, -500}, {0, 60}, {-640, -860}},
                             MappingCase{1920, 1200, {0, -500}, {0, 0}, {-640, -900}},
                             MappingCase{1920, 1200, {0, -500}, {1920, 1200}, {640, -100}},
                             // Full screen at 1920 by 1080.
                             MappingCase{1920, 1080, {0, 0}, {1500, 800}, {360, 800.0f / 1.5f - 360.0f}},
                             // Side bands: 1366 by 768 keeps one pixel, split in halves.
                             MappingCase{1366, 768, {0, 0}, {0.5f, 0}, {-640, -360}},
                             MappingCase{800, 600, {0, -40}, {400, 300}, {0, -40}},
                             MappingCase{800, 600, {0, 0}, {0, 0}, {-640, -480}}));

TEST(WindowToWorld, FullScreenPointIsOneThousandAcrossInTheVirtualScreen) {
    updateLetterbox(1920, 1080);
    const glm::vec2 w = windowToWorld({1500, 800}, {0, 0});
    EXPECT_FLOAT_EQ(w.x + 640.0f, 1000.0f);
    EXPECT_NEAR(w.y + 360.0f, 533.3333f, 1e-3);
    EXPECT_NEAR(w.y, 173.3333f, 1e-3);
}

TEST(WindowToWorld, WithoutAreaGivesAFinitePointThatHitsNoCell) {
    Colony colony;
    colony.setup();
    colony.reset();
    // Cells all over the arena, even on the walls.
    for (float x = -640; x <= 640; x += 20) colony.addCell({x, 0});
    const glm::ivec2 noArea[] = {{0, 0}, {0, 720}, {1280, 0}};
    for (const glm::ivec2 size : noArea) {
        updateLetterbox(size.x, size.y);
        ASSERT_EQ(letterboxScale, 0.0f);
        for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(640, 360), glm::vec2(-5, 1e9f)}) {
            const glm::vec2 w = windowToWorld(p, colony.camera);
            EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));
            EXPECT_EQ(colony.pick(w), nullptr);
        }
    }
}

// A cell is picked exactly where it is drawn: the window pixel nearest to a
// point inside a cell's body, mapped back, lands inside the body; a pixel
// well outside the rim does not.
TEST(WindowToWorld, CellsArePickedWhereTheyAreDrawnAtEverySize) {
    const glm::ivec2 sizes[] = {{1280, 720}, {1920, 1080}, {1920, 1200}, {1600, 900}, {800, 600},
                                {1024, 768}, {1366, 768},  {1920, 1017}, {3840, 2160}};
    const glm::vec2 cameras[] = {{0, 0}, {0, -517.25f}, {0, -123456.0f}};
    for (const glm::ivec2 size : sizes) {
        updateLetterbox(size.x, size.y);
        for (const glm::vec2 camera : cameras) {
            Colony colony;
            colony.setup();
            colony.reset();
            colony.clear();
            colony.camera = camera;
            const glm::vec2 centres[] = {camera, camera + glm::vec2(-600, -330), camera + glm::vec2(333.3f, 200.7f)};
            for (glm::vec2 c : centres) colony.addCell(c);
            for (std::size_t i = 0; i < colony.cells.size(); ++i) {
                Cell* cell = colony.cells[i];
                const glm::vec2 at = cell->position;
                SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " camera " << camera.y << " cell " << i);
                // The pixel under the centre, as a mouse event reports it.
                const glm::vec2 px = glm::round(worldToWindow(at, camera));
                EXPECT_EQ(colony.pick(windowToWorld(px, camera)), cell);
                // A round trip without the rounding comes back to the point.
                const glm::vec2 back = windowToWorld(worldToWindow(at, camera), camera);
                EXPECT_NEAR(back.x, at.x, 1e-2 + std::abs(at.x) * 1e-6);
                EXPECT_NEAR(back.y, at.y, 1e-2 + std::abs(at.y) * 1e-6);
                // Two body radii to the right is beside the cell.
                const glm::vec2 beside = glm::round(worldToWindow(at + glm::vec2(2 * cell->radius, 0), camera));
                EXPECT_EQ(colony.pick(windowToWorld(beside, camera)), nullptr);
            }
        }
    }
}

} // namespace
