// The kit's PNG writer: what it writes decodes to the samples it was given,
// at both depths and whichever row filter wins; shapes it cannot write are
// refused; files are written whole or reported as not written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "platform/kiln/png/PngWrite.h"

namespace {

// The samples stb_image decodes from a file, at the file's own depth.
std::vector<std::uint16_t> decoded(const std::vector<std::uint8_t>& file, int bits, int& w, int& h) {
    // Receives the file's own channel count, which goes unused: the final argument 4 makes
    // stb_image return RGBA whatever the file holds.
    int channels = 0;
    std::vector<std::uint16_t> out;
    const int size = static_cast<int>(file.size());
    if (bits == 16) {
        stbi_us* data = stbi_load_16_from_memory(file.data(), size, &w, &h, &channels, 4);
        // A failed decode gives null, so the result stays empty and the caller's comparison fails
        // instead of reading through null.
        if (data) out.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
        stbi_image_free(data);
    } else {
        stbi_uc* data = stbi_load_from_memory(file.data(), size, &w, &h, &channels, 4);
        // Widened without scaling: 255 stays 255, so 8-bit files compare directly with the samples
        // encoded.
        if (data) out.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
        stbi_image_free(data);
    }
    return out;
}

// Mixes bits with fixed constants, so the noise is the same on every run and a failure can be
// repeated.
std::uint32_t scramble(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

TEST(PngWrite, RoundTripsAtBothDepthsWhicheverFilterWins) {
    // Odd sizes, and rows that alternate between smooth (prediction wins)
    // and noisy (no filter wins), so every filter is chosen somewhere.
    struct Case {
        int w, h, bits;
    };
    for (const Case c : {Case{7, 5, 8}, Case{13, 9, 16}, Case{1, 1, 8}, Case{64, 3, 16}, Case{300, 4, 8}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.bits);
        const std::uint32_t range = c.bits == 16 ? 65536u : 256u;
        std::vector<std::uint16_t> px(std::size_t(c.w) * std::size_t(c.h) * 4);
        for (std::size_t i = 0; i < px.size(); ++i) {
            // Four samples to a pixel, w pixels to a row: at width 7, sample 28 is pixel 7, which
            // starts row 1, a noisy one.
            const bool smooth = (i / 4 / std::size_t(c.w)) % 2 == 0;
            // In smooth rows a channel rises by 4 * 37 = 148 from pixel to pixel, wrapping at the
            // range: at 8 bits, sample 7 is 259 % 256 = 3.
            px[i] = std::uint16_t((smooth ? std::uint32_t(i * 37) : scramble(std::uint32_t(i))) % range);
        }
        const std::vector<std::uint8_t> file = kiln::encodePng(c.w, c.h, c.bits, px);
        // The signature takes 8 bytes and the IHDR chunk 25, so passing this makes the reads at 24
        // and 25 safe.
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(file[24], c.bits) << "the IHDR's bit depth";
        EXPECT_EQ(file[25], 6) << "the IHDR's colour type, RGBA";
        int w = 0, h = 0;
        // This call also fills w and h, so it must come before the size checks.
        EXPECT_EQ(decoded(file, c.bits, w, h), px);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(kiln::encodePng(c.w, c.h, c.bits, px), file) << "the same pixels, the same bytes";
    }
}

TEST(PngWrite, EightBitSamplesGiveTheFileOfTheSameValuesAsSixteenBitOnes) {
    const std::vector<std::uint8_t> bytes = {0, 10, 200, 255, 1, 2, 3, 4, 250, 128, 64, 32};
    const std::vector<std::uint16_t> wide(bytes.begin(), bytes.end());
    EXPECT_EQ(kiln::encodePng(3, 1, bytes), kiln::encodePng(3, 1, 8, wide));
}

TEST(PngWrite, RefusesShapesItCannotWrite) {
    const std::vector<std::uint16_t> four(4, 0);
    // Zero pixels need zero samples, so the count agrees and only the width can be refused.
    EXPECT_THROW(kiln::encodePng(0, 1, 8, std::vector<std::uint16_t>{}), std::invalid_argument);
    EXPECT_THROW(kiln::encodePng(1, 1, 12, four), std::invalid_argument);
    EXPECT_THROW(kiln::encodePng(2, 1, 8, four), std::invalid_argument);
    EXPECT_THROW(kiln::encodePng(1, -1, 16, four), std::invalid_argument);
}

TEST(PngWrite, WritesTheWholeFileOrSaysItCouldNot) {
    const std::vector<std::uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255};
    const std::string path = testing::TempDir() + "/kiln_png_write.png";
    ASSERT_TRUE(kiln::writePng(path, 2, 1, red));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    EXPECT_EQ(file, kiln::encodePng(2, 1, red));

    EXPECT_FALSE(kiln::writePng(testing::TempDir() + "/no/such/folder/x.png", 2, 1, red));
    EXPECT_FALSE(kiln::writePng(path, 3, 1, red)) << "8 bytes are not 3 pixels";
    // On Linux this device opens normally and fails writes for lack of space, so a successful open
    // alone must not count as success.
    EXPECT_FALSE(kiln::writeFile("/dev/full", red)) << "a full disk";
}

} // namespace
