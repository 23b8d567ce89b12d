// What a tiled layer's picture holds (TileForm), how a pass is planned from
// it (LayerPlan) and the sprites of a cells layer (SpriteAtlas): pure
// arithmetic, no GL.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/LayerPlan.h"
#include "platform/kiln/gfx/SpriteAtlas.h"
#include "platform/kiln/gfx/TileForm.h"

namespace {

using kiln::gfx::detail::AtlasSpec;
using kiln::gfx::detail::LayerPass;
using kiln::gfx::detail::LayerPlan;
using kiln::gfx::detail::PlanStep;
using kiln::gfx::detail::Screen;
using kiln::gfx::detail::TileForm;
using Kind = TileForm::Kind;

// A w x h picture of 8-bit texels from a function of (x, y) giving RGBA.
using Texel = std::array<std::uint8_t, 4>;
std::vector<std::uint8_t> picture(int w, int h, const std::function<Texel(int, int)>& at) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Texel t = at(x, y);
            px.insert(px.end(), t.begin(), t.end());
        }
    return px;
}
Texel white(int alpha) { return {255, 255, 255, static_cast<std::uint8_t>(alpha)}; }

// A dot of alpha 200 at the centre of every 8 x 8 cell, its neighbours at 90.
Texel dots(int x, int y) {
    const int cx = x % 8, cy = y % 8;
    if (cx == 4 && cy == 4) return white(200);
    if (std::abs(cx - 4) + std::abs(cy - 4) == 1) return white(90);
    return white(0);
}

struct FormCase {
    const char* name;
    int width, height;
    std::function<Texel(int, int)> at;
    Kind kind;
    int cellWidth, cellHeight; // for Cells
};

TEST(TileForm, TellsRowsCellsAndTheRest) {
    const FormCase cases[] = {
        {"stripes across", 16, 12, [](int, int y) { return white(y % 5 == 0 ? 60 : 0); }, Kind::Rows, 0, 0},
        {"one flat colour", 4, 4,
         [](int, int) {
             return Texel{10, 20, 30, 40};
         },
         Kind::Rows, 0, 0},
        {"a grid of dots", 32, 16, dots, Kind::Cells, 8, 8},
        {"one dot, no grid", 9, 9, [](int x, int y) { return white(x == 4 && y == 4 ? 255 : 0); }, Kind::General, 0, 0},
        {"two dots across", 18, 9, [](int x, int y) { return white(x % 9 == 4 && y == 4 ? 255 : 0); }, Kind::Cells, 9,
         9},
        {"stripes down", 12, 12, [](int x, int) { return white(x % 3 == 0 ? 60 : 0); }, Kind::General, 0, 0},
        {"dots reaching the cell's edge", 16, 16,
         [](int x, int y) { return white(x % 8 == 7 && y % 8 == 3 ? 100 : 0); }, Kind::General, 0, 0},
        {"ink on the picture's rim", 10, 10, [](int x, int y) { return white(x == 0 && y == 5 ? 100 : 0); },
         Kind::General, 0, 0},
        {"a gradient", 16, 16, [](int x, int y) { return white(x * 8 + y); }, Kind::General, 0, 0},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> px = picture(c.width, c.height, c.at);
        const TileForm form = kiln::gfx::detail::tileFormOf(c.width, c.height, px.data());
        EXPECT_EQ(form.kind, c.kind);
        if (c.kind == Kind::Rows) {
            ASSERT_EQ(form.rows.size(), static_cast<std::size_t>(c.height));
            for (int y = 0; y < c.height; ++y) {
                const Texel t = c.at(0, y);
                EXPECT_FLOAT_EQ(form.rows[static_cast<std::size_t>(y)].a, t[3] / 255.0f) << y;
                EXPECT_FLOAT_EQ(form.rows[static_cast<std::size_t>(y)].r, t[0] / 255.0f) << y;
            }
        }
        if (c.kind == Kind::Cells) {
            EXPECT_EQ(form.cellWidth, c.cellWidth);
            EXPECT_EQ(form.cellHeight, c.cellHeight);
        }
    }
}

// The cell's ink box holds its drawn texels and one clear texel all round,
// and its texels; the steepest step is that of the premultiplied alpha.
TEST(TileForm, ACellKeepsItsInkWithTheRingFilteringBlendsIn) {
    const std::vector<std::uint8_t> px = picture(32, 16, dots);
    const TileForm form = kiln::gfx::detail::tileFormOf(32, 16, px.data());
    ASSERT_EQ(form.kind, Kind::Cells);
    EXPECT_EQ(form.inkX0, 2);
    EXPECT_EQ(form.inkY0, 2);
    EXPECT_EQ(form.inkX1, 7);
    EXPECT_EQ(form.inkY1, 7);
    ASSERT_EQ(form.ink.size(), 25u);
    EXPECT_FLOAT_EQ(form.ink[2 * 5 + 2].a, 200 / 255.0f); // the dot, at (4, 4)
    EXPECT_FLOAT_EQ(form.ink[0].a, 0.0f);
    EXPECT_FLOAT_EQ(form.stepX, 110 / 255.0f);
    EXPECT_FLOAT_EQ(form.stepY, 110 / 255.0f);
}

// 16-bit pictures keep their precision in the form: the stripes' opacity
// is 0.05 to a 16-bit step, not to a byte's.
TEST(TileForm, SixteenBitRowsKeepTheirPrecision) {
    std::vector<std::uint16_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            px.insert(px.end(), {65535, 65535, 65535, static_cast<std::uint16_t>(y ? 3277 : 0)});
    const TileForm form = kiln::gfx::detail::tileFormOf(3, 4, px.data());
    ASSERT_EQ(form.kind, Kind::Rows);
    EXPECT_FLOAT_EQ(form.rows[1].a, 3277.0f / 65535.0f);
}

// -- The plan -------------------------------------------------------------------

// A pass of one layer of `form` (a texture of w x h texels) under a pixel-
// sized window projection, each texel `scale` pixels, the tile's corner at
// (x0, y0) pixels.
struct OneLayer {
    TileForm form;
    int w, h;
    LayerPass pass;
};
OneLayer oneLayer(TileForm form, int w, int h, double scale, double x0, double y0, glm::vec4 tint) {
    OneLayer l{std::move(form), w, h, {}};
    LayerPass& p = l.pass;
    p.count = 1;
    p.textures[0] = 7;
    p.serials[0] = 1;
    p.sources[0] = {&l.form, w, h};
    p.tints[0] = tint;
    // Window units are pixels here: (x - x0) / (w scale) tiles across.
    p.maps[0][0] = static_cast<float>(1.0 / (w * scale));
    p.maps[0][3] = static_cast<float>(1.0 / (h * scale));
    p.maps[0][4] = static_cast<float>(-x0 / (w * scale));
    p.maps[0][5] = static_cast<float>(-y0 / (h * scale));
    p.blended = true;
    return l;
}

Screen pixelScreen(int w, int h) {
    glm::mat4 p(1.0f);
    p[0][0] = 2.0f / static_cast<float>(w);
    p[1][1] = -2.0f / static_cast<float>(h);
    p[3][0] = -1.0f;
    p[3][1] = 1.0f;
    return kiln::gfx::detail::screenOf(p, w, h);
}

TileForm rowsForm(std::vector<float> alphas) {
    TileForm f;
    f.kind = Kind::Rows;
    for (float a : alphas) f.rows.push_back(glm::vec4(1.0f, 1.0f, 1.0f, a));
    return f;
}

// Rows at 4 pixels a texel: between rows of one alpha the rectangles are
// runs of that colour; where two rows meet, the colour ramps over the 4
// pixels between their centres, a rectangle a level.
TEST(LayerPlan, RowsBecomeRunsOfOneColourOverTheBackdrop) {
    OneLayer l = oneLayer(rowsForm({0.0f, 0.0f, 1.0f, 1.0f}), 2, 4, 4.0, 0.0, 0.0, {1.0f, 1.0f, 1.0f, 0.5f});
    l.pass.overBackdrop = true;
    l.pass.backdrop = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    LayerPlan plan;
    kiln::gfx::detail::planLayers(l.pass, pixelScreen(10, 16), true, 4096, plan);
    ASSERT_EQ(plan.count, 1);
    const PlanStep& s = plan.steps[0];
    ASSERT_EQ(s.kind, PlanStep::Kind::Rects);
    EXPECT_TRUE(s.opaque);
    // Rows 0..5 show row 0 and 1 (clear: the backdrop, left out); the ramp
    // from row 1's centre (y 6) to row 2's (y 10); rows 10..16 are solid, at
    // half the tint's alpha (0.5 of white over black: 128), and the
    // rectangles join up row after row to the bottom.
    ASSERT_FALSE(s.rects.empty());
    EXPECT_EQ(s.rects.front().y0, 6);
    EXPECT_EQ(s.rects.back().y1, 16);
    for (std::size_t i = 1; i < s.rects.size(); ++i) EXPECT_EQ(s.rects[i].y0, s.rects[i - 1].y1);
    EXPECT_EQ(s.rects.back().y0, 10);
    EXPECT_EQ(s.rects.back().colour, (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
    for (const auto& r : s.rects) EXPECT_EQ(r.x1 - r.x0, 10);
    // The ramp: a quarter, then three quarters of the way.
    ASSERT_EQ(s.rects.size(), 5u);
    EXPECT_EQ(s.rects[0].colour[0], 16); // pixel 6's centre is 1/8 of the way: 0.0625 of 0.5 * 255
    EXPECT_EQ(s.rects[1].colour[0], 48);
    EXPECT_EQ(s.rects[2].colour[0], 80);
    EXPECT_EQ(s.rects[3].colour[0], 112);
}

// Not over a known backdrop the rectangles are premultiplied and the clear
// rows make none; a turned view draws the layer the general way.
TEST(LayerPlan, RowsOverAnythingArePremultipliedAndTurnedRowsGoTheGeneralWay) {
    OneLayer l = oneLayer(rowsForm({0.0f, 1.0f}), 2, 2, 4.0, 0.0, 0.0, {1.0f, 0.5f, 0.0f, 0.5f});
    LayerPlan plan;
    kiln::gfx::detail::planLayers(l.pass, pixelScreen(8, 8), true, 4096, plan);
    ASSERT_EQ(plan.steps[0].kind, PlanStep::Kind::Rects);
    EXPECT_FALSE(plan.steps[0].opaque);
    for (const auto& r : plan.steps[0].rects) EXPECT_GT(r.colour[3], 0);
    const auto& solid = plan.steps[0].rects.back();
    EXPECT_EQ(solid.colour, (std::array<std::uint8_t, 4>{128, 64, 0, 128}));

    l.pass.maps[0][1] = 0.01f; // rows that run across the screen at a slant
    kiln::gfx::detail::planLayers(l.pass, pixelScreen(8, 8), true, 4096, plan);
    EXPECT_EQ(plan.steps[0].kind, PlanStep::Kind::General);
    kiln::gfx::detail::planLayers(l.pass, pixelScreen(8, 8), false, 4096, plan);
    EXPECT_EQ(plan.steps[0].kind, PlanStep::Kind::General);
}

// Softer dots, for sprites: centre 24, neighbours 12, the steepest step
// 12/255 (3 levels a pixel at 4 pixels a texel: 3 places each way).
Texel softDots(int x, int y) {
    const int cx = x % 8, cy = y % 8;
    if (cx == 4 && cy == 4) return white(24);
    if (std::abs(cx - 4) + std::abs(cy - 4) == 1) return white(12);
    return white(0);
}

TileForm dotsForm() {
    const std::vector<std::uint8_t> px = picture(32, 16, dots);
    return kiln::gfx::detail::tileFormOf(32, 16, px.data());
}

TileForm softDotsForm() {
    const std::vector<std::uint8_t> px = picture(32, 16, softDots);
    return kiln::gfx::detail::tileFormOf(32, 16, px.data());
}

struct CellCase {
    const char* name;
    double scale, x0, y0; // pixels a texel; the tile's corner
    bool whole;           // the cells a whole number of pixels apart
};

// Every copy's sprite has its ink start within half a place of where it
// lies exactly; cells a whole number of pixels apart all fall on one place
// across; every cell whose centre is on screen has a copy over it; copies
// never overlap.
TEST(LayerPlan, EveryCellIsCopiedAtItsNearestSubPixelPlace) {
    const CellCase cases[] = {
        {"a whole pitch", 4.0, 3.25, 1.5, true},
        {"a whole pitch, on the pixel", 4.0, -64.0, 0.0, true},
        {"a pitch of 32.8 pixels", 4.1, 0.4, -7.3, false},
        {"a pitch of 26.4 pixels", 3.3, -100.7, 13.9, false},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        OneLayer l = oneLayer(softDotsForm(), 32, 16, c.scale, c.x0, c.y0, {1, 1, 1, 1});
        ASSERT_EQ(l.form.kind, Kind::Cells);
        LayerPlan plan;
        const int sw = 300, sh = 120;
        kiln::gfx::detail::planLayers(l.pass, pixelScreen(sw, sh), true, 4096, plan);
        ASSERT_EQ(plan.count, 1);
        const PlanStep& s = plan.steps[0];
        ASSERT_EQ(s.kind, PlanStep::Kind::Copies);
        const AtlasSpec& a = s.atlas;
        EXPECT_GE(a.phasesX, 3);
        EXPECT_GE(a.phasesY, 3);
        if (c.whole)
            EXPECT_EQ(a.placeCountX, 1);
        else
            EXPECT_GT(a.placeCountX, 1);
        for (const auto& copy : s.copies) {
            EXPECT_GE(a.spriteOf(copy.placeX, copy.placeY), 0);
            if (copy.cutX != 0 || copy.cutY != 0) continue;
            // The cell whose ink starts nearest this copy: ink from texel 2
            // of each 8-texel cell, `scale` pixels a texel.
            const double pitch = 8 * c.scale;
            const double inkX = c.x0 + 2 * c.scale, inkY = c.y0 + 2 * c.scale;
            const double kx = std::round((copy.x0 - inkX) / pitch), ky = std::round((copy.y0 - inkY) / pitch);
            const double exactX = inkX + kx * pitch, exactY = inkY + ky * pitch;
            EXPECT_LE(std::fabs(copy.x0 + static_cast<double>(copy.placeX) / a.phasesX - exactX),
                      0.5 / a.phasesX + 1e-6);
            EXPECT_LE(std::fabs(copy.y0 + static_cast<double>(copy.placeY) / a.phasesY - exactY),
                      0.5 / a.phasesY + 1e-6);
        }
        for (int ky = -5; ky < 10; ++ky)
            for (int kx = -5; kx < 20; ++kx) {
                const double cx = c.x0 + (kx * 8 + 4.5) * c.scale, cy = c.y0 + (ky * 8 + 4.5) * c.scale;
                if (cx < 0 || cy < 0 || cx >= sw || cy >= sh) continue;
                int over = 0;
                for (const auto& copy : s.copies)
                    over += cx >= copy.x0 && cx < copy.x1 && cy >= copy.y0 && cy < copy.y1 ? 1 : 0;
                EXPECT_EQ(over, 1) << "cell " << kx << "," << ky;
            }
    }
}

// A mirrored view, a layer too steep for the places the atlas can hold, an
// atlas larger than the largest texture and a pass drawn without blending
// all take the general way.
TEST(LayerPlan, CellsTheAtlasCannotServeGoTheGeneralWay) {
    struct Case {
        const char* name;
        std::function<void(OneLayer&)> change;
        int maxTexture;
    };
    const Case cases[] = {
        {"mirrored", [](OneLayer& l) { l.pass.maps[0][0] = -l.pass.maps[0][0]; }, 4096},
        {"turned", [](OneLayer& l) { l.pass.maps[0][2] = 0.001f; }, 4096},
        {"too steep", [](OneLayer& l) { l.form = dotsForm(); }, 4096},
        {"too large", [](OneLayer&) {}, 16},
        {"no blending", [](OneLayer& l) { l.pass.blended = false; }, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneLayer l = oneLayer(softDotsForm(), 32, 16, 4.0, 0.0, 0.0, {1, 1, 1, 1});
        c.change(l);
        l.pass.sources[0].form = &l.form;
        LayerPlan plan;
        kiln::gfx::detail::planLayers(l.pass, pixelScreen(100, 100), true, c.maxTexture, plan);
        ASSERT_EQ(plan.count, 1);
        EXPECT_EQ(plan.steps[0].kind, PlanStep::Kind::General);
    }
}

// Layers go in order; general ones next to each other share one step.
TEST(LayerPlan, GeneralLayersNextToEachOtherShareAStep) {
    OneLayer l = oneLayer(softDotsForm(), 32, 16, 4.0, 0.0, 0.0, {1, 1, 1, 1});
    const TileForm rows = rowsForm({0.0f, 0.5f});
    LayerPass& p = l.pass;
    p.count = 3;
    for (int i = 1; i < 3; ++i) {
        std::copy(p.maps[0], p.maps[0] + 6, p.maps[i]);
        p.tints[i] = p.tints[0];
    }
    p.sources[0] = {nullptr, 32, 16}; // general
    p.sources[1] = {nullptr, 32, 16}; // general
    p.sources[2] = {&rows, 32, 16};   // rows
    LayerPlan plan;
    kiln::gfx::detail::planLayers(p, pixelScreen(64, 64), true, 4096, plan);
    ASSERT_EQ(plan.count, 2);
    EXPECT_EQ(plan.steps[0].kind, PlanStep::Kind::General);
    EXPECT_EQ(plan.steps[0].firstLayer, 0);
    EXPECT_EQ(plan.steps[0].layerCount, 2);
    EXPECT_EQ(plan.steps[1].kind, PlanStep::Kind::Rects);
    EXPECT_EQ(plan.steps[1].firstLayer, 2);
    EXPECT_FALSE(plan.steps[1].opaque) << "drawn after the first step, over what it left";
}

// -- The sprites ------------------------------------------------------------------

// The sprites of one cell at every place: each holds the same ink (a shift
// moves it, it does not change it), and from one place to the next the ink's
// centre moves by exactly one place, 1/phases of a pixel, across and down.
TEST(SpriteAtlas, EachPlaceIsTheSameInkMovedByOnePlace) {
    // Cones in 16 x 16 cells, 30/255 a texel down their slopes, 8 pixels a
    // texel: 4 places each way.
    const std::vector<std::uint8_t> cones = picture(32, 32, [](int x, int y) {
        return white(std::max(0, 160 - 30 * (std::abs(x % 16 - 8) + std::abs(y % 16 - 8))));
    });
    OneLayer l =
        oneLayer(kiln::gfx::detail::tileFormOf(32, 32, cones.data()), 32, 32, 8.0, 0.0, 0.0, {1.0f, 0.5f, 0.25f, 1.0f});
    ASSERT_EQ(l.form.kind, Kind::Cells);
    AtlasSpec a;
    LayerPlan plan;
    kiln::gfx::detail::planLayers(l.pass, pixelScreen(64, 64), true, 4096, plan);
    ASSERT_EQ(plan.steps[0].kind, PlanStep::Kind::Copies);
    a = kiln::gfx::detail::withEveryPlaceAcross(plan.steps[0].atlas, 4096);
    EXPECT_EQ(a.phasesX, 4);
    EXPECT_EQ(a.phasesY, 4);
    ASSERT_GT(a.columns, 0);
    struct Ink {
        double sum = 0, x = 0, y = 0;
    };
    auto inkOf = [&](int placeX, int placeY) {
        std::vector<std::uint8_t> rgba;
        kiln::gfx::detail::renderSprite(a, l.form, a.spriteOf(placeX, placeY), rgba);
        EXPECT_EQ(rgba.size(), static_cast<std::size_t>(a.spriteWidth) * static_cast<std::size_t>(a.spriteHeight) * 4);
        Ink ink;
        for (int y = 0; y < a.spriteHeight; ++y)
            for (int x = 0; x < a.spriteWidth; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.spriteWidth) +
                                        static_cast<std::size_t>(x)) *
                                       4;
                const double alpha = rgba[at + 3];
                // Premultiplied by the tint: red is the alpha, green half of it.
                EXPECT_NEAR(rgba[at + 0], alpha, 1.0);
                EXPECT_NEAR(rgba[at + 1], alpha / 2, 1.0);
                ink.sum += alpha;
                ink.x += alpha * (x + 0.5);
                ink.y += alpha * (y + 0.5);
            }
        ink.x /= ink.sum;
        ink.y /= ink.sum;
        return ink;
    };
    const Ink home = inkOf(0, 0);
    ASSERT_GT(home.sum, 0);
    // At place 0 the cone's centre (texel 8 of its cell) is where the texels
    // put it: from the ink box's first texel, 8 pixels a texel.
    EXPECT_NEAR(home.x, (8.5 - l.form.inkX0) * 8.0, 0.02);
    EXPECT_NEAR(home.y, (8.5 - l.form.inkY0) * 8.0, 0.02);
    for (int py = 0; py < a.phasesY; ++py)
        for (int px = 0; px < a.phasesX; ++px) {
            SCOPED_TRACE(testing::Message() << "place " << px << "," << py);
            const Ink ink = inkOf(px, py);
            EXPECT_NEAR(ink.sum, home.sum, 0.005 * home.sum);
            EXPECT_NEAR(ink.x - home.x, static_cast<double>(px) / a.phasesX, 0.02);
            EXPECT_NEAR(ink.y - home.y, static_cast<double>(py) / a.phasesY, 0.02);
        }
}

} // namespace
