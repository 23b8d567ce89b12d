// The game's typeface: a TrueType file that stb_truetype reads, with drawn
// glyphs for printable ASCII and the Latin-1 letters, and its licence.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/artgen/ArtImage.h"

#include <stb_truetype.h>

namespace {

// Checks the font file through stb_truetype and the licence as plain text. SetUp loads and
// initialises the font afresh for each Font test; if one of its assertions fails, the test body is
// skipped, so the tests can use info without checking it. The licence test needs no fixture.
const std::string kResources = QB_RESOURCES_DIR;

class Font : public ::testing::Test {
protected:
    void SetUp() override {
        data = arttest::readBytes(kResources + "/font.ttf");
        ASSERT_GT(data.size(), 1000u);
        // Offset 0 means a single font at the start of the file; a collection gives a later offset
        // and unrecognised data -1.
        ASSERT_EQ(stbtt_GetFontOffsetForIndex(data.data(), 0), 0);
        ASSERT_TRUE(stbtt_InitFont(&info, data.data(), 0));
    }
    // info keeps a pointer into this buffer, so data must outlive it and not be resized after
    // SetUp.
    std::vector<std::uint8_t> data;
    stbtt_fontinfo info{};
};

TEST_F(Font, HasADrawnGlyphForEveryPrintableAsciiAndLatin1Letter) {
    std::vector<int> codes;
    for (int c = 0x21; c <= 0x7e; ++c) codes.push_back(c);
    for (int c = 0xc0; c <= 0xff; ++c)
        if (c != 0xd7 && c != 0xf7) codes.push_back(c); // the letters, without the multiplication and division signs
    for (int c : codes) {
        const int glyph = stbtt_FindGlyphIndex(&info, c);
        ASSERT_NE(glyph, 0) << "no glyph for U+" << std::hex << c;
        EXPECT_FALSE(stbtt_IsGlyphEmpty(&info, glyph)) << "empty glyph for U+" << std::hex << c;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        EXPECT_GT(advance, 0);
    }
    // The space is checked apart from the loop because its glyph may rightly have no outline,
    // which the empty-glyph check would reject.
    const int space = stbtt_FindGlyphIndex(&info, ' ');
    ASSERT_NE(space, 0);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, space, &advance, &bearing);
    EXPECT_GT(advance, 0) << "the space has a width";
}

TEST_F(Font, RastersLegibleLettersAtTheSmallSize) {
    // At 40 pixels an 'M' is a solid shape some 25 pixels tall.
    const float scale = stbtt_ScaleForPixelHeight(&info, 40.0f);
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, 0, scale, 'M', &w, &h, &xo, &yo);
    ASSERT_NE(bitmap, nullptr);
    long ink = 0;
    // Counts pixels over half covered; a 25 by 25 box would need more than 625 / 8 = 78 of them.
    for (int i = 0; i < w * h; ++i) ink += bitmap[i] > 128;
    stbtt_FreeBitmap(bitmap, nullptr);
    EXPECT_GE(h, 20);
    EXPECT_LE(h, 40);
    EXPECT_GT(ink, w * h / 8);
}

TEST(FontLicence, NamesTheFontAndCarriesTheOpenFontLicence) {
    const auto bytes = arttest::readBytes(kResources + "/font-LICENSE.txt");
    const std::string text(bytes.begin(), bytes.end());
    for (const char* needle : {"Comfortaa", "Johan Aakerlund", "fonts-comfortaa", "SIL OPEN FONT LICENSE Version 1.1",
                               "PERMISSION & CONDITIONS"})
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
}

} // namespace
