// Signed distances to simple shapes (negative inside), and the soft,
// anti-aliased coverage that the generator paints from them.
#pragma once
#include <cmath>
#include <vector>

#include "platform/kiln/core/PortableMath.h"

namespace artgen {

struct Vec2 {
    double x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2 a) { return std::sqrt(dot(a, a)); }
inline Vec2 rotate(Vec2 a, double rad) {
    const double c = kiln::portable::cos(rad), s = kiln::portable::sin(rad);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// Coverage of a pixel whose centre lies at signed distance d (in pixels)
// from an edge, with an edge about `soft` pixels wide.
inline double coverage(double d, double soft = 1.0) { return kiln::portable::clamp01(0.5 - d / soft); }

inline double sdCircle(Vec2 p, Vec2 c, double r) { return length(p - c) - r; }

// Distance to the segment ab and the parameter of the nearest point.
inline double distSegment(Vec2 p, Vec2 a, Vec2 b, double* tOut = nullptr) {
    const Vec2 ab = b - a, ap = p - a;
    const double len2 = dot(ab, ab);
    double t = len2 > 0 ? dot(ap, ab) / len2 : 0.0;
    t = kiln::portable::clamp01(t);
    if (tOut) *tOut = t;
    return length(ap - ab * t);
}

// Signed distance to a simple polygon (either winding).
inline double sdPolygon(Vec2 p, const std::vector<Vec2>& poly) {
    double d = 1e30;
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[j], b = poly[i];
        const double e = distSegment(p, a, b);
        if (e < d) d = e;
        if ((b.y > p.y) != (a.y > p.y)) {
            const double xCross = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (p.x < xCross) inside = !inside;
        }
    }
    return inside ? -d : d;
}

} // namespace artgen
