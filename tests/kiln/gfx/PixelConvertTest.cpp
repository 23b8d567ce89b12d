// The pixel layouts the textures go up in: 16-bit channels as bytes, RGBA as
// BGRA, and for GLs without 16-bit normalised textures or swizzles half
// floats from 16-bit channels and white RGBA from alpha bytes.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/gfx/PixelConvert.h"

namespace {

using kiln::gfx::detail::alphaToWhiteRgba;
using kiln::gfx::detail::halfFromUnorm16;
using kiln::gfx::detail::rgbaToBgra;
using kiln::gfx::detail::unorm16ToHalf;
using kiln::gfx::detail::unorm16ToUnorm8;

// An IEEE half (no infinities or NaNs are made here) as a double.
double halfValue(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    if (exponent == 0) return std::ldexp(mantissa, -24);
    return std::ldexp(1024 + mantissa, exponent - 25);
}

struct HalfCase {
    std::uint16_t unorm;
    std::uint16_t half;
};

TEST(PixelConvert, HalfOfKnownChannels) {
    const HalfCase cases[] = {
        {0, 0x0000},     // black
        {65535, 0x3c00}, // 1.0
        {32768, 0x3800}, // just over a half rounds to 0.5
        {1, 0x0100},     // 1/65535 is subnormal: 256 steps of 2^-24
        {3, 0x0300},     // still subnormal
        {4, 0x0400},     // 4/65535 is past 2^-14: the smallest normal
        {16384, 0x3400}, // a quarter, nearly
        {65534, 0x3c00}, // within half a step of 1.0
        {49151, 0x3a00}, // three quarters, nearly
    };
    for (const HalfCase& c : cases) EXPECT_EQ(halfFromUnorm16(c.unorm), c.half) << "channel " << c.unorm;
}

TEST(PixelConvert, EveryChannelIsTheNearestHalf) {
    for (std::uint32_t v = 0; v <= 65535; ++v) {
        const double exact = v / 65535.0;
        const std::uint16_t h = halfFromUnorm16(static_cast<std::uint16_t>(v));
        const double got = halfValue(h);
        // The neighbours either side are no nearer.
        if (h > 0) {
            ASSERT_LE(std::abs(got - exact), std::abs(halfValue(h - 1) - exact)) << v;
        }
        if (h < 0x3c00) {
            ASSERT_LE(std::abs(got - exact), std::abs(halfValue(h + 1) - exact)) << v;
        }
        // And the halves climb with the channel.
        if (v > 0) {
            ASSERT_GE(h, halfFromUnorm16(static_cast<std::uint16_t>(v - 1))) << v;
        }
    }
}

TEST(PixelConvert, SpansConvertEveryChannel) {
    const std::vector<std::uint16_t> in = {0, 65535, 32768, 1};
    std::vector<std::uint16_t> out(in.size(), 0xffff);
    unorm16ToHalf(in, out);
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0x0000, 0x3c00, 0x3800, 0x0100}));
}

TEST(PixelConvert, AlphaBecomesWhiteWithThatAlpha) {
    const std::vector<std::uint8_t> alpha = {0, 128, 255};
    std::vector<std::uint8_t> rgba(alpha.size() * 4, 7);
    alphaToWhiteRgba(alpha, rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 255, 255, 0, 255, 255, 255, 128, 255, 255, 255, 255}));
}

// Every 16-bit channel becomes the byte nearest to it, and so the bytes
// climb with the channel, from 0 to 255.
TEST(PixelConvert, EverySixteenBitChannelBecomesTheNearestByte) {
    std::vector<std::uint16_t> in(65536);
    for (std::uint32_t v = 0; v <= 65535; ++v) in[v] = static_cast<std::uint16_t>(v);
    std::vector<std::uint8_t> out(in.size());
    unorm16ToUnorm8(in, out);
    for (std::uint32_t v = 0; v <= 65535; ++v) {
        const double exact = v * 255.0 / 65535.0;
        ASSERT_LE(std::abs(out[v] - exact), 0.5) << v;
    }
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out.back(), 255);
}

TEST(PixelConvert, RgbaBecomesBgra) {
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 10, 20, 30, 40};
    std::vector<std::uint8_t> bgra(rgba.size(), 0);
    rgbaToBgra(rgba, bgra);
    EXPECT_EQ(bgra, (std::vector<std::uint8_t>{3, 2, 1, 4, 30, 20, 10, 40}));
}

} // namespace
