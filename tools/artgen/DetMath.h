// Deterministic maths for the art generator.
//
// The committed images must come out byte for byte the same from every build
// (g++ or clang, any optimisation level), so the generator never calls the C
// library's transcendental functions, whose last bits may differ between
// versions or be folded at compile time. These use only +, -, *, / and sqrt,
// which IEEE 754 rounds exactly.
#pragma once
#include <cmath>

namespace artgen::dm {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// Rounds to the nearest integer, halves away from zero (exact).
inline double roundHalfAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

// sin on [-pi/4, pi/4] and cos on the same range, by Taylor series.
inline double sinKernel(double x) {
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}
inline double cosKernel(double x) {
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / double((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

inline double sin(double x) {
    // Reduce to a multiple of pi/2 plus a remainder in [-pi/4, pi/4].
    const double q = roundHalfAway(x / (kPi / 2.0));
    const double r = x - q * (kPi / 2.0);
    long k = long(q) % 4;
    if (k < 0) k += 4;
    switch (k) {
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
inline double cos(double x) { return sin(x + kPi / 2.0); }

// atan on the whole line: halve the argument twice, then a series.
inline double atan(double x) {
    if (x < 0) return -atan(-x);
    bool inverted = false;
    if (x > 1.0) {
        x = 1.0 / x;
        inverted = true;
    }
    // atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))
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

inline double atan2(double y, double x) {
    if (x > 0) return atan(y / x);
    if (x < 0) return y >= 0 ? atan(y / x) + kPi : atan(y / x) - kPi;
    if (y > 0) return kPi / 2.0;
    if (y < 0) return -kPi / 2.0;
    return 0.0;
}

// exp by splitting off powers of two.
inline double exp(double x) {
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

inline double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
inline double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

} // namespace artgen::dm
