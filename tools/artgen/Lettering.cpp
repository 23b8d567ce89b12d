// Letter skeletons and the brush that paints along them.
#include "tools/artgen/Lettering.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/kiln/core/PortableMath.h"
#include "tools/artgen/Noise.h"
#include "tools/artgen/Shapes.h"

namespace artgen {
namespace {

// A skeleton point; at a corner the brush turns sharply instead of curving.
struct Knot {
    double x, y;
    bool corner = false;
};

// One continuous movement of the brush. brushPath gives each stroke its own pressure, landing and
// lift-off, so a letter drawn from several strokes shows several tapers.
struct Stroke {
    std::vector<Knot> knots;
    double weight = 1.0; // width multiplier
    bool dot = false;    // a dab: round, no pressure or taper
};

struct Glyph {
    // How far the pen advances before the style's spacing, not a limit on the ink: the tail of Q
    // runs to x = 80 although its width is 72.
    double width;
    std::vector<Stroke> strokes;
};

Stroke S(std::initializer_list<Knot> k, double weight = 1.0) { return {k, weight, false}; }
// Two knots 1.2 by 0.8 units apart around (x, y) give the dab a short segment to follow. At full
// brush width that still looks round.
Stroke Dot(double x, double y, double weight = 1.05) {
    return {{{x - 0.6, y - 0.4}, {x + 0.6, y + 0.4}}, weight, true};
}
constexpr bool C = true; // corner marker

// Skeletons in glyph units: baseline at 0, y up, x-height 50, caps 72,
// ascenders 78. Strokes run in the order and direction a hand paints them.
const std::map<char, Glyph>& glyphs() {
    // Built on the first call and kept until the program ends, so the pointers that paintWord
    // takes to its strokes stay valid.
    static const std::map<char, Glyph> table = {
        // lower case
        {'o',
         {38, {S({{34, 44}, {20, 50}, {6, 42}, {0, 24}, {5, 6}, {19, 0}, {33, 7}, {38, 25}, {34, 43}, {23, 50}})}}},
        {'r', {27, {S({{0, 50}, {0, 0}}), S({{0, 27}, {6, 41}, {15, 50}, {27, 47}})}}},
        {'n', {34, {S({{0, 50}, {0, 0}}), S({{0, 30}, {8, 45}, {19, 50}, {30, 45}, {34, 30}, {34, 0}})}}},
        {'a',
         {40,
          {S({{35, 41}, {25, 50}, {11, 48}, {2, 32}, {1, 14}, {9, 1}, {21, 0}, {31, 9}, {36, 24}}),
           S({{36, 50}, {35, 20}, {36, 5}, {41, 0}})}}},
        {'k', {31, {S({{0, 78}, {0, 0}}), S({{29, 51}, {2, 20}}), S({{11, 28}, {31, 0}})}}},
        {'u',
         {38, {S({{0, 50}, {0, 18}, {6, 3}, {17, 0}, {28, 5}, {34, 20}}), S({{34, 50}, {34, 18}, {35, 5}, {39, 0}})}}},
        {'e', {35, {S({{3, 25}, {35, 28}, {32, 43}, {19, 50}, {5, 44}, {0, 26}, {4, 8}, {17, 0}, {34, 6}})}}},
        {'m',
         {54,
          {S({{0, 50}, {0, 0}}), S({{0, 32}, {7, 46}, {15, 50}, {24, 45}, {27, 32}, {27, 0}}),
           S({{27, 32}, {34, 46}, {42, 50}, {51, 45}, {54, 32}, {54, 0}})}}},
        {'b',
         {37,
          {S({{0, 78}, {0, 0}}),
           S({{1, 28}, {11, 45}, {23, 50}, {33, 42}, {37, 24}, {32, 7}, {19, 0}, {6, 2}, {0, 8}})}}},
        {'i', {4, {S({{0, 48}, {0, 0}}), Dot(1, 66)}}},
        {'t', {25, {S({{9, 70}, {9, 10}, {13, 1}, {24, 2}}), S({{-2, 48}, {24, 50}}, 0.9)}}},
        // capitals
        {'V', {46, {S({{0, 73}, {21, 0, C}, {46, 74}})}}},
        {'Q',
         {72,
          {S({{56, 62},
              {40, 72},
              {20, 70},
              {5, 56},
              {0, 34},
              {7, 12},
              {24, 0},
              {44, 1},
              {62, 14},
              {69, 36},
              {63, 58},
              {48, 71},
              {33, 72}}),
           S({{36, 16}, {52, 3}, {68, -5}, {80, -5}})}}},
        {'S',
         {42,
          {S({{40, 64},
              {28, 72},
              {12, 70},
              {3, 60},
              {6, 47},
              {20, 39},
              {36, 30},
              {42, 16},
              {35, 4},
              {20, 0},
              {2, 7}})}}},
        {'C', {47, {S({{46, 62}, {34, 72}, {17, 70}, {5, 57}, {0, 36}, {5, 14}, {18, 2}, {32, 0}, {47, 9}})}}},
        {'O',
         {54,
          {S({{40, 68},
              {25, 72},
              {9, 64},
              {0, 40},
              {3, 16},
              {16, 2},
              {30, 0},
              {46, 8},
              {54, 30},
              {51, 55},
              {38, 70},
              {24, 72}})}}},
        {'R',
         {42,
          {S({{0, 73}, {0, 0}}), S({{1, 71}, {22, 73}, {37, 64}, {38, 49}, {27, 40}, {4, 37}}),
           S({{16, 38}, {30, 18}, {42, 0}})}}},
        {'E', {38, {S({{35, 73}, {1, 72, C}, {0, 0, C}, {38, 1}}), S({{1, 38}, {27, 39}}, 0.95)}}},
        {'D', {48, {S({{0, 73}, {0, 0}}), S({{1, 72}, {22, 71}, {40, 60}, {47, 38}, {42, 15}, {26, 2}, {2, 0}})}}},
        {'I', {2, {S({{1, 73}, {0, 0}})}}},
        {'T', {44, {S({{0, 72}, {44, 73}}), S({{22, 73}, {21, 0}})}}},
        {':', {4, {Dot(2, 40), Dot(1, 5)}}},
    };
    return table;
}

// One sampled point of a brush stroke.
struct Sample {
    Vec2 p;   // position (glyph units, y up, then pixels)
    // Stays 0 until brushPath has smoothed the pressure, because the width depends on the
    // neighbouring samples too.
    double r; // brush radius
    double s; // arc length from the stroke start
};

struct Path {
    std::vector<Sample> samples;
    double length = 0;
    std::uint32_t id = 0;
};

// Centripetal Catmull-Rom through p0..p3, between p1 and p2, at u in [0, 1].
Vec2 catmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double u) {
    // Taking the square root of the distance makes the spline centripetal: points 9 apart get a
    // parameter step of 3. The floor of 1e-6 keeps the divisions in lerp away from zero when two
    // points coincide.
    auto knotStep = [](Vec2 a, Vec2 b) { return std::max(1e-6, std::sqrt(length(b - a))); };
    const double t0 = 0, t1 = t0 + knotStep(p0, p1), t2 = t1 + knotStep(p1, p2), t3 = t2 + knotStep(p2, p3);
    const double t = t1 + (t2 - t1) * u;
    auto lerp = [](Vec2 a, Vec2 b, double ta, double tb, double tt) {
        return a * ((tb - tt) / (tb - ta)) + b * ((tt - ta) / (tb - ta));
    };
    // The value t lies between t1 and t2, so a1 and a3 extend their lines beyond their own end
    // points. The blends that follow weight them so that u = 0 gives p1 and u = 1 gives p2.
    const Vec2 a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
    const Vec2 b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
    return lerp(b1, b2, t1, t2, t);
}

// Samples a smooth run of points densely (about `step` apart).
void sampleRun(const std::vector<Vec2>& run, double step, std::vector<Vec2>& out) {
    if (run.size() == 1) {
        out.push_back(run[0]);
        return;
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        const Vec2 p1 = run[i], p2 = run[i + 1];
        // An end of the run has no outer neighbour, so the next point is mirrored through it: p1 =
        // (0, 0) and p2 = (3, 4) give p0 = (-3, -4). A run of just two points therefore comes out
        // straight.
        const Vec2 p0 = i > 0 ? run[i - 1] : p1 * 2.0 - p2;
        const Vec2 p3 = i + 2 < run.size() ? run[i + 2] : p2 * 2.0 - p1;
        // Counted from the straight distance between the knots, so the spacing on a curved span is
        // only approximate. A span of 10.1 at step 0.4 gives 26 pieces.
        const int n = std::max(2, int(std::ceil(length(p2 - p1) / step)));
        // Skipping k = 0 assumes that a non-empty out already ends at the first point of this
        // span, so a caller has to start each run with an empty vector.
        for (int k = out.empty() ? 0 : 1; k <= n; ++k) // spans share their end points
            out.push_back(catmullRom(p0, p1, p2, p3, double(k) / n));
    }
}

// Builds one brush path: the skeleton placed by `place`, sampled, wobbled
// and given its pressure profile.
Path brushPath(const Stroke& stroke, const LetteringStyle& style, std::uint32_t seed,
               const std::function<Vec2(Vec2)>& place, double scale) {
    // Knots jittered a little: no two letters come out alike.
    std::vector<Vec2> pts;
    std::vector<bool> corner;
    for (std::size_t i = 0; i < stroke.knots.size(); ++i) {
        const Knot& k = stroke.knots[i];
        // In glyph units, because it is added before place scales the point. A dab is left alone:
        // its knots are so close together that a shift of this size would change its shape.
        const double j = stroke.dot ? 0.0 : 1.1 * style.wobble;
        pts.push_back(
            place({k.x + j * hashSigned(seed, std::uint32_t(i), 1), k.y + j * hashSigned(seed, std::uint32_t(i), 2)}));
        corner.push_back(k.corner);
    }
    // Split at corners into smooth runs and sample them.
    std::vector<Vec2> dense;
    std::vector<Vec2> run;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        run.push_back(pts[i]);
        // A corner closes one run and opens the next. V, with its corner at knot 1, gives the runs
        // 0-1 and 1-2, and the spline never sees across the corner to round it off. A corner flag
        // on the first knot has nothing to split.
        if ((corner[i] && i > 0) || i + 1 == pts.size()) {
            std::vector<Vec2> part;
            sampleRun(run, 0.4 * scale, part);
            // The new run starts on the corner point that the previous run ended with. Keeping
            // both would leave a zero-length step in the path.
            if (!dense.empty() && !part.empty()) part.erase(part.begin());
            dense.insert(dense.end(), part.begin(), part.end());
            run.assign(1, pts[i]);
        }
    }

    Path path;
    path.id = seed;
    double s = 0;
    for (std::size_t i = 0; i < dense.size(); ++i) {
        if (i > 0) s += length(dense[i] - dense[i - 1]);
        // Arc length is taken here, before the sideways stray, and is not measured again
        // afterwards.
        path.samples.push_back({dense[i], 0, s});
    }
    path.length = s;
    const double L = std::max(s, 1e-6);

    // Pressure from the direction of travel: downstrokes (towards +y in
    // pixels) heavy, upstrokes light. Smoothed along the stroke.
    const std::size_t n = path.samples.size();
    // The middle value remains where the two neighbours of a sample coincide and there is no
    // direction to read.
    std::vector<double> pressure(n, 0.5);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = path.samples[i == 0 ? 0 : i - 1].p, b = path.samples[i + 1 < n ? i + 1 : n - 1].p;
        const Vec2 d = b - a;
        const double len = length(d);
        // Straight down gives 1, a level stroke about 0.13, and anything rising more steeply than
        // -0.25 gives 0. This relies on place having already flipped y to point down.
        if (len > 0) pressure[i] = kiln::portable::smoothstep(-0.25, 0.85, d.y / len);
    }
    // The quotient is cut to 7, so a full window holds 15 samples. It can be counted in samples at
    // any scale because the sampling step grows with the scale.
    const int window = int(3.0 / 0.4); // samples lie 0.4 units apart: smooth over 3 units either way
    std::vector<double> smooth(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        int count = 0;
        for (int k = -window; k <= window; ++k) {
            const long j = long(i) + k;
            // Near the ends the window shrinks instead of wrapping or padding. The sample itself
            // is always counted, so count is at least 1.
            if (j < 0 || j >= long(n)) continue;
            sum += pressure[std::size_t(j)];
            ++count;
        }
        smooth[i] = sum / count;
    }

    for (std::size_t i = 0; i < n; ++i) {
        Sample& sm = path.samples[i];
        double width;
        if (stroke.dot) {
            width = style.thick * stroke.weight;
        } else {
            width = style.thin + (style.thick - style.thin) * smooth[i];
            // The brush lands softly and lifts off thinner.
            const double in = kiln::portable::smoothstep(0.0, 5.0 * scale, sm.s);
            const double out = kiln::portable::smoothstep(0.0, 9.0 * scale, L - sm.s);
            // On a stroke long enough to keep the two ramps apart, the width starts at 0.55 of its
            // value and ends at 0.4. On a short stroke both factors act at once and it stays thin
            // throughout.
            width *= (0.55 + 0.45 * in) * (0.4 + 0.6 * out);
            // The seed offset differs from the one for the sideways stray below, so that swelling
            // and straying do not follow the same curve.
            width *= stroke.weight * (1.0 + 0.12 * wobble1(seed + 7u, sm.s / (11.0 * scale)));
        }
        sm.r = 0.5 * width * scale;
    }
    // The hand strays sideways a little along the stroke.
    if (!stroke.dot && n > 2) {
        // The shifted points go to a separate list because each normal is read from the unshifted
        // neighbours. Writing in place would feed one shift into the next normal.
        std::vector<Vec2> moved(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = path.samples[i == 0 ? 0 : i - 1].p, b = path.samples[i + 1 < n ? i + 1 : n - 1].p;
            Vec2 d = b - a;
            const double len = length(d);
            // Where the neighbours coincide the normal is zero and the sample keeps its place.
            const Vec2 nrm = len > 0 ? Vec2{-d.y / len, d.x / len} : Vec2{0, 0};
            const double w = style.wobble * 0.7 * scale * wobble1(seed + 3u, path.samples[i].s / (9.0 * scale));
            moved[i] = path.samples[i].p + nrm * w;
        }
        for (std::size_t i = 0; i < n; ++i) path.samples[i].p = moved[i];
    }
    return path;
}

// The distance field of a set of brush paths, with where along its path and
// across the brush the nearest stroke passes.
struct Field {
    // For each pixel, d is the distance to the nearest brush edge, negative inside the paint, and
    // 1e9 where no stroke came near. The other three arrays describe the stroke that won that
    // pixel.
    int w, h;
    // The order matters: members are initialised as declared, and the last three take their size
    // from d.
    std::vector<double> d, along, across, radius;
    Field(int w_, int h_)
        : w(w_), h(h_), d(std::size_t(w_) * h_, 1e9), along(d.size(), 0), across(d.size(), 0), radius(d.size(), 0) {}

    // Merges a path by keeping the smallest edge distance per pixel, so overlapping strokes become
    // one shape with no seam. On a tie the stroke added first keeps the pixel.
    void add(const Path& path) {
        const auto& sm = path.samples;
        // The second condition lets a path with a single sample through once, as a segment from
        // that sample to itself. An empty path adds nothing.
        for (std::size_t i = 0; i + 1 < sm.size() || (sm.size() == 1 && i == 0); ++i) {
            const Sample& a = sm[i];
            const Sample& b = sm.size() == 1 ? sm[0] : sm[i + 1];
            // The two extra pixels record distances just outside the paint as well, which the soft
            // edge and the rim light's neighbour differences read.
            const double rmax = std::max(a.r, b.r) + 2.0;
            const int x0 = std::max(0, int(std::floor(std::min(a.p.x, b.p.x) - rmax)));
            const int x1 = std::min(w - 1, int(std::ceil(std::max(a.p.x, b.p.x) + rmax)));
            const int y0 = std::max(0, int(std::floor(std::min(a.p.y, b.p.y) - rmax)));
            const int y1 = std::min(h - 1, int(std::ceil(std::max(a.p.y, b.p.y) + rmax)));
            const Vec2 ab = b.p - a.p;
            const double abLen = length(ab);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const Vec2 p{x + 0.5, y + 0.5};
                    double t = 0;
                    const double dist = distSegment(p, a.p, b.p, &t);
                    const double r = a.r + (b.r - a.r) * t;
                    // Subtracting the interpolated radius turns distance from the centre line into
                    // distance from the brush edge: 4 pixels out with a radius of 6 gives -2.
                    const double e = dist - r;
                    const std::size_t k = std::size_t(y) * w + x;
                    if (e < d[k]) {
                        d[k] = e;
                        radius[k] = r;
                        along[k] = (a.s + (b.s - a.s) * t) / std::max(path.length, 1e-6);
                        // The signed distance from the line through the segment, as a share of the
                        // radius: 3 pixels off with a radius of 6 gives 0.5 on one side and -0.5
                        // on the other.
                        across[k] = abLen > 0 && r > 0 ? cross(ab, p - a.p) / abLen / r : 0.0;
                    }
                }
        }
    }
};

// Layout of a word: every stroke of every letter, placed in glyph units.
struct PlacedStroke {
    // Points into the static glyph table and owns nothing.
    const Stroke* stroke;
    std::uint32_t seed;
    // letter transform: position, turn, size
    double penX, hop, turn, grow, cx, cy;
};

} // namespace

// Places the strokes of all letters, measures the painted word at one pixel per glyph unit,
// derives scale and offset from that, then builds one field for the shadow and one for the fill
// and composites them in that order. Nothing reaches the canvas before the fields are complete.
void paintWord(Canvas& canvas, const std::string& text, const LetteringStyle& style) {
    const auto& table = glyphs();
    std::vector<PlacedStroke> placed;
    double pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto it = table.find(text[i]);
        // Thrown during layout, so the canvas is still untouched. A space has no skeleton either
        // and ends up here.
        if (it == table.end()) throw std::invalid_argument(std::string("paintWord: no skeleton for '") + text[i] + "'");
        const Glyph& g = it->second;
        // Seeded by position, not by character, so a letter that occurs twice in a word is drawn
        // differently each time.
        const std::uint32_t ls = hash32(style.seed, std::uint32_t(i));
        const double turn = style.dance * 0.055 * hashSigned(ls, 10);
        const double grow = 1.0 + style.dance * 0.05 * hashSigned(ls, 11);
        const double hop = style.dance * 2.6 * hashSigned(ls, 12);
        // Shifts this letter alone. The pen advances without it, so the shifts do not add up along
        // the word.
        const double kern = style.dance * 1.5 * hashSigned(ls, 13);
        for (std::size_t k = 0; k < g.strokes.size(); ++k)
            placed.push_back(
                {&g.strokes[k], hash32(ls, std::uint32_t(k)), pen + kern, hop, turn, grow, g.width / 2.0, 36.0});
        pen += g.width + style.spacing;
    }

    // Glyph units to a common word space (y up, slanted, letters danced).
    auto toWord = [&](const PlacedStroke& ps, Vec2 q) {
        // Turns and grows the letter about its own middle, at half its width and half the cap
        // height of 72, so it does not swing away from its place.
        Vec2 local = rotate(q - Vec2{ps.cx, ps.cy}, ps.turn) * ps.grow + Vec2{ps.cx, ps.cy};
        local.y += ps.hop;
        // The slant pushes points sideways in proportion to their height: at 0.2, a point at y =
        // 50 moves 10 to the right and one on the baseline stays.
        return Vec2{ps.penX + local.x + style.slant * local.y, local.y};
    };

    // Fit the word into the canvas, leaving room for the margin and the
    // shadow: measured from the painted fill itself, laid out at one pixel
    // per glyph unit (y down, as on the canvas).
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& ps : placed) {
        auto flat = [&](Vec2 q) {
            const Vec2 p = toWord(ps, q);
            return Vec2{p.x, -p.y};
        };
        // The seed constant and the style have to match those of the fill pass below. With another
        // seed the knots would be jittered differently and the paint could leave the box measured
        // here.
        const Path path = brushPath(*ps.stroke, style, hash32(ps.seed, 0xf111u), flat, 1.0);
        for (const Sample& sm : path.samples) {
            minX = std::min(minX, sm.p.x - sm.r);
            maxX = std::max(maxX, sm.p.x + sm.r);
            minY = std::min(minY, sm.p.y - sm.r);
            maxY = std::max(maxY, sm.p.y + sm.r);
        }
    }
    // Room for both margins, the shadow's offset and one pixel on either side: a canvas 400 wide
    // with margin 10 and shadowDx 4 leaves 374.
    const double availW = canvas.width() - 2 * style.margin - std::fabs(style.shadowDx) - 2.0;
    const double boxTop = style.boxTop, boxBottom = style.boxBottom < 0 ? canvas.height() : style.boxBottom;
    const double availH = boxBottom - boxTop - 2 * style.margin - std::fabs(style.shadowDy) - 2.0;
    // The tighter direction decides, so the word keeps its proportions: ratios of 2 and 1.5 give
    // 1.5.
    const double scale = std::min(availW / (maxX - minX), availH / (maxY - minY));
    // A shadow that falls to the left needs its room on that side, so the word starts further
    // right. Width left over is split evenly to centre it.
    const double offX = 1.0 + style.margin + std::max(0.0, -style.shadowDx) + (availW - (maxX - minX) * scale) / 2.0;
    const double offY =
        boxTop + 1.0 + style.margin + std::max(0.0, -style.shadowDy) + (availH - (maxY - minY) * scale) / 2.0;

    auto paintPass = [&](std::uint32_t passSeed, double dx, double dy, double widen) {
        Field field(canvas.width(), canvas.height());
        // A copy, so that widening the brush for one pass leaves the caller's style as it was.
        LetteringStyle st = style;
        st.thick *= widen;
        st.thin *= widen;
        for (const auto& ps : placed) {
            auto place = [&](Vec2 q) {
                const Vec2 p = toWord(ps, q);
                // The box was measured with y already flipped, so p.y is negated before minY is
                // taken off.
                return Vec2{offX + (p.x - minX) * scale + dx, offY + (-p.y - minY) * scale + dy};
            };
            field.add(brushPath(*ps.stroke, st, hash32(ps.seed, passSeed), place, scale));
        }
        return field;
    };

    // Its own seed and a brush a tenth wider make the shadow look painted by a second hand
    // movement, not like a shifted copy of the fill.
    const Field shadow = paintPass(0x5ad0u, style.shadowDx, style.shadowDy, 1.1);
    const Field fill = paintPass(0xf111u, 0, 0, 1.0);

    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const std::size_t k = std::size_t(y) * canvas.width() + x;
            const double cs = coverage(shadow.d[k], 1.1);
            if (cs > 0) canvas.over(x, y, style.shadow, cs * style.shadowOpacity);
        }
    // A separate loop after the whole shadow, so that no letter's shadow darkens the paint of its
    // neighbour.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const std::size_t k = std::size_t(y) * canvas.width() + x;
            const double cf = coverage(fill.d[k], 1.1);
            if (cf <= 0) continue;
            // Dry-brush streaks run along the stroke, strongest where the
            // brush runs out of paint near the end.
            const double streak =
                0.5 + 0.5 * noise2(style.seed + 77u, fill.across[k] * 3.2 + 10.0, fill.along[k] * 2.5);
            // Zero over the first 55 percent of each stroke, then rising to the full dryBrush at
            // its end.
            const double dryness = style.dryBrush * kiln::portable::smoothstep(0.55, 1.0, fill.along[k]);
            // With dryBrush at 0.5, the strongest streak at the very end of a stroke keeps 1 - 0.5
            // - 0.08 = 0.42 of the paint. Elsewhere on the stroke a streak costs 0.08 at most.
            const double paint = 1.0 - dryness * kiln::portable::smoothstep(0.35, 0.8, streak) -
                                 0.08 * kiln::portable::smoothstep(0.4, 0.9, streak);
            // The gradient spans the painted height of the whole word, so letters share their
            // colours at the same height. The lower bound of 1 prevents a division by zero.
            const double t = kiln::portable::clamp01((y + 0.5 - offY) / std::max(1.0, (maxY - minY) * scale));
            const Rgb c{kiln::portable::mix(style.fillTop.r, style.fillBottom.r, t),
                        kiln::portable::mix(style.fillTop.g, style.fillBottom.g, t),
                        kiln::portable::mix(style.fillTop.b, style.fillBottom.b, t)};
            // The rim light: just inside edges that face up and to the left.
            auto fd = [&](int xx, int yy) {
                xx = std::clamp(xx, 0, canvas.width() - 1);
                yy = std::clamp(yy, 0, canvas.height() - 1);
                return fill.d[std::size_t(yy) * canvas.width() + xx];
            };
            // Distance grows outwards, so this points from the inside of the stroke towards its
            // nearest edge.
            const Vec2 grad{fd(x + 1, y) - fd(x - 1, y), fd(x, y + 1) - fd(x, y - 1)};
            const double glen = length(grad);
            const double facing = glen > 0 ? dot(grad * (1.0 / glen), Vec2{-0.6, -0.8}) : 0.0;
            const double inner = -fill.d[k];
            // With shineDepth 5 the light is full from 1.6 to 3 pixels inside the edge and gone at
            // 5. The start is fixed in pixels, which keeps the light off the soft edge.
            const double band = kiln::portable::smoothstep(0.6, 1.6, inner) *
                                (1.0 - kiln::portable::smoothstep(style.shineDepth * 0.6, style.shineDepth, inner));
            // Thin strokes get no light, since it would fill them from side to side: with
            // shineDepth 5 it begins above a radius of 8.5 and is full from 12.5.
            const double wide =
                kiln::portable::smoothstep(style.shineDepth * 1.7, style.shineDepth * 2.5, fill.radius[k]);
            const double light = style.shine * band * wide * kiln::portable::smoothstep(0.25, 0.85, facing);
            const Rgb lit{kiln::portable::mix(c.r, 1.0, light), kiln::portable::mix(c.g, 1.0, light),
                          kiln::portable::mix(c.b, 1.0, light)};
            // Dryness lowers the opacity, not the colour, so the shadow or background shows
            // through the streaks.
            canvas.over(x, y, lit, cf * paint);
        }
}

} // namespace artgen
