// PortableMath: sine, cosine, arc tangent, exponential and whole powers that
// give the same bits in every build, and the exact helpers that go with them.
//
// The C libraries of Linux, Windows and the browser round sin, cos, atan, exp
// and pow differently in the last bit, and a compiler may fold them at build
// time, so a colony round replayed from a script drifts apart between
// platforms and the generated images between compilers. These use only +, -,
// *, /, sqrt and conversions, which IEEE 754 rounds exactly everywhere (the
// build keeps contraction into fused multiply-adds off). The simulation rounds
// their double results once to float, which gives the float nearest the true
// value except within about 2^-50 of a halfway point; the art generator works
// in double throughout.
#pragma once
#include <cmath>

namespace kiln::portable {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// sin(x), cos(x) in radians: within about 1e-15 of the true value for |x|
// below a few thousand (the reduction loses accuracy further out, but stays
// deterministic); NaN for an infinity or a NaN. Rounded to float, every angle
// of a slip (10 to 90 degrees either way) gives the nearest float.
double sin(double x);
double cos(double x);

// atan(x), in (-pi/2, pi/2); atan2(y, x), the angle of (x, y) in (-pi, pi],
// 0 for the origin. Within about 1e-15 of the true value.
double atan(double x);
double atan2(double y, double x);

// e^x: within about 1e-15 relative; 0 below -700.
double exp(double x);

// base to the power n (n >= 0), by squaring.
double pow(double base, int n);

// Exact helpers. roundHalfAway: to the nearest integer, halves away from zero.
inline double roundHalfAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }
inline double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double clamp01(double x) { return clamp(x, 0.0, 1.0); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

} // namespace kiln::portable
