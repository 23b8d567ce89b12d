// Seeded hash noise for the art generator: every "random" wobble, width and
// stripe comes from these integer hashes, so the images are the same on every
// run and every machine.
#pragma once
#include <cstdint>
#include <cmath>

#include "platform/kiln/core/PortableMath.h"

namespace artgen {

inline std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline std::uint32_t hash32(std::uint32_t a, std::uint32_t b) { return hash32(a * 0x9e3779b9U ^ hash32(b)); }
inline std::uint32_t hash32(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return hash32(hash32(a, b), c); }

// Uniform in [0, 1).
inline double hashUnit(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
    return double(hash32(a, b, c) >> 8) / double(1u << 24);
}
// Uniform in [-1, 1).
inline double hashSigned(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
    return hashUnit(a, b, c) * 2.0 - 1.0;
}

// Smooth 1-D value noise in [-1, 1], one feature per unit of t.
inline double noise1(std::uint32_t seed, double t) {
    const double f = std::floor(t);
    const double u = t - f;
    const std::int64_t i = std::int64_t(f);
    const double a = hashSigned(seed, std::uint32_t(i));
    const double b = hashSigned(seed, std::uint32_t(i + 1));
    const double s = u * u * (3.0 - 2.0 * u);
    return a + (b - a) * s;
}

// Smooth 2-D value noise in [-1, 1].
inline double noise2(std::uint32_t seed, double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const double ux = x - fx, uy = y - fy;
    const std::uint32_t ix = std::uint32_t(std::int64_t(fx)), iy = std::uint32_t(std::int64_t(fy));
    const double a = hashSigned(seed, ix, iy), b = hashSigned(seed, ix + 1, iy);
    const double c = hashSigned(seed, ix, iy + 1), d = hashSigned(seed, ix + 1, iy + 1);
    const double sx = ux * ux * (3.0 - 2.0 * ux), sy = uy * uy * (3.0 - 2.0 * uy);
    return kiln::portable::mix(kiln::portable::mix(a, b, sx), kiln::portable::mix(c, d, sx), sy);
}

// Two octaves of 1-D noise, for hand wobble.
inline double wobble1(std::uint32_t seed, double t) {
    return 0.7 * noise1(seed, t) + 0.3 * noise1(seed + 101u, t * 2.3);
}

} // namespace artgen
