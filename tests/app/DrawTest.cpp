// The pictures, drawn with real OpenGL (SDL's offscreen driver, Mesa): the
// title screen as placed on the first frame, the counters of a round and the
// title sliding away, the letterbox at 1920 by 1200. Each check draws the
// same state twice, once with one thing taken out, and looks at where the two
// pictures differ.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/GameHarness.h"

namespace {

using harness::Game;
using Pixels = std::vector<std::uint8_t>;

struct Rect {
    int x0, y0, x1, y1; // inclusive
    bool contains(const Rect& r, int slack = 1) const {
        return r.x0 >= x0 - slack && r.y0 >= y0 - slack && r.x1 <= x1 + slack && r.y1 <= y1 + slack;
    }
};

struct Diff {
    int count = 0;
    Rect box{1 << 30, 1 << 30, -1, -1};
    double meanX = 0;
};

// Pixels that differ by more than `tolerance` in any channel.
Diff diff(const Pixels& a, const Pixels& b, int width, int tolerance = 2) {
    Diff d;
    EXPECT_EQ(a.size(), b.size());
    const int n = static_cast<int>(std::min(a.size(), b.size()) / 4);
    double sumX = 0;
    for (int i = 0; i < n; ++i) {
        bool differs = false;
        for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c])) > tolerance;
        if (!differs) continue;
        const int x = i % width, y = i / width;
        ++d.count;
        sumX += x;
        d.box = {std::min(d.box.x0, x), std::min(d.box.y0, y), std::max(d.box.x1, x), std::max(d.box.y1, y)};
    }
    d.meanX = d.count ? sumX / d.count : 0;
    return d;
}

glm::ivec3 rgb(const Pixels& p, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[i], p[i + 1], p[i + 2]};
}

std::string describe(const Diff& d) {
    return std::to_string(d.count) + " pixels in (" + std::to_string(d.box.x0) + "," + std::to_string(d.box.y0) +
           ")-(" + std::to_string(d.box.x1) + "," + std::to_string(d.box.y1) + ")";
}

class Drawing : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<Game>(true);
        game->driver->frame(); // the first frame after start
    }
    std::unique_ptr<Game> game;
};

struct ImageCase {
    const char* name;
    kiln::Texture MainApp::*field;
    Rect rect; // where it lies on the first frame: top-left, size from the image
    // An image placed from this one's size, left out of both pictures.
    kiln::Texture MainApp::*dependent = nullptr;
};

TEST_F(Drawing, TheFirstFrameShowsTheTitleImagesInTheirPlaces) {
    MainApp& a = game->a();
    const ImageCase cases[] = {
        {"titleImage1", &MainApp::titleImage1, {420, 40, 420 + 392 - 1, 40 + 147 - 1}},
        {"titleImage2", &MainApp::titleImage2, {380, 140, 380 + 498 - 1, 140 + 148 - 1}},
        {"scoreImage", &MainApp::scoreImage, {10, 507, 10 + 214 - 1, 507 + 72 - 1}},
        // The score heading stands on the credits heading's height.
        {"creditsImage", &MainApp::creditsImage, {10, 639, 10 + 168 - 1, 639 + 41 - 1}, &MainApp::scoreImage},
    };
    // The texts are placed from the images' sizes: leave them out of both
    // pictures, so that only the image itself makes the difference.
    const kiln::Font big = a.bigFont, small = a.smallFont;
    a.bigFont.reset();
    a.smallFont.reset();
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout follows the images' own sizes.
        EXPECT_EQ((a.*c.field).getWidth(), c.rect.x1 - c.rect.x0 + 1);
        EXPECT_EQ((a.*c.field).getHeight(), c.rect.y1 - c.rect.y0 + 1);
        kiln::Texture kept, keptDependent;
        if (c.dependent) {
            keptDependent = a.*c.dependent;
            (a.*c.dependent).reset();
        }
        const Pixels full = game->redraw();
        const Pixels without = game->redraw(
            [&] {
                kept = a.*c.field;
                (a.*c.field).reset();
            },
            [&] { a.*c.field = kept; });
        if (c.dependent) a.*c.dependent = keptDependent;
        const Diff d = diff(full, without, 1280);
        EXPECT_GT(d.count, 300) << describe(d);
        EXPECT_TRUE(c.rect.contains(d.box)) << describe(d);
    }
    a.bigFont = big;
    a.smallFont = small;
}

TEST_F(Drawing, TheArrowsPointAtTheCentreFromBothSides) {
    MainApp& a = game->a();
    // The first frame's pulse: |cos(4 t)| * 40 with t one frame of title time.
    const float pulse = std::fabs(std::cos(4.0f * a.titleTime)) * 40.0f;
    const float w = static_cast<float>(a.arrowImage.getWidth());
    const int h = a.arrowImage.getHeight();
    const Pixels full = game->redraw();
    kiln::Texture kept;
    const Pixels without = game->redraw(
        [&] {
            kept = a.arrowImage;
            a.arrowImage.reset();
        },
        [&] { a.arrowImage = kept; });
    const Diff d = diff(full, without, 1280);
    const Rect both{int(640 - (w + pulse)), 360 - h / 2, int(std::ceil(640 + w + pulse)), 360 + h / 2};
    EXPECT_TRUE(both.contains(d.box)) << describe(d);
    EXPECT_GT(d.count, 2000) << describe(d);
    // One arrow each side, nothing between the tips.
    int left = 0, right = 0, between = 0;
    for (int y = both.y0; y <= both.y1; ++y)
        for (int x = both.x0; x <= both.x1; ++x) {
            const glm::ivec3 p = rgb(full, 1280, x, y), q = rgb(without, 1280, x, y);
            if (glm::all(glm::lessThanEqual(glm::abs(p - q), glm::ivec3(2)))) continue;
            if (x < 640 - pulse - 1)
                ++left;
            else if (x > 640 + pulse + 1)
                ++right;
            else
                ++between;
        }
    EXPECT_GT(left, 1000);
    EXPECT_GT(right, 1000);
    EXPECT_LT(std::abs(left - right), (left + right) / 20) << "the two arrows are not mirror images";
    EXPECT_EQ(between, 0);
}

TEST_F(Drawing, TheStartingCellShowsItsCyanAndYellowDiscsAtTheCentre) {
    Cell* cell = game->a().colony.cells[0];
    ASSERT_EQ(cell->position, glm::vec2(0, 0));
    const Pixels full = game->redraw();
    const Pixels without = game->redraw([&] { cell->position = {5000, 5000}; }, [&] { cell->position = {0, 0}; });
    const Diff d = diff(full, without, 1280, 1);
    // The two side discs of radius 10, two units either side along the spin.
    EXPECT_TRUE((Rect{640 - 13, 360 - 13, 640 + 13, 360 + 13}.contains(d.box))) << describe(d);
    // Below the centre only the cyan disc (0, 1, 0.9), above only the yellow
    // (1, 1, 0); a little to the side, off the white heading line.
    const glm::ivec3 below = rgb(full, 1280, 645, 369) - rgb(without, 1280, 645, 369);
    const glm::ivec3 above = rgb(full, 1280, 645, 351) - rgb(without, 1280, 645, 351);
    EXPECT_GT(below.g, 20);
    EXPECT_GT(below.b, 15);
    EXPECT_LE(below.r, 1);
    EXPECT_GT(above.r, 20);
    EXPECT_GT(above.g, 20);
    EXPECT_LE(above.b, 1);
    // A reset cell has no white core (its slipTimer is 3) and no green wave.
    const glm::ivec3 centre = rgb(full, 1280, 640, 360) - rgb(without, 1280, 640, 360);
    EXPECT_GT(centre.g, centre.r);
}

TEST_F(Drawing, DuringARoundTheCountersShowAtTheTopCentreAndTheTitleSlidesAway) {
    Game& g = *game;
    MainApp& a = g.a();
    // No counters on the title screen.
    const Pixels title = g.redraw();
    const Pixels titleAsIfPlaying = g.redraw(
        [&] {
            a.state = GameState::Playing;
            a.hudAlpha = 0.4f;
        },
        [&] {
            a.state = GameState::Title;
            a.hudAlpha = 0;
        });
    EXPECT_GT(diff(titleAsIfPlaying, title, 1280).count, 200) << "only a round draws the counters";

    g.click({0, 0});
    ASSERT_EQ(a.state, GameState::Playing);
    ASSERT_TRUE(g.runUntil([&] { return a.colony.camera.y <= -170.0f; }, 60 * 30))
        << "the camera never climbed 170 units";
    ASSERT_EQ(a.state, GameState::Playing);
    const Pixels round = g.redraw();
    const float hud = a.hudAlpha;
    EXPECT_GT(hud, 0.2f);
    const Pixels noCounters = g.redraw([&] { a.state = GameState::Title; }, [&] { a.state = GameState::Playing; });
    const Diff counters = diff(round, noCounters, 1280);
    EXPECT_GT(counters.count, 300) << describe(counters);
    EXPECT_TRUE((Rect{340, 0, 940, 160}.contains(counters.box))) << describe(counters);
    EXPECT_NEAR(counters.meanX, 640.0, 25.0);

    // The title is four times the climb further down: below the window, so
    // taking its images away changes nothing on screen.
    const Pixels noTitle = g.redraw(
        [&] {
            for (auto f : {&MainApp::titleImage1, &MainApp::titleImage2, &MainApp::arrowImage, &MainApp::scoreImage,
                           &MainApp::creditsImage})
                (a.*f).reset();
        },
        [] {});
    const Diff titleLeft = diff(round, noTitle, 1280);
    EXPECT_EQ(titleLeft.count, 0) << describe(titleLeft);
}

TEST(DrawingTitleSlide, PartWayUpTheTitleShowsFourTimesTheClimbLower) {
    Game g(true);
    MainApp& a = g.a();
    g.driver->frame();
    kiln::Texture kept;
    auto without = [&](float cameraY) {
        return g.redraw(
            [&] {
                a.colony.camera.y = cameraY;
                kept = a.titleImage1;
                a.titleImage1.reset();
            },
            [&] {
                a.colony.camera.y = 0;
                a.titleImage1 = kept;
            });
    };
    auto with = [&](float cameraY) {
        return g.redraw([&] { a.colony.camera.y = cameraY; }, [&] { a.colony.camera.y = 0; });
    };
    for (float climb : {0.0f, 50.0f, 100.0f, 150.0f}) {
        SCOPED_TRACE(climb);
        const Diff d = diff(with(-climb), without(-climb), 1280);
        const int top = 40 + static_cast<int>(4 * climb);
        if (top + 147 <= 720) {
            EXPECT_TRUE((Rect{420, top, 420 + 391, top + 146}.contains(d.box))) << describe(d);
            EXPECT_GT(d.count, 300);
        } else {
            EXPECT_GE(d.box.y0, top - 1) << describe(d);
        }
    }
    const Diff gone = diff(with(-170), without(-170), 1280);
    EXPECT_EQ(gone.count, 0) << describe(gone);
}

// Nothing is clipped to the virtual screen: at 1920 by 1200 the picture is
// the 1920 by 1080 one moved down by the 60-pixel band, and the bands show
// what the drawing puts beyond the virtual screen (the background tiles
// reach far past it), not black.
TEST(DrawingLetterbox, At1920By1200TheBandsShowTheWorldBeyondTheVirtualScreen) {
    Game g(true);
    g.driver->resizeTo(1920, 1080);
    g.driver->frame();
    const Pixels wide = g.redraw();
    g.driver->resizeTo(1920, 1200);
    const Pixels tall = g.redraw();
    ASSERT_EQ(wide.size(), 1920u * 1080u * 4u);
    ASSERT_EQ(tall.size(), 1920u * 1200u * 4u);

    // The virtual screen: rows 60 to 1139 equal rows 0 to 1079 of full screen.
    const Pixels middle(tall.begin() + 60 * 1920 * 4, tall.begin() + 1140 * 1920 * 4);
    const Diff shift = diff(middle, wide, 1920, 8);
    EXPECT_LT(shift.count, 1920 * 1080 / 200) << describe(shift);

    // The bands: the background layers carry on there.
    auto litRows = [&](int y0, int y1) {
        int lit = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 1920; x += 4) {
                const glm::ivec3 p = rgb(tall, 1920, x, y);
                lit += (p.r + p.g + p.b) > 0 ? 1 : 0;
            }
        return lit;
    };
    EXPECT_GT(litRows(0, 59), 60 * 480 / 2);
    EXPECT_GT(litRows(1140, 1199), 60 * 480 / 2);
}

} // namespace

namespace {

// Everything the drawing reads, field by field.
struct WorldRecord {
    std::vector<float> numbers;
    std::vector<const void*> identities;
    bool operator==(const WorldRecord&) const = default;
};
WorldRecord record(const MainApp& a) {
    WorldRecord r;
    auto put = [&](std::initializer_list<float> v) {
        for (float x : v) r.numbers.push_back(x);
    };
    put({a.mousePos.x, a.mousePos.y, float(static_cast<int>(a.state)), float(a.bestScore), float(a.lastScore),
         float(a.lastCombo), a.hudAlpha, a.titleTime, a.colony.camera.x, a.colony.camera.y, float(a.colony.score),
         float(a.colony.combo), a.colony.scoreAccumulator, a.colony.topY, a.colony.lastSpawnY});
    r.identities.push_back(a.hoveredCell);
    for (const Cell* c : a.colony.cells) {
        r.identities.push_back(c);
        put({c->position.x, c->position.y, c->direction.x, c->direction.y, c->growth, c->slipTimer, c->spreadTimer,
             c->dyingTimer, float(c->dying), c->radius, c->reach, c->spreadRadius, c->destroyRadius, c->spin,
             float(c->vanishPlayed), float(c->visible), c->blinkTimer});
    }
    for (const Spike* s : a.colony.spikes) {
        r.identities.push_back(s);
        put({s->position.x, s->position.y, s->age, s->angleA, s->angleB, s->angleC});
    }
    return r;
}

} // namespace

// The draw hook only reads: drawing a busy round, with the pointer on a
// ready cell (the slip preview), changes nothing in the game or the colony.
TEST(DrawingReadsOnly, DrawingARoundChangesNothingInTheGame) {
    Game g(true);
    MainApp& a = g.a();
    g.driver->frame();
    g.click({0, 0});
    for (int f = 0; f < 60 * 8 && a.state == GameState::Playing; ++f) {
        if (f % 40 == 0)
            if (Cell* c = g.readyCell()) g.click(c->position);
        g.driver->frame();
    }
    ASSERT_EQ(a.state, GameState::Playing);
    // Some cells dying, some with waves: put the pointer on a ready one.
    if (Cell* c = g.readyCell()) g.hover(c->position);
    g.driver->frame();
    const WorldRecord before = record(a);
    g.redraw();
    g.redraw([&] { a.state = GameState::Title; },
             [&] { a.state = GameState::Playing; }); // the title screen's drawing too
    EXPECT_EQ(record(a), before);
}

// The hovered cell is picked before the step; when the step's chain slips
// it, the frame's drawing still shows its slip preview, where it was.
TEST(DrawingReadsOnly, TheHoveredCellThatLeftInThisFrameStillGetsItsPreview) {
    Game g(true);
    MainApp& a = g.a();
    g.driver->frame();
    g.click({0, 0});
    Colony& colony = a.colony;
    colony.clear();
    colony.addCell({-200, 0});
    colony.addCell({-200, -30});
    Cell* target = colony.cells[1];
    ASSERT_TRUE(colony.slip(colony.cells[0]));
    bool left = false;
    for (int i = 0; i < 120 && !left; ++i) {
        g.hover(target->position);
        g.driver->frame();
        left = a.hoveredCell == target &&
               std::find(colony.cells.begin(), colony.cells.end(), target) == colony.cells.end();
    }
    ASSERT_TRUE(left) << "the chain never took the hovered cell";
    const Pixels with = g.driver->readPixels();
    const Pixels without = g.redraw([&] { a.hoveredCell = nullptr; }, [&] { a.hoveredCell = target; });
    const Diff d = diff(with, without, 1280);
    const glm::ivec2 at = g.pixelOf(target->position);
    const int reach = static_cast<int>(std::ceil(target->reach)) + 2;
    EXPECT_GT(d.count, 100) << describe(d);
    EXPECT_TRUE((Rect{at.x - reach, at.y - reach, at.x + reach, at.y + reach}.contains(d.box))) << describe(d);
}

namespace {

// Draws only the colony's background layers (no cells, spikes or title), the
// diamonds too or only the stripes, at a camera height.
Pixels backgroundOnly(Game& g, float cameraY, bool diamonds) {
    MainApp& a = g.a();
    std::vector<Cell*> cells;
    std::vector<Spike*> spikes;
    kiln::Texture keptDiamonds;
    MainApp saved(app::assets::noAssets()); // holds the title's handles meanwhile
    return g.redraw(
        [&] {
            cells.swap(a.colony.cells);
            spikes.swap(a.colony.spikes);
            a.colony.camera.y = cameraY;
            if (!diamonds) std::swap(keptDiamonds, a.worldTextures.diamondTexture);
            for (auto f : {&MainApp::titleImage1, &MainApp::titleImage2, &MainApp::arrowImage, &MainApp::scoreImage,
                           &MainApp::creditsImage})
                std::swap(saved.*f, a.*f);
            std::swap(saved.bigFont, a.bigFont);
            std::swap(saved.smallFont, a.smallFont);
        },
        [&] {
            cells.swap(a.colony.cells);
            spikes.swap(a.colony.spikes);
            a.colony.camera.y = 0;
            if (!diamonds) std::swap(keptDiamonds, a.worldTextures.diamondTexture);
            for (auto f : {&MainApp::titleImage1, &MainApp::titleImage2, &MainApp::arrowImage, &MainApp::scoreImage,
                           &MainApp::creditsImage})
                std::swap(saved.*f, a.*f);
            std::swap(saved.bigFont, a.bigFont);
            std::swap(saved.smallFont, a.smallFont);
        });
}

int litPixels(const Pixels& p, int width, int y0, int y1) {
    int lit = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::ivec3 c = rgb(p, width, x, y);
            lit += (c.r + c.g + c.b) > 0 ? 1 : 0;
        }
    return lit;
}

} // namespace

// The tiled layers cover the whole virtual screen at every camera height,
// the top included (the rows start three tiles above the centre); each
// quarter of the screen shows about as much of them as the others.
TEST(DrawingBackground, TheLayersCoverTheScreenAtEveryCameraHeight) {
    Game g(true);
    g.driver->frame();
    for (float cameraY : {0.0f, -50.0f, -127.9f, -1000.3f, -77777.0f}) {
        SCOPED_TRACE(cameraY);
        const Pixels p = backgroundOnly(g, cameraY, true);
        // The diamonds and stripes have gaps, so compare the halves and the
        // quarters of the screen with one another: a part left uncovered
        // would be black.
        const int quarters[] = {litPixels(p, 1280, 0, 179), litPixels(p, 1280, 180, 359), litPixels(p, 1280, 360, 539),
                                litPixels(p, 1280, 540, 719)};
        const int most = *std::max_element(std::begin(quarters), std::end(quarters));
        for (int q = 0; q < 4; ++q) EXPECT_GT(quarters[q], most / 3) << "quarter " << q;
        EXPECT_GT(most, 1280 * 180 / 4);
    }
}

// The stripes scroll down the screen by 0.2 x 8 = 1.6 units for each unit
// the camera climbs: at a climb of 10 the picture is the resting one moved
// down by 16 pixels.
TEST(DrawingBackground, TheStripesScrollDownAtOnePointSixTimesTheClimb) {
    Game g(true);
    g.driver->frame();
    const Pixels rest = backgroundOnly(g, 0.0f, false);
    const Pixels climbed = backgroundOnly(g, -10.0f, false);
    ASSERT_GT(litPixels(rest, 1280, 0, 719), 1280 * 720 / 4);
    const Pixels restTop(rest.begin(), rest.begin() + (720 - 16) * 1280 * 4);
    const Pixels climbedBelow(climbed.begin() + 16 * 1280 * 4, climbed.end());
    const Diff moved = diff(restTop, climbedBelow, 1280, 3);
    EXPECT_LT(moved.count, 1280 * 704 / 500) << describe(moved);
    // And it did move: unshifted, the two differ.
    const Diff same = diff(rest, climbed, 1280, 3);
    EXPECT_GT(same.count, 1280 * 720 / 50) << describe(same);
}

// A spike is three layers of the spiked ball around its position: red and
// translucent, turned, with an opaque red-to-pink one on top; it reaches
// about half the texture's diagonal beyond its centre.
TEST(DrawingSpikes, ASpikeIsDrawnRedAroundItsPosition) {
    Game g(true);
    MainApp& a = g.a();
    g.driver->frame();
    Spike* spike = a.colony.spikes[0];
    const glm::vec2 home = spike->position;
    const glm::vec2 at{-250.0f, 100.0f}; // drawn at (390, 460)
    const Pixels with = g.redraw([&] { spike->position = at; }, [&] { spike->position = home; });
    const Pixels without = g.redraw([&] { spike->position = {9000, 9000}; }, [&] { spike->position = home; });
    const Diff d = diff(with, without, 1280);
    ASSERT_GT(d.count, 2000) << describe(d);
    const int w = a.worldTextures.spikeTexture.getWidth();
    const int reach = static_cast<int>(std::ceil(std::sqrt(2.0) * w / 2)) + 8 + 2;
    EXPECT_TRUE((Rect{390 - reach, 460 - reach, 390 + reach, 460 + reach}.contains(d.box))) << describe(d);
    long long red = 0, green = 0, blue = 0;
    for (int y = d.box.y0; y <= d.box.y1; ++y)
        for (int x = d.box.x0; x <= d.box.x1; ++x) {
            const glm::ivec3 c = rgb(with, 1280, x, y) - rgb(without, 1280, x, y);
            red += c.r;
            green += c.g;
            blue += c.b;
        }
    EXPECT_GT(red, 3 * std::max(green, blue));
}
