// The title screen's layout, drawn with real OpenGL through the game's draw
// hook: every text block's ink stays clear of the other blocks and of the
// images it must not touch, and lies inside the virtual screen, for the
// arrows' pulse at its widest and closest and for results of one and of
// eight digits.
//
// The window fits the virtual screen's width at the scale of a 1280, 1366 or
// 1920 pixel wide screen, and is a quarter of the screen's height taller:
// the letterbox leaves a band above and below the virtual screen, where
// whatever the title draws beyond the screen's bottom edge still shows.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/GameHarness.h"

namespace {

using harness::Game;
using Pixels = std::vector<std::uint8_t>;

// A window whose width fits the virtual screen at `scale` and whose height
// leaves bands of a quarter of the screen's height above and below it.
struct Window {
    int width, height;
    float scale; // window pixels per virtual unit
    int band;    // window rows above the virtual screen

    static Window at(float scale) {
        const int width = static_cast<int>(std::lround(1280.0f * scale));
        const int height = static_cast<int>(std::lround(900.0f * scale));
        const float fitted = static_cast<float>(width) / 1280.0f;
        return {width, height, fitted, (height - static_cast<int>(720.0 * fitted)) / 2};
    }
    // Virtual y of the top of a window row, and the other way round.
    float virtualY(int row) const { return static_cast<float>(row - band) / scale; }
    int row(float virtualY) const { return band + static_cast<int>(std::floor(virtualY * scale)); }
};

// Ink of one thing: the window pixels a picture changes when the thing is
// left out of it.
struct Ink {
    std::string name;
    Window window{};
    std::vector<std::uint8_t> mask;                   // window pixels
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // window pixels, inclusive
    int count = 0;

    bool at(int x, int y) const {
        return x >= 0 && x < window.width && y >= 0 && y < window.height &&
               mask[static_cast<std::size_t>(y) * window.width + x];
    }
    // The rows on the virtual screen: the top of the first, the bottom of
    // the last.
    float top() const { return window.virtualY(y0); }
    float bottom() const { return window.virtualY(y1 + 1); }
    std::string describe() const {
        char text[160];
        std::snprintf(text, sizeof text, "%s rows %.0f-%.0f, columns %.0f-%.0f", name.c_str(), top(), bottom() - 1,
                      x0 / window.scale, (x1 + 1) / window.scale - 1);
        return text;
    }
};

// The pixels where two pictures differ, limited to the virtual rows from
// fromY to toY (a font draws two texts: the rows tell them apart).
Ink inkBetween(const std::string& name, const Window& w, const Pixels& with, const Pixels& without, float fromY = -1e9f,
               float toY = 1e9f) {
    Ink ink;
    ink.name = name;
    ink.window = w;
    ink.mask.assign(static_cast<std::size_t>(w.width) * w.height, 0);
    EXPECT_EQ(with.size(), without.size());
    EXPECT_EQ(with.size(), ink.mask.size() * 4);
    if (with.size() != ink.mask.size() * 4 || without.size() != with.size()) return ink;
    for (int y = 0; y < w.height; ++y) {
        if (w.virtualY(y) < fromY || w.virtualY(y) > toY) continue;
        for (int x = 0; x < w.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * w.width + x) * 4;
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(with[i + c]) - int(without[i + c])) > 2;
            if (!differs) continue;
            ink.mask[i / 4] = 1;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x);
            ink.x1 = std::max(ink.x1, x);
            ink.y0 = std::min(ink.y0, y);
            ink.y1 = std::max(ink.y1, y);
        }
    }
    return ink;
}

// The virtual units between two blocks one above the other: negative when
// they share rows.
float rowGap(const Ink& upper, const Ink& lower) { return lower.top() - upper.bottom(); }

bool boxesOverlap(const Ink& a, const Ink& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

// The smallest distance, in whole window pixels along either axis, between
// an ink pixel of `a` and one of `b`, searched up to `limit`; limit + 1 when
// none is that close.
int inkDistance(const Ink& a, const Ink& b, int limit) {
    int best = limit + 1;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x) {
            if (!a.at(x, y)) continue;
            for (int dy = -limit; dy <= limit; ++dy)
                for (int dx = -limit; dx <= limit; ++dx)
                    if (b.at(x + dx, y + dy)) best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
        }
    return best;
}

struct Title {
    Ink inTarvo, clickToPlay, results, credits;
    Ink titleImage1, titleImage2, arrows, scoreImage, creditsImage;
};

// Draws the title screen as it stands, and then once without each font and
// each image, and sorts the differences into the blocks.
Title measure(Game& g, const Window& w) {
    MainApp& a = g.a();
    // Leaves the fields out of one picture, put back afterwards.
    auto without = [&](std::initializer_list<kiln::Texture MainApp::*> images,
                       std::initializer_list<kiln::Font MainApp::*> fonts) {
        std::vector<kiln::Texture> keptImages;
        std::vector<kiln::Font> keptFonts;
        return g.redraw(
            [&] {
                for (auto f : images) keptImages.push_back(std::exchange(a.*f, {}));
                for (auto f : fonts) keptFonts.push_back(std::exchange(a.*f, {}));
            },
            [&] {
                std::size_t i = 0;
                for (auto f : images) a.*f = keptImages[i++];
                i = 0;
                for (auto f : fonts) a.*f = keptFonts[i++];
            });
    };
    const auto big = &MainApp::bigFont, small = &MainApp::smallFont;
    Title t;
    // bigFont draws "in Tarvo" high up and the results low down; smallFont
    // "Click to Play" under the arrows and the credits at the bottom.
    const Pixels full = g.redraw();
    const Pixels noBig = without({}, {big});
    const Pixels noSmall = without({}, {small});
    t.inTarvo = inkBetween("\"in Tarvo\"", w, full, noBig, -1e9f, 360);
    t.results = inkBetween("results", w, full, noBig, 360, 1e9f);
    t.clickToPlay = inkBetween("\"Click to Play\"", w, full, noSmall, -1e9f, 560);
    t.credits = inkBetween("credits", w, full, noSmall, 560, 1e9f);
    // The texts and the score heading are placed from the headings' sizes:
    // an image is measured with the texts, and with what is placed from its
    // size, left out of both pictures.
    const Pixels noText = without({}, {big, small});
    auto image = [&](const char* name, kiln::Texture MainApp::*field) {
        return inkBetween(name, w, noText, without({field}, {big, small}));
    };
    t.titleImage1 = image("titleImage1", &MainApp::titleImage1);
    t.titleImage2 = image("titleImage2", &MainApp::titleImage2);
    t.arrows = image("arrows", &MainApp::arrowImage);
    t.scoreImage = image("scoreImage", &MainApp::scoreImage);
    const Pixels noTextNoScore = without({&MainApp::scoreImage}, {big, small});
    t.creditsImage = inkBetween("creditsImage", w, noTextNoScore,
                                without({&MainApp::scoreImage, &MainApp::creditsImage}, {big, small}));
    return t;
}

struct TitleCase {
    const char* name;
    float scale; // of the virtual screen in the window
    float titleTime;
    int best, last;
};

class TitleLayout : public testing::TestWithParam<TitleCase> {
protected:
    static void SetUpTestSuite() {
        game = std::make_unique<Game>(true);
        game->driver->frame();
    }
    static void TearDownTestSuite() { game.reset(); }
    static std::unique_ptr<Game> game;
};
std::unique_ptr<Game> TitleLayout::game;

TEST_P(TitleLayout, NoTextTouchesAnotherBlockOrLeavesTheScreen) {
    const TitleCase& c = GetParam();
    const Window w = Window::at(c.scale);
    game->driver->resizeTo(w.width, w.height);
    MainApp& a = game->a();
    ASSERT_EQ(a.state, GameState::Title);
    ASSERT_EQ(app::letterboxScale, w.scale);
    ASSERT_EQ(app::virtualToWindow({0, 0}).y, static_cast<float>(w.band));
    a.titleTime = c.titleTime;
    a.bestScore = c.best;
    a.lastScore = c.last;
    const Title t = measure(*game, w);

    const Ink* texts[] = {&t.inTarvo, &t.clickToPlay, &t.results, &t.credits};
    const Ink* images[] = {&t.titleImage1, &t.titleImage2, &t.arrows, &t.scoreImage, &t.creditsImage};
    for (const Ink* text : texts) {
        std::printf("[%s] %s\n", c.name, text->describe().c_str());
        ASSERT_GT(text->count, 200) << text->name << " drew no ink";
        // Inside the screen, clear of its edges; the lowest ends above row
        // 716 of the virtual screen.
        EXPECT_GE(text->top(), 0.0f) << text->describe();
        EXPECT_LE(text->bottom(), 716.0f) << text->describe();
        EXPECT_GT(text->x0, 0) << text->describe();
        EXPECT_LT(text->x1, w.width - 1) << text->describe();
    }
    for (const Ink* image : images) ASSERT_GT(image->count, 200) << image->name << " drew no ink";

    // No two text blocks share a pixel of their bounding boxes.
    for (std::size_t i = 0; i < std::size(texts); ++i)
        for (std::size_t j = i + 1; j < std::size(texts); ++j)
            EXPECT_FALSE(boxesOverlap(*texts[i], *texts[j])) << texts[i]->describe() << " / " << texts[j]->describe();
    // The results stand above the credits with rows of air between them.
    EXPECT_GE(rowGap(t.results, t.credits), 4.0f) << t.results.describe() << " / " << t.credits.describe();
    // "Click to Play" lies below the arrows' rows at every pulse.
    EXPECT_GE(rowGap(t.arrows, t.clickToPlay), 2.0f) << t.arrows.describe() << " / " << t.clickToPlay.describe();

    // No text's ink comes within two pixels of an image's ink: "in Tarvo"
    // sits between the two title words, the results beside the score
    // heading, the credits beside theirs.
    for (const Ink* text : texts)
        for (const Ink* image : images)
            EXPECT_GT(inkDistance(*text, *image, 2), 2) << text->describe() << " touches " << image->describe();
}

constexpr float kQuarterTurn = 3.14159265f / 8.0f; // cos(4 t) = 0: the tips meet
constexpr float k1366 = 1366.0f / 1280.0f;         // a 1366 by 768 screen, about

INSTANTIATE_TEST_SUITE_P(
    Pulses, TitleLayout,
    testing::Values(TitleCase{"first frame, no results yet", 1.0f, 0.0f, 0, 0},
                    TitleCase{"tips together, no results yet", 1.0f, kQuarterTurn, 0, 0},
                    TitleCase{"tips widest, eight digits", 1.0f, 2 * kQuarterTurn, 99999999, 88888888},
                    TitleCase{"tips together, eight digits", 1.0f, kQuarterTurn, 40404040, 99999999},
                    TitleCase{"first frame, eight digits then one", 1.0f, 0.0f, 12345678, 0},
                    TitleCase{"1366 wide, tips together, eight digits", k1366, kQuarterTurn, 99999999, 99999999},
                    TitleCase{"1366 wide, first frame, no results yet", k1366, 0.0f, 0, 0},
                    TitleCase{"full HD, tips together, eight digits", 1.5f, kQuarterTurn, 99999999, 99999999},
                    TitleCase{"full HD, first frame, no results yet", 1.5f, 0.0f, 0, 0}),
    [](const testing::TestParamInfo<TitleCase>& testInfo) {
        std::string n;
        for (const char* p = testInfo.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// The counters at the top of the game screen keep every glyph inside it.
TEST(GameScreenLayout, TheCountersKeepTheirWholeGlyphsInsideTheScreen) {
    for (float scale : {1.0f, k1366, 1.5f}) {
        SCOPED_TRACE(scale);
        Game g(true);
        const Window w = Window::at(scale);
        g.driver->resizeTo(w.width, w.height);
        g.driver->frame();
        MainApp& a = g.a();
        const Pixels playing = g.redraw(
            [&] {
                a.state = GameState::Playing;
                a.hudAlpha = 1.0f;
                a.colony.score = 98765432;
                a.colony.combo = 123;
            },
            [&] { a.state = GameState::Title; });
        const Pixels title = g.redraw();
        const Ink counters = inkBetween("counters", w, playing, title);
        std::printf("%s\n", counters.describe().c_str());
        ASSERT_GT(counters.count, 200);
        EXPECT_GT(counters.top(), 0.0f) << counters.describe();
        EXPECT_GT(counters.x0, 0) << counters.describe();
        EXPECT_LT(counters.x1, w.width - 1) << counters.describe();
    }
}

} // namespace
