// PortableMath: Taylor kernels in double on [-pi/4, pi/4] and a two-part
// reduction by pi/2.
#include "sim/PortableMath.h"

#include <cmath>

namespace sim {
namespace {

// pi/2 as the sum of a part with trailing zero bits (so q * kHalfPiHigh is
// exact for |q| below 2^20) and the rest.
constexpr double kHalfPiHigh = 0x1.921fb54400000p0;
constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Taylor coefficients: (-1)^k / (2k+1)! and (-1)^k / (2k)!.
constexpr double kSin[] = {1.0,
                           -1.0 / 6.0,
                           1.0 / 120.0,
                           -1.0 / 5040.0,
                           1.0 / 362880.0,
                           -1.0 / 39916800.0,
                           1.0 / 6227020800.0,
                           -1.0 / 1307674368000.0,
                           1.0 / 355687428096000.0};
constexpr double kCos[] = {1.0,
                           -1.0 / 2.0,
                           1.0 / 24.0,
                           -1.0 / 720.0,
                           1.0 / 40320.0,
                           -1.0 / 3628800.0,
                           1.0 / 479001600.0,
                           -1.0 / 87178291200.0,
                           1.0 / 20922789888000.0};
constexpr int kTerms = sizeof kSin / sizeof kSin[0];

// sin and cos of r, |r| <= pi/4: Horner's rule in r^2; the first omitted
// terms are below 2^-60 of the result.
double sinKernel(double r) {
    const double r2 = r * r;
    double p = kSin[kTerms - 1];
    for (int k = kTerms - 2; k >= 0; --k) p = p * r2 + kSin[k];
    return r * p;
}
double cosKernel(double r) {
    const double r2 = r * r;
    double p = kCos[kTerms - 1];
    for (int k = kTerms - 2; k >= 0; --k) p = p * r2 + kCos[k];
    return p;
}

// x = q * pi/2 + r with |r| <= pi/4 (about), q taken modulo 4.
struct Reduced {
    int quadrant;
    double r;
};
Reduced reduce(double x) {
    const double q = std::nearbyint(x * kTwoOverPi);
    const double r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
    const double quarter = q - 4.0 * std::floor(q / 4.0); // 0..3, exact
    return {static_cast<int>(quarter), r};
}

} // namespace

float portableSin(float x) {
    if (!std::isfinite(x)) return x - x; // NaN, as the C library gives
    const Reduced a = reduce(x);
    switch (a.quadrant) {
        case 0:
            return static_cast<float>(sinKernel(a.r));
        case 1:
            return static_cast<float>(cosKernel(a.r));
        case 2:
            return static_cast<float>(-sinKernel(a.r));
        default:
            return static_cast<float>(-cosKernel(a.r));
    }
}

float portableCos(float x) {
    if (!std::isfinite(x)) return x - x;
    const Reduced a = reduce(x);
    switch (a.quadrant) {
        case 0:
            return static_cast<float>(cosKernel(a.r));
        case 1:
            return static_cast<float>(-sinKernel(a.r));
        case 2:
            return static_cast<float>(-cosKernel(a.r));
        default:
            return static_cast<float>(sinKernel(a.r));
    }
}

float portablePow(float base, int n) {
    double square = base;
    double result = 1.0;
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= square;
        square *= square;
    }
    return static_cast<float>(result);
}

} // namespace sim
