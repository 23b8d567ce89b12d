// Kerning kept after the first look-up: every pair of the printable ASCII
// glyphs (more pairs than the table has slots, so some are asked of the font
// each time), asked in two different orders, gives what the font's own
// tables say.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/FontFace.h"

#include <stb_truetype.h>

namespace {

TEST(KerningTest, EveryPairMatchesTheFontInAnyOrder) {
    std::ifstream in(QB_SOURCE_DIR "/resources/font.ttf", std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(data.empty());
    const auto face = kiln::gfx::detail::FontFace::fromData(data);
    ASSERT_TRUE(face);
    stbtt_fontinfo info{};
    ASSERT_TRUE(stbtt_InitFont(&info, data.data(), 0));

    std::vector<int> glyphs;
    for (char32_t c = 32; c < 127; ++c) glyphs.push_back(face->glyphIndex(c));
    std::vector<std::pair<int, int>> pairs;
    for (int l : glyphs)
        for (int r : glyphs) pairs.emplace_back(l, r);

    int kerned = 0, wrong = 0;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [l, r] : pairs) {
            const int units = stbtt_GetGlyphKernAdvance(&info, l, r);
            if (round == 0 && units != 0) ++kerned;
            if (face->kerning(l, r, 0.5f) != static_cast<float>(units) * 0.5f) ++wrong;
        }
        std::shuffle(pairs.begin(), pairs.end(), std::mt19937(7));
    }
    EXPECT_GT(kerned, 10) << "the font kerns next to nothing: the test shows little";
    EXPECT_EQ(wrong, 0) << "pairs whose kerning differs from the font's";
}

} // namespace
