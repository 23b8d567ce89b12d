// Image decoding ahead: every image of a resource table, asked for in any
// order, comes back with its own pixels, whether a thread decoded it ahead
// or not; bytes that changed since the decoding started are decoded again.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/ImageDecode.h"
#include "platform/kiln/png/PngWrite.h"

namespace {

using kiln::gfx::detail::DecodedImage;
using kiln::gfx::detail::decodeImage;
using kiln::gfx::detail::decodeResourceImage;

std::vector<std::uint8_t> png8(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    return kiln::encodePng(w, h, px);
}

std::vector<std::uint8_t> png16(int w, int h, std::uint16_t r) {
    std::vector<std::uint16_t> px(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = 1;
        px[i + 2] = 2;
        px[i + 3] = 65535;
    }
    return kiln::encodePng(w, h, 16, px);
}

// Four channels of one or two bytes each: a 7 by 2 image at sixteen bits takes 7 * 2 * 8 = 112
// bytes.
std::size_t pixelBytes(const DecodedImage& d) {
    return static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * (d.sixteenBit ? 8u : 4u);
}

// Two failed decodes do not count as equal. Size and depth are compared before the bytes, so the
// length taken from a also fits b.
bool samePixels(const DecodedImage& a, const DecodedImage& b) {
    return a.pixels && b.pixels && a.width == b.width && a.height == b.height && a.sixteenBit == b.sixteenBit &&
           std::memcmp(a.pixels.get(), b.pixels.get(), pixelBytes(a)) == 0;
}

class ImageDecodeTest : public ::testing::Test {
protected:
    // Empties the table so that entries pointing into one test's vectors are not left for the next
    // test.
    void TearDown() override { kiln::setResourceTable({}); }
};

TEST_F(ImageDecodeTest, EveryImageOfATableComesBackWithItsOwnPixelsInAnyOrder) {
    const std::vector<std::vector<std::uint8_t>> files = {
        png8(3, 5, 255, 0, 0),
        png16(7, 2, 40000),
        png8(16, 16, 0, 0, 255),
        png16(1, 1, 123),
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
    };
    std::vector<kiln::Resource> table;
    for (std::size_t i = 0; i < files.size(); ++i)
        table.push_back({"IMAGE", static_cast<int>(i), files[i].data(), files[i].size()});
    table.push_back({"TTF", 99, files[0].data(), files[0].size()}); // another type shares bytes
    kiln::setResourceTable(table);

    const struct {
        int width, height;
        bool sixteen;
    } expected[] = {{3, 5, false}, {7, 2, true}, {16, 16, false}, {1, 1, true}};
    // Index 4, the text that is no image, is left out here and checked on its own below.
    for (int i = 3; i >= 0; --i) { // the last first: the others are being decoded ahead meanwhile
        SCOPED_TRACE(i);
        const DecodedImage got = decodeResourceImage(files[static_cast<std::size_t>(i)], "IMAGE");
        ASSERT_TRUE(got.pixels);
        EXPECT_EQ(got.width, expected[i].width);
        EXPECT_EQ(got.height, expected[i].height);
        EXPECT_EQ(got.sixteenBit, expected[i].sixteen);
        EXPECT_TRUE(samePixels(got, decodeImage(files[static_cast<std::size_t>(i)])));
    }
    // File 2 is solid blue, so byte 2 of its first pixel is 255.
    EXPECT_EQ(static_cast<const std::uint8_t*>(decodeResourceImage(files[2], "IMAGE").pixels.get())[2], 255)
        << "asked for twice: the second time decodes again";
    EXPECT_FALSE(decodeResourceImage(files[4], "IMAGE").pixels) << "bytes that are no image decode to nothing";
}

TEST_F(ImageDecodeTest, BytesChangedAfterTheDecodingStartedAreDecodedAgain) {
    std::vector<std::uint8_t> first = png8(4, 4, 255, 0, 0);
    // Green and the blue below deflate to files of one length (checked).
    std::vector<std::uint8_t> second = png8(4, 4, 0, 255, 1);
    const kiln::Resource table[] = {{"IMAGE", 1, first.data(), first.size()},
                                    {"IMAGE", 2, second.data(), second.size()}};
    kiln::setResourceTable(table);
    const DecodedImage red = decodeResourceImage(first, "IMAGE"); // the second one is now decoded ahead
    ASSERT_TRUE(red.pixels);
    EXPECT_EQ(static_cast<const std::uint8_t*>(red.pixels.get())[0], 255) << "another image's pixels came back";

    // The same place now holds another image of the same size.
    const std::vector<std::uint8_t> blue = png8(4, 4, 0, 0, 255);
    ASSERT_EQ(blue.size(), second.size());
    std::memcpy(second.data(), blue.data(), blue.size());
    const DecodedImage got = decodeResourceImage(second, "IMAGE");
    ASSERT_TRUE(got.pixels);
    const auto* px = static_cast<const std::uint8_t*>(got.pixels.get());
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 255) << "the pixels decoded ahead from the old bytes were handed out";
}

} // namespace
