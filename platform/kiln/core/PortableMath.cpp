// PortableMath: Taylor kernels on [-pi/4, pi/4] behind a reduction by pi/2
// for sine and cosine; argument halving and a series for the arc tangent;
// powers of two split off for the exponential.
#include "platform/kiln/core/PortableMath.h"

namespace kiln::portable {
namespace {

// sin and cos on [-pi/4, pi/4], by their Taylor series to the x^19 and x^18
// terms; the first omitted term is below 2^-60.
double sinKernel(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
double cosKernel(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / double((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

} // namespace

double sin(double x) {
    if (!std::isfinite(x)) return x - x; // NaN, as the C library gives
    // A multiple q of pi/2 and a remainder in [-pi/4, pi/4]; q modulo 4
    // picks the kernel (exact for every whole q a double holds).
    const double q = roundHalfAway(x / (kPi / 2.0));
    const double r = x - q * (kPi / 2.0);
    switch (static_cast<int>(q - 4.0 * std::floor(q / 4.0))) {
        case 0:
            return sinKernel(r);
        case 1:
            return cosKernel(r);
        case 2:
            return -sinKernel(r);
        default:
            return -cosKernel(r);
    }
}

double cos(double x) { return sin(x + kPi / 2.0); }

double atan(double x) {
    if (x < 0) return -atan(-x);
    bool inverted = false;
    if (x > 1.0) {
        x = 1.0 / x;
        inverted = true;
    }
    // atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), twice, then the series.
    double y = x / (1.0 + std::sqrt(1.0 + x * x));
    y = y / (1.0 + std::sqrt(1.0 + y * y));
    const double y2 = y * y;
    double term = y, sum = y;
    for (int n = 1; n <= 12; ++n) {
        term *= -y2;
        sum += term / double(2 * n + 1);
    }
    const double a = 4.0 * sum;
    return inverted ? kPi / 2.0 - a : a;
}

double atan2(double y, double x) {
    if (x > 0) return atan(y / x);
    if (x < 0) return y >= 0 ? atan(y / x) + kPi : atan(y / x) - kPi;
    if (y > 0) return kPi / 2.0;
    if (y < 0) return -kPi / 2.0;
    return 0.0;
}

double exp(double x) {
    if (x < -700.0) return 0.0;
    const double ln2 = 0.69314718055994530942;
    const double k = roundHalfAway(x / ln2);
    const double r = x - k * ln2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / double(n);
        sum += term;
    }
    return std::ldexp(sum, int(k));
}

double pow(double base, int n) {
    double square = base;
    double result = 1.0;
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= square;
        square *= square;
    }
    return result;
}

} // namespace kiln::portable
