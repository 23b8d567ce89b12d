// Text as it appears: where the ink of a string lands for each alignment,
// line breaks, colour, sharpness under scaling, and Latin-1 letters.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Gfx.h"
#include "tests/kiln/gfx/GlFixture.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

class TextTest : public kiln::test::GlTest {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(std::string(QB_SOURCE_DIR) + "/resources/font.ttf", std::ios::binary);
        fontData() = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::uint8_t>& fontData() {
        static std::vector<std::uint8_t> d;
        return d;
    }
    void SetUpDrawing() override {
        table_[0] = {"TTF", 133, fontData().data(), fontData().size()};
        kiln::setResourceTable(table_);
        font40 = kiln::loadFontResource(133, "TTF", 40);
        font20 = kiln::loadFontResource(133, "TTF", 20);
    }

    kiln::Resource table_[1];
    kiln::Font font40, font20;
};

TEST_F(TextTest, LeftAlignedTextHangsBelowAndRightOfItsPoint) {
    Canvas canvas(400, 200);
    gfx::drawString("Hello", {50, 60}, {1, 1, 1, 1}, font40);
    canvas.read();
    const auto box = canvas.inkBox();
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 50 - 1);
    EXPECT_LE(box.left, 50 + 6) << "ink starts far right of x";
    EXPECT_GE(box.top, 60) << "ink above the block's top";
    EXPECT_LE(box.top, 60 + 20) << "the capital H starts well below y";
    EXPECT_LE(box.bottom, 60 + 50) << "ink below one line";
    const glm::vec2 size = gfx::measureString("Hello", font40);
    EXPECT_NEAR(box.right - box.left + 1, size.x, 8);
    EXPECT_GT(size.y, 40 * kiln::kEmPerSize) << "a line is shorter than the em";
}

// The first baseline lies one line height below y: a capital with no
// descender ends there, and the block's top (its ascender line) hangs the
// font's descender depth below y.
TEST_F(TextTest, TheFirstBaselineLiesOneLineBelowThePoint) {
    for (const kiln::Font* font : {&font20, &font40}) {
        SCOPED_TRACE(font->getSize());
        Canvas canvas(300, 200);
        gfx::drawString("HIH", {20, 30}, {1, 1, 1, 1}, *font);
        gfx::drawString("HIH\nHIH", {150, 30}, {1, 1, 1, 1}, *font);
        canvas.read();
        const float line = gfx::measureString("HIH", *font).y;
        const auto one = canvas.inkBox(0, 0, 150, 200);
        const auto two = canvas.inkBox(150, 0, 300, 200);
        ASSERT_FALSE(one.empty());
        EXPECT_NEAR(one.bottom + 1, 30 + line, 1.0f);
        EXPECT_NEAR(two.bottom + 1, 30 + 2 * line, 1.0f);
        EXPECT_EQ(two.top, one.top);
        const float b = gfx::baselineOffset(*font);
        EXPECT_LT(b, -0.1f * font->getSize() * kiln::kEmPerSize) << "the block does not hang below y";
        EXPECT_GT(b, -0.5f * font->getSize() * kiln::kEmPerSize);
        EXPECT_GE(one.top, 30 - b) << "ink above the block's top";
    }
}

struct CentreCase {
    const char* text;
    float x, y;
};

class CentredTextTest : public TextTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentredTextTest, InkIsCentredOnX) {
    const CentreCase c = GetParam();
    Canvas canvas(400, 200);
    gfx::drawString(c.text, {c.x, c.y}, {1, 1, 1, 1}, font40, gfx::Align::Center);
    canvas.read();
    const auto box = canvas.inkBox();
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR((box.left + box.right + 1) / 2.0, c.x, 2.5) << c.text;
    EXPECT_GE(box.top, c.y);
}

INSTANTIATE_TEST_SUITE_P(Texts, CentredTextTest,
                         ::testing::Values(CentreCase{"HOH", 200, 20}, CentreCase{"100 cells    combo x1", 200, 0},
                                           CentreCase{"0", 137.5f, 50}, CentreCase{"MWWM", 250.25f, 100}));

// Figures are tabular: numbers of as many digits take the same width, so a
// centred counter stays in place while its digits change. Each group shares
// its first and last digit, so its ink starts and ends in the same columns.
struct FigureGroup {
    const char* name;
    std::vector<const char*> numbers;
};

class TabularFigureTest : public TextTest, public ::testing::WithParamInterface<FigureGroup> {};

TEST_P(TabularFigureTest, NumbersOfEqualLengthCentreToTheSameInk) {
    const FigureGroup& group = GetParam();
    const float width = gfx::measureString(group.numbers[0], font40).x;
    Canvas first(400, 100);
    gfx::drawString(group.numbers[0], {200, 10}, {1, 1, 1, 1}, font40, gfx::Align::Center);
    first.read();
    const auto expected = first.inkBox();
    ASSERT_FALSE(expected.empty());
    for (const char* number : group.numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(gfx::measureString(number, font40).x, width);
        Canvas canvas(400, 100);
        gfx::drawString(number, {200, 10}, {1, 1, 1, 1}, font40, gfx::Align::Center);
        canvas.read();
        const auto box = canvas.inkBox();
        EXPECT_EQ(box.left, expected.left);
        EXPECT_EQ(box.right - box.left, expected.right - expected.left);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counters, TabularFigureTest,
    ::testing::Values(FigureGroup{"three_digits", {"101", "111", "141", "171", "181", "191"}},
                      FigureGroup{"four_digits", {"1000", "1110", "1470", "1980", "1230", "1560"}},
                      FigureGroup{"eight_digits", {"90000009", "91111119", "98765439", "93456789", "97777779"}},
                      FigureGroup{"after_a_word", {"Last 101", "Last 111", "Last 141", "Last 171"}}),
    [](const ::testing::TestParamInfo<FigureGroup>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TextTest, EveryDigitAdvancesByTheSameWidth) {
    const float one = gfx::measureString("0", font40).x;
    ASSERT_GT(one, 0.0f);
    for (const char* digits : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(gfx::measureString(digits, font40).x, one);
    }
    // Numbers of different lengths grow by whole figures.
    EXPECT_FLOAT_EQ(gfx::measureString("1234567", font40).x, 7 * one);
    EXPECT_FLOAT_EQ(gfx::measureString("12", font20).x, 2 * gfx::measureString("8", font20).x);
}

TEST_F(TextTest, CentredLinesAreEachCentred) {
    Canvas canvas(400, 200);
    gfx::drawString("HHHHHH\nHH", {200, 10}, {1, 1, 1, 1}, font40, gfx::Align::Center);
    canvas.read();
    const auto first = canvas.inkBox(0, 0, 400, 60);
    const auto second = canvas.inkBox(0, 60, 400, 200);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR((first.left + first.right + 1) / 2.0, 200, 2.5);
    EXPECT_NEAR((second.left + second.right + 1) / 2.0, 200, 2.5);
    EXPECT_LT(second.right - second.left, first.right - first.left);
}

TEST_F(TextTest, LineBreakStartsASecondLineBelowAtTheSameLeftEdge) {
    Canvas canvas(400, 200);
    gfx::drawString("Best 0\nLast 0", {40, 20}, {1, 1, 1, 1}, font40);
    canvas.read();
    const glm::vec2 one = gfx::measureString("Best 0", font40);
    const glm::vec2 two = gfx::measureString("Best 0\nLast 0", font40);
    EXPECT_NEAR(two.y, 2 * one.y, 0.01f);
    const int lineHeight = static_cast<int>(one.y);
    // The first baseline is a line below y, the second two lines.
    const int split = 20 + lineHeight + lineHeight / 3;
    const auto first = canvas.inkBox(0, 20, 400, split);
    const auto second = canvas.inkBox(0, split, 400, 200);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(first.left, second.left, 3); // B and L both start with a stem
    EXPECT_GT(second.top, first.top + lineHeight / 2);
    EXPECT_NEAR(second.top - first.top, lineHeight, 2) << "capitals of both lines are one line apart";
}

TEST_F(TextTest, DrawnInItsColourAndTheCurrentColourIsKept) {
    Canvas canvas(200, 80);
    gfx::color(0.1f, 0.2f, 0.3f, 0.4f);
    gfx::clear({0, 0, 0, 1});
    gfx::pushModelView();
    gfx::translate(0.5f, 0.25f);
    const glm::mat4 before = gfx::modelView();
    gfx::drawString("Red", {9.5f, 9.75f}, {1, 0, 0, 1}, font40);
    EXPECT_EQ(gfx::currentColor(), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(gfx::modelView(), before);
    gfx::popModelView();
    canvas.read();
    int red = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 200; ++x) {
            const auto p = canvas.at(x, y);
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
            red += p.r == 255;
        }
    }
    EXPECT_GT(red, 50);
}

// Text under a scale is rasterised at its size on screen: 20-unit text
// scaled by two is the very same picture as 40-unit text, not a blown-up
// 20-pixel raster.
TEST_F(TextTest, ScaledTextIsRasterisedAtItsScreenSize) {
    Canvas canvas(300, 100);
    gfx::drawString("Sharp 42", {20, 10}, {1, 1, 1, 1}, font40);
    canvas.read();
    const std::vector<std::uint8_t> direct = canvas.rgba();

    Canvas scaled(300, 100);
    gfx::pushModelView();
    gfx::scale(2, 2);
    gfx::drawString("Sharp 42", {10, 5}, {1, 1, 1, 1}, font20);
    gfx::popModelView();
    scaled.read();
    EXPECT_EQ(scaled.rgba(), direct);
}

TEST_F(TextTest, ScaledTextKeepsHardEdges) {
    Canvas canvas(400, 200);
    gfx::pushModelView();
    gfx::scale(4, 4);
    const kiln::Font emOf20 = kiln::loadFontResource(133, "TTF", 20 / kiln::kEmPerSize);
    gfx::drawString("IIII", {10, 5}, {1, 1, 1, 1}, emOf20); // an em of 80 pixels on screen
    gfx::popModelView();
    canvas.read();
    int full = 0, partial = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            const int a = canvas.at(x, y).a;
            if (a == 255)
                ++full;
            else if (a > 0)
                ++partial;
        }
    }
    // Four upright stems 80 pixels tall: a blurred, magnified raster would
    // have about as many soft pixels as solid ones.
    EXPECT_GT(full, 4 * 50 * 5);
    EXPECT_LT(partial, full / 3);
}

TEST_F(TextTest, LatinOneLettersHaveTheirAccents) {
    Canvas plain(200, 120);
    gfx::drawString("e", {20, 20}, {1, 1, 1, 1}, font40);
    plain.read();
    const auto e = plain.inkBox();
    Canvas accented(200, 120);
    gfx::drawString("\xC3\xA9", {20, 20}, {1, 1, 1, 1}, font40); // U+00E9 in UTF-8
    accented.read();
    const auto eAcute = accented.inkBox();
    ASSERT_FALSE(e.empty());
    ASSERT_FALSE(eAcute.empty());
    EXPECT_LT(eAcute.top, e.top - 3) << "no accent above the e";
    EXPECT_NEAR(eAcute.bottom, e.bottom, 1);
}

TEST_F(TextTest, NothingDrawnInAZeroSizeWindowOrWithAnEmptyFont) {
    Canvas canvas(100, 100);
    gfx::drawString("ignored", {0, 0}, {1, 1, 1, 1}, kiln::Font());
    gfx::setViewport(0, 0, 0, 0);
    gfx::setMatricesWindow(0, 0);
    gfx::drawString("ignored", {0, 0}, {1, 1, 1, 1}, font40);
    EXPECT_EQ(gfx::measureString("ignored", font40), glm::vec2(0, 0));
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().vertices, 0);
    EXPECT_EQ(gfx::baselineOffset(font40), 0.0f);
}

// A string that does not fit the atlas makes it grow in the middle of a
// batch; glyphs batched before the growth must still show the right letters.
TEST_F(TextTest, GlyphsBatchedBeforeTheAtlasGrowsStayIntact) {
    const kiln::Font big = kiln::loadFontResource(133, "TTF", 150); // a size no other test uses
    std::string every;
    for (unsigned c = 0x21; c < 0x7F; ++c) every += static_cast<char>(c);
    for (unsigned c = 0xC0; c <= 0xFF; ++c) { // the Latin-1 letters, in UTF-8
        every += static_cast<char>(0xC0 | (c >> 6));
        every += static_cast<char>(0x80 | (c & 0x3F));
    }
    Canvas canvas(300, 240);
    gfx::drawString("Kg", {10, 10}, {1, 1, 1, 1}, big);
    gfx::drawString(every, {10, 1000}, {1, 1, 1, 1}, big); // below the canvas: rasterised, not drawn
    canvas.read();

    Canvas again(300, 240);
    gfx::drawString("Kg", {10, 10}, {1, 1, 1, 1}, big); // from the grown atlas
    again.read();
    ASSERT_FALSE(again.inkBox().empty());
    EXPECT_EQ(canvas.rgba(), again.rgba());
}

TEST_F(TextTest, BothSizesShareOneTypeface) {
    // Same data, two sizes: the 40 text is twice the 20 text.
    Canvas canvas(16, 16);
    const glm::vec2 small = gfx::measureString("Typeface", font20);
    const glm::vec2 big = gfx::measureString("Typeface", font40);
    EXPECT_NEAR(big.x / small.x, 2.0f, 0.1f);
    EXPECT_NEAR(big.y / small.y, 2.0f, 0.1f);
}

} // namespace
