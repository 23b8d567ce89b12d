// The background tiles (diamonds, stripes), the spiked ball and the arrow.
#include <cmath>
#include <vector>

#include "tools/artgen/Artwork.h"
#include "platform/kiln/core/PortableMath.h"
#include "tools/artgen/Noise.h"
#include "tools/artgen/Shapes.h"

namespace artgen {

// Four by four diamonds on a 64-pixel grid, a faint fill inside a brighter
// rim. Nothing reaches the tile's edge, so the tile repeats seamlessly.
Artwork makeDiamonds() {
    const int size = 256, cell = 64;
    const double halfDiagonal = 23.0, rim = 2.5;
    Canvas canvas(size, size);
    const double k = 1.0 / std::sqrt(2.0); // |dx| + |dy| to Euclidean distance
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double lx = std::fmod(x + 0.5, double(cell)) - cell / 2.0;
            const double ly = std::fmod(y + 0.5, double(cell)) - cell / 2.0;
            const double d = (std::fabs(lx) + std::fabs(ly) - halfDiagonal) * k;
            const double outer = coverage(d, 1.2);
            if (outer <= 0) continue;
            const double inner = coverage(d + rim, 1.2);
            // Fill 0.055, rim 0.10, and a gentle glow towards the centre.
            const double glow = 0.02 * kiln::portable::clamp01(1.0 - length({lx, ly}) / halfDiagonal);
            const double a = outer * (0.10 - inner * (0.045 - glow));
            canvas.over(x, y, {1, 1, 1}, a);
        }
    return {"diamonds.png", 16, 0.10, std::move(canvas)};
}

// White bands of uneven height across the whole width at one opacity. The
// pattern is laid out within the 256 rows so that it repeats vertically.
Artwork makeStripes() {
    const int size = 256;
    // 0.05 to the nearest step of a 16-bit channel.
    const double opacity = kiln::portable::roundHalfAway(0.05 * 65535.0) / 65535.0;
    Canvas canvas(size, size);
    static const int widths[] = {1, 2, 3, 5, 8, 12, 18};
    int y = 0, n = 0;
    std::vector<std::pair<int, int>> bands;
    while (true) {
        const int gap = 5 + int(hashUnit(0x57a1u, std::uint32_t(n), 1) * 22.0);
        const int w = widths[int(hashUnit(0x57a1u, std::uint32_t(n), 2) * 7.0)];
        if (y + gap + w + 5 > size) break;
        bands.push_back({y + gap, w});
        y += gap + w;
        ++n;
    }
    for (auto [top, h] : bands)
        for (int row = top; row < top + h; ++row)
            for (int x = 0; x < size; ++x) canvas.over(x, row, {1, 1, 1}, opacity);
    return {"stripes.png", 16, opacity, std::move(canvas)};
}

namespace {

// The spiked ball's outline: a disc ringed by long and short pointed rays.
struct SpikeBallShape {
    Vec2 centre{128.0, 128.0};
    double disc = 50.0;
    std::vector<std::vector<Vec2>> rays;

    SpikeBallShape() {
        const int count = 8; // pairs of rays; a multiple of two, so the ball looks the same turned by 90 degrees
        for (int i = 0; i < 2 * count; ++i) {
            const bool longRay = i % 2 == 0;
            const double angle = kiln::portable::kTwoPi * i / (2.0 * count);
            const double tip = longRay ? 123.0 : 94.0;
            const double halfBase = longRay ? 0.2 : 0.15; // radians
            const double base = disc - 6.0;
            auto polar = [&](double r, double a) {
                return centre + Vec2{r * kiln::portable::cos(a), r * kiln::portable::sin(a)};
            };
            rays.push_back({polar(base, angle - halfBase), polar(tip, angle), polar(base, angle + halfBase)});
        }
    }
    // Signed distance to the ball's outline.
    double distance(Vec2 p) const {
        double d = sdCircle(p, centre, disc);
        for (const auto& ray : rays) d = std::min(d, sdPolygon(p, ray));
        return d;
    }
};

} // namespace

// A white spiked ball, centred, brightest at the disc's rim, the rays fading
// towards their points, a thin darker ring between disc and rays.
Artwork makeSpikeBall() {
    const SpikeBallShape ball;
    Canvas canvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double cov = coverage(ball.distance(p), 1.2);
            if (cov <= 0) continue;
            const double r = length(p - ball.centre);
            const double discPart = coverage(r - ball.disc, 1.5);
            const double discAlpha = 0.21 + 0.09 * kiln::portable::smoothstep(ball.disc - 16.0, ball.disc - 2.0, r);
            const double rayAlpha = 0.27 - 0.13 * kiln::portable::clamp01((r - ball.disc) / (123.0 - ball.disc));
            double a = discPart * discAlpha + (1.0 - discPart) * rayAlpha;
            // The groove just outside the disc.
            const double groove = kiln::portable::exp(-((r - ball.disc - 2.5) * (r - ball.disc - 2.5)) / 2.2);
            a *= 1.0 - 0.55 * groove;
            canvas.over(x, y, {1, 1, 1}, a * cov);
        }
    return {"spikeball.png", 16, 0.30, std::move(canvas)};
}

// An arrow pointing right with a notched tail, in three bands running along
// it (magenta, cyan, orange) that narrow into the point. Its edges wobble a
// little, as if cut by hand; the tail fades.
Artwork makeArrow() {
    const int w = 191, h = 68;
    const double midY = 34.0, tipX = 187.0, shaftEnd = 120.0, shaftHalf = 15.0;
    std::vector<Vec2> outline = {
        {4, midY - shaftHalf},        {shaftEnd, midY - shaftHalf}, {108, 3},  {tipX, midY}, {108, 65},
        {shaftEnd, midY + shaftHalf}, {4, midY + shaftHalf},        {21, midY}};
    // Subdivide and jitter the outline for a hand-cut edge.
    std::vector<Vec2> rough;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const Vec2 e = b - a;
        const double len = length(e);
        const Vec2 nrm{-e.y / len, e.x / len};
        const int steps = std::max(1, int(len / 6.0));
        for (int s = 0; s < steps; ++s) {
            const double t = double(s) / steps;
            const double j = s == 0 ? 0.0 : 0.7 * wobble1(0xa770u + std::uint32_t(i), t * len / 14.0);
            rough.push_back(a + e * t + nrm * j);
        }
    }
    const Rgb magenta{1.0, 0.22, 0.86}, cyan{0.25, 0.95, 1.0}, orange{1.0, 0.62, 0.16};
    Canvas canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double cov = coverage(sdPolygon(p, rough), 1.1);
            if (cov <= 0) continue;
            // Band edges: 5 pixels either side of the middle along the shaft,
            // closing in to the point over the head.
            const double edge = p.x < shaftEnd ? 5.0 : 5.0 * std::max(0.0, (tipX - p.x) / (tipX - shaftEnd));
            const double dy = p.y - midY;
            const double toMagenta = kiln::portable::clamp01(0.5 - (dy + edge) / 1.2);
            const double toOrange = kiln::portable::clamp01(0.5 + (dy - edge) / 1.2);
            const double mid = 1.0 - toMagenta - toOrange;
            const Rgb c{magenta.r * toMagenta + cyan.r * mid + orange.r * toOrange,
                        magenta.g * toMagenta + cyan.g * mid + orange.g * toOrange,
                        magenta.b * toMagenta + cyan.b * mid + orange.b * toOrange};
            const double fade = 0.42 + 0.24 * kiln::portable::smoothstep(4.0, 110.0, p.x);
            // Brush streaks along the arrow, as if each band were one stroke.
            const double streak = 0.5 + 0.5 * noise2(0xa771u, p.y * 0.55, p.x / 45.0);
            const double paint = 1.0 - 0.16 * kiln::portable::smoothstep(0.45, 0.85, streak);
            canvas.over(x, y, c, cov * fade * paint);
        }
    return {"arrow.png", 16, 0.66, std::move(canvas)};
}

} // namespace artgen
