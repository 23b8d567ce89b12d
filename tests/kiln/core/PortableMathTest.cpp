// The kit's portable maths: the float values the simulation takes from it,
// bit for bit as every build must give them, their agreement with a wider
// reference, and the double values the art generator takes, near the C
// library's.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "platform/kiln/core/PortableMath.h"

namespace {

// What the simulation computes: the double result rounded once to float.
float portableSin(float x) { return static_cast<float>(kiln::portable::sin(x)); }
float portableCos(float x) { return static_cast<float>(kiln::portable::cos(x)); }
float portablePow(float base, int n) { return static_cast<float>(kiln::portable::pow(base, n)); }

std::uint32_t bitsOf(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float floatOf(std::uint32_t b) {
    float f = 0.0f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

struct TrigCase {
    float x, sin, cos;
};

// Each the float nearest the true value.
constexpr TrigCase kTrig[] = {
    {0x0p+0f, 0x0p+0f, 0x1p+0f},
    {0x1.5798eep-27f, 0x1.5798eep-27f, 0x1p+0f},      // 1e-8: sin x = x, cos x = 1
    {0x1.657184p-3f, 0x1.63a1a8p-3f, 0x1.f838b8p-1f}, // 10 degrees, the narrowest slip
    {0x1.0c1524p-1f, 0x1p-1f, 0x1.bb67aep-1f},        // 30 degrees
    {0x1.921fb6p-1f, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f}, // 45 degrees, the kernels' edge
    {0x1p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f},         // 1
    {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f},      // 90 degrees as a float, the widest slip
    {0x1p+1f, 0x1.d18f6ep-1f, -0x1.aa2266p-2f},       // second quadrant
    {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f},     // pi as a float: just past it
    {-0x1p-1f, -0x1.eaee88p-2f, 0x1.c1528p-1f},       // negative
    {0x1.4p+3f, -0x1.1689fp-1f, -0x1.ad9ac8p-1f},     // 10: third quadrant
    {0x1.9p+6f, -0x1.03425cp-1f, 0x1.b981dcp-1f},     // 100: many turns away
    {0x1.9999b4p-4f, 0x1.98eb06p-4f, 0x1.fd713p-1f},  // a near-halfway sine some C libraries round up
};

TEST(PortableMath, SineAndCosineOfKnownAngles) {
    for (const TrigCase& c : kTrig) {
        EXPECT_EQ(bitsOf(portableSin(c.x)), bitsOf(c.sin)) << "sin " << c.x;
        EXPECT_EQ(bitsOf(portableCos(c.x)), bitsOf(c.cos)) << "cos " << c.x;
    }
}

TEST(PortableMath, SineIsOddAndCosineEven) {
    for (const float x : {0.1f, 0.7f, 1.3f, 2.9f, 5.5f, 40.0f}) {
        EXPECT_EQ(bitsOf(portableSin(-x)), bitsOf(-portableSin(x))) << x;
        EXPECT_EQ(bitsOf(portableCos(-x)), bitsOf(portableCos(x))) << x;
    }
}

TEST(PortableMath, SlipAnglesRoundToTheNearestFloat) {
    // Every 97th float of the slips' angles, 10 to 90 degrees, against a
    // reference of 64-bit mantissas.
    for (std::uint32_t b = bitsOf(0.17f); b <= bitsOf(1.58f); b += 97) {
        const float x = floatOf(b);
        ASSERT_EQ(bitsOf(portableSin(x)), bitsOf(static_cast<float>(std::sin(static_cast<long double>(x))))) << x;
        ASSERT_EQ(bitsOf(portableCos(x)), bitsOf(static_cast<float>(std::cos(static_cast<long double>(x))))) << x;
    }
}

TEST(PortableMath, NotANumberStaysSo) {
    EXPECT_TRUE(std::isnan(portableSin(INFINITY)));
    EXPECT_TRUE(std::isnan(portableCos(-INFINITY)));
    EXPECT_TRUE(std::isnan(portableSin(NAN)));
}

struct PowCase {
    float base;
    int n;
    float result;
};

constexpr PowCase kPow[] = {
    {0.0f, 4, 0.0f},
    {-1.0f, 4, 1.0f},
    {-0.5f, 4, 0x1p-4f},
    {3.0f, 0, 1.0f},
    {1.5f, 3, 3.375f},
    {2.0f, 10, 1024.0f},
    {-0x1p-24f, 4, 0x1p-96f},             // the growth step nearest full growth
    {-0x1.003c34p-1f, 4, 0x1.00f124p-4f}, // a fourth power some C libraries round up
    {-0x1.00442cp-1f, 4, 0x1.01111cp-4f},
};

TEST(PortableMath, PowersOfKnownBases) {
    for (const PowCase& c : kPow) EXPECT_EQ(bitsOf(portablePow(c.base, c.n)), bitsOf(c.result)) << c.base << "^" << c.n;
}

// t^4 rounded once to the nearest float (ties to even). t^2 is exact in
// double; its square is exactly hi + lo (Dekker's product, no fused
// multiply-add), and hi + lo rounds like hi unless hi lies just on a halfway
// point between two floats, where the sign of lo decides.
float fourthPowerRoundedOnce(float t) {
    const double a = static_cast<double>(t) * static_cast<double>(t);
    const double hi = a * a;
    const double c = 134217729.0 * a; // 2^27 + 1: Veltkamp's split
    const double aHigh = c - (c - a);
    const double aLow = a - aHigh;
    const double lo = ((aHigh * aHigh - hi) + 2.0 * aHigh * aLow) + aLow * aLow;
    float below = static_cast<float>(hi);
    if (static_cast<double>(below) > hi) below = std::nextafter(below, 0.0f);
    const float above = std::nextafter(below, INFINITY);
    const double halfway = (static_cast<double>(below) + static_cast<double>(above)) / 2.0;
    if (hi == halfway && lo != 0.0) return lo > 0.0 ? above : below;
    return static_cast<float>(hi);
}

TEST(PortableMath, FourthPowersOfGrowthRoundToTheNearestFloat) {
    // The ease-out's (growth - 1)^4 for every 61st float of -1..0.
    for (std::uint32_t b = bitsOf(0x1p-24f); b <= bitsOf(1.0f); b += 61) {
        const float t = -floatOf(b);
        ASSERT_EQ(bitsOf(portablePow(t, 4)), bitsOf(fourthPowerRoundedOnce(t))) << t;
    }
}

TEST(PortableMath, AgreesWithTheLibraryInDoubleToNearlyFullPrecision) {
    for (double x : {0.0, 1e-9, 0.3, -0.7, 1.0, 1.5707963, 2.5, -3.14159, 3.9, 6.3, -10.0, 100.0, 1000.5}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(kiln::portable::sin(x), std::sin(x), 1e-12);
        EXPECT_NEAR(kiln::portable::cos(x), std::cos(x), 1e-12);
        EXPECT_NEAR(kiln::portable::atan(x), std::atan(x), 1e-12);
        EXPECT_NEAR(kiln::portable::exp(-std::fabs(x) / 10), std::exp(-std::fabs(x) / 10), 1e-12);
    }
    for (auto [y, x] : {std::pair{1.0, 1.0},
                        {1.0, -1.0},
                        {-1.0, -1.0},
                        {-1.0, 1.0},
                        {0.0, -2.0},
                        {3.0, 0.0},
                        {-3.0, 0.0},
                        {0.2, 5.0}})
        EXPECT_NEAR(kiln::portable::atan2(y, x), std::atan2(y, x), 1e-12) << y << "," << x;
}

} // namespace
