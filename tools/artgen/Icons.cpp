// The application icons: overlapping translucent cells (a cyan and a yellow
// disc around a white core, as the game draws them) beside a small red spiked
// ball. The large icon is painted from proportions; the small ones are
// drawn for their own pixel grid: fewer, bolder and opaque shapes whose
// edges fall on whole pixels, a rim of whole pixels, a ball of a few broad
// rays, so that a desktop's 16, 32 and 48 pixel icons read as shapes and not
// as a blur.
#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/Artwork.h"
#include "platform/kiln/core/PortableMath.h"
#include "tools/artgen/Shapes.h"

namespace artgen {
namespace {

struct IconCell {
    double x, y, r; // centre and radius, in icon units (0..1)
    double spin;    // direction of the side discs, radians
};

void disc(Canvas& c, Vec2 centre, double r, Rgb colour, double a, double soft) {
    const int x0 = std::max(0, int(centre.x - r - 2)), x1 = std::min(c.width() - 1, int(centre.x + r + 2));
    const int y0 = std::max(0, int(centre.y - r - 2)), y1 = std::min(c.height() - 1, int(centre.y + r + 2));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double cov = coverage(sdCircle({x + 0.5, y + 0.5}, centre, r), soft);
            if (cov > 0) c.over(x, y, colour, a * cov);
        }
}

void ring(Canvas& c, Vec2 centre, double r, double width, Rgb colour, double a, double soft) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const double d = std::fabs(sdCircle({x + 0.5, y + 0.5}, centre, r)) - width / 2.0;
            const double cov = coverage(d, soft);
            if (cov > 0) c.over(x, y, colour, a * cov);
        }
}

void spikeBall(Canvas& c, Vec2 centre, double r, int rays, double soft) {
    std::vector<std::vector<Vec2>> tris;
    for (int i = 0; i < rays; ++i) {
        const double a = kiln::portable::kTwoPi * i / rays + 0.2;
        auto polar = [&](double rr, double aa) {
            return centre + Vec2{rr * kiln::portable::cos(aa), rr * kiln::portable::sin(aa)};
        };
        const double half = kiln::portable::kPi / rays * 0.8;
        tris.push_back({polar(r * 0.45, a - half), polar(r, a), polar(r * 0.45, a + half)});
    }
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            double d = sdCircle(p, centre, r * 0.5);
            for (const auto& t : tris) d = std::min(d, sdPolygon(p, t));
            const double cov = coverage(d, soft);
            if (cov > 0) c.over(x, y, {1.0, 0.22, 0.28}, 0.95 * cov);
            // a darker heart keeps the ball round and solid
            const double core = coverage(sdCircle(p, centre, r * 0.32), soft);
            if (core > 0) c.over(x, y, {0.75, 0.05, 0.15}, 0.5 * core);
        }
}

// A small icon, laid out in its own pixels (centres on pixel centres or
// corners so the edges come out sharp).
struct SmallLayout {
    int size;
    std::vector<IconCell> cells; // x, y, r in pixels
    double sideShift;            // side discs' offset from the centre, pixels
    double core;                 // white core radius, share of r
    double rim;                  // dark rim, pixels
    Vec2 ball;                   // spiked ball centre, pixels
    double ballRadius;
    int rays;
};

const SmallLayout kSmall[] = {
    // One cell and a four-rayed ball: two shapes a 16-pixel icon can show.
    {16, {{6.5, 6.5, 4.5, 2.36}}, 1.5, 0.42, 1.0, {11.5, 11.5}, 4.2, 4},
    {32, {{13.0, 13.0, 9.0, 2.36}, {25.0, 8.0, 4.5, 0.8}}, 2.5, 0.45, 1.0, {24.0, 24.0}, 7.0, 6},
    {48,
     {{19.0, 20.0, 12.5, 2.36}, {37.0, 12.0, 6.5, 0.8}, {12.0, 38.0, 6.0, 4.0}},
     3.0,
     0.48,
     1.5,
     {35.5, 35.5},
     10.0,
     8},
};

void crispBall(Canvas& c, Vec2 centre, double r, int rays, double rim) {
    std::vector<std::vector<Vec2>> tris;
    for (int i = 0; i < rays; ++i) {
        // Four rays stand upright and level, on the pixel grid.
        const double a = kiln::portable::kTwoPi * i / rays + (rays == 4 ? 0.0 : kiln::portable::kPi / 4.0);
        auto polar = [&](double rr, double aa) {
            return centre + Vec2{rr * kiln::portable::cos(aa), rr * kiln::portable::sin(aa)};
        };
        const double half = kiln::portable::kPi / rays * (rays == 4 ? 0.5 : 0.75);
        tris.push_back({polar(r * 0.4, a - half), polar(r, a), polar(r * 0.4, a + half)});
    }
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            double d = sdCircle(p, centre, r * 0.55);
            for (const auto& t : tris) d = std::min(d, sdPolygon(p, t));
            // A dark edge around a solid red ball.
            const double outer = coverage(d, 0.8), inner = coverage(d + rim, 0.8);
            if (outer > 0) c.over(x, y, {0.55, 0.02, 0.1}, outer);
            if (inner > 0) c.over(x, y, {1.0, 0.2, 0.25}, inner);
        }
}

// A cell as the game shows it, opaque: the cyan and the yellow disc, the
// light green where they overlap, the white core, and a dark rim around all.
void crispCell(Canvas& c, const IconCell& cell, const SmallLayout& l) {
    const Rgb cyan{0.0, 1.0, 0.9}, yellow{1.0, 0.95, 0.0}, lime{0.62, 1.0, 0.42}, white{1.0, 1.0, 1.0};
    const Rgb outline{0.04, 0.24, 0.32}; // dark, yet not black: a filtered edge stays coloured
    const Vec2 centre{cell.x, cell.y};
    const Vec2 side{-l.sideShift * kiln::portable::sin(cell.spin), l.sideShift * kiln::portable::cos(cell.spin)};
    const Vec2 a = centre + side, b = centre - side;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double da = sdCircle(p, a, cell.r), db = sdCircle(p, b, cell.r);
            const double body = coverage(std::min(da, db) - l.rim, 0.8);
            if (body > 0) c.over(x, y, outline, body);
            const double inA = coverage(da, 0.8), inB = coverage(db, 0.8);
            if (inA > 0) c.over(x, y, cyan, inA);
            if (inB > 0) c.over(x, y, yellow, inB);
            const double both = coverage(std::max(da, db), 0.8);
            if (both > 0) c.over(x, y, lime, both);
            const double core = coverage(sdCircle(p, centre, cell.r * l.core), 0.8);
            if (core > 0) c.over(x, y, white, core);
        }
}

Artwork makeSmallIcon(const SmallLayout& l) {
    Canvas c(l.size, l.size);
    for (const IconCell& cell : l.cells) crispCell(c, cell, l);
    crispBall(c, l.ball, l.ballRadius, l.rays, l.rim);
    return {"icons/quembrite-" + std::to_string(l.size) + ".png", 8, 1.0, std::move(c)};
}

} // namespace

Artwork makeIcon(int size) {
    for (const SmallLayout& l : kSmall)
        if (l.size == size) return makeSmallIcon(l);
    Canvas c(size, size);
    const double s = size;
    const double soft = 1.0 + size / 256.0;
    const std::vector<IconCell> cells = {{0.39, 0.43, 0.29, 2.3}, {0.70, 0.30, 0.18, 0.9}, {0.26, 0.78, 0.14, 4.0}};
    const Rgb cyan{0.0, 1.0, 0.9}, yellow{1.0, 1.0, 0.0}, white{1.0, 1.0, 1.0}, outline{0.05, 0.22, 0.30};
    for (const IconCell& cell : cells) {
        const Vec2 centre{cell.x * s, cell.y * s};
        const double r = cell.r * s;
        const double off = r * 0.26;
        const Vec2 side{-off * kiln::portable::sin(cell.spin), off * kiln::portable::cos(cell.spin)};
        disc(c, centre + side, r, cyan, 0.62, soft);
        disc(c, centre - side, r, yellow, 0.55, soft);
        disc(c, centre, r * 0.55, white, 0.85, soft);
        // A thin dark rim keeps the cells apart from a light desktop.
        ring(c, centre + side, r, std::max(1.0, s / 64.0), outline, 0.35, soft);
        ring(c, centre - side, r, std::max(1.0, s / 64.0), outline, 0.2, soft);
    }
    spikeBall(c, {0.74 * s, 0.74 * s}, 0.2 * s, 12, soft);
    return {"icons/quembrite-" + std::to_string(size) + ".png", 8, 1.0, std::move(c)};
}

} // namespace artgen
