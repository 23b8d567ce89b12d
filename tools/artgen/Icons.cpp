// The application icons: overlapping translucent cells (a cyan and a yellow
// disc around a white core, as the game draws them) beside a small red spiked
// ball. Small sizes show fewer, larger shapes so they stay readable.
#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/Artwork.h"
#include "tools/artgen/DetMath.h"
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
        const double a = dm::kTwoPi * i / rays + 0.2;
        auto polar = [&](double rr, double aa) { return centre + Vec2{rr * dm::cos(aa), rr * dm::sin(aa)}; };
        const double half = dm::kPi / rays * 0.8;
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

} // namespace

Artwork makeIcon(int size) {
    Canvas c(size, size);
    const double s = size;
    const bool tiny = size <= 16;
    const double soft = tiny ? 0.9 : 1.0 + size / 256.0;
    std::vector<IconCell> cells;
    if (tiny) {
        cells = {{0.40, 0.42, 0.33, 2.3}};
    } else {
        cells = {{0.39, 0.43, 0.29, 2.3}, {0.70, 0.30, 0.18, 0.9}, {0.26, 0.78, 0.14, 4.0}};
    }
    const Rgb cyan{0.0, 1.0, 0.9}, yellow{1.0, 1.0, 0.0}, white{1.0, 1.0, 1.0}, outline{0.05, 0.22, 0.30};
    for (const IconCell& cell : cells) {
        const Vec2 centre{cell.x * s, cell.y * s};
        const double r = cell.r * s;
        const double off = r * (tiny ? 0.34 : 0.26);
        const Vec2 side{-off * dm::sin(cell.spin), off * dm::cos(cell.spin)};
        disc(c, centre + side, r, cyan, tiny ? 0.8 : 0.62, soft);
        disc(c, centre - side, r, yellow, tiny ? 0.7 : 0.55, soft);
        disc(c, centre, r * (tiny ? 0.5 : 0.55), white, tiny ? 0.95 : 0.85, soft);
        // A thin dark rim keeps the cells apart from a light desktop.
        ring(c, centre + side, r, std::max(1.0, s / 64.0), outline, tiny ? 0.5 : 0.35, soft);
        ring(c, centre - side, r, std::max(1.0, s / 64.0), outline, tiny ? 0.3 : 0.2, soft);
    }
    spikeBall(c, {0.74 * s, 0.74 * s}, (tiny ? 0.26 : 0.2) * s, tiny ? 7 : 12, soft);
    return {"icons/quembrite-" + std::to_string(size) + ".png", 8, 1.0, std::move(c)};
}

} // namespace artgen
