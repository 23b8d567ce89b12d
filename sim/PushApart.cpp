// PushApart: the collisions between cells, over every pair or over the pairs
// a grid finds near each other; see PushApart.h for why the two agree.
#include "sim/PushApart.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace sim {
namespace {

// How far a cell may be pushed from where it was bucketed before it is
// bucketed again, in field units.
constexpr float kMargin = 30.0f;
// Slack for the rounding of the bucket arithmetic, in field units.
constexpr float kSlack = 1.0f;
// Positions further out than this are not bucketed (the full pass runs).
constexpr float kFarthest = 1.0e6f;
constexpr std::uint32_t kNone = 0xffffffffu; // the end of a bucket's list

// A cell takes part in the collisions only with a radius the push can divide
// by: a positive normal number. Zero, a subnormal (whose reciprocal may be
// infinite), an infinity, a NaN or a negative radius would make the shares
// below NaN and put the pair's positions at NaN.
bool collides(const Cell* c) { return std::isnormal(c->radius) && c->radius > 0.0f; }

glm::vec2 normalised(glm::vec2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return glm::vec2(v.x / length, v.y / length);
}

// One ordered pair; true when the two overlapped and were pushed.
bool pushPair(Cell* j, Cell* k, EffectList& effects) {
    if (!collides(j) || !collides(k)) return false;
    const float sum = j->radius + k->radius;
    const glm::vec2 delta{k->position.x - j->position.x, k->position.y - j->position.y};
    const float d2 = delta.x * delta.x + delta.y * delta.y;
    if (!(d2 < sum * sum)) return false;

    const float distance = std::sqrt(d2);
    glm::vec2 n;
    if (d2 >= FLT_MIN) {
        n = glm::vec2(delta.x / distance, delta.y / distance);
    } else {
        // Centres on the same point, or so close (under 1e-19) that the
        // square is zero or subnormal and the quotient would be NaN, infinite
        // or far from unit length: there is no line of centres to follow, so
        // J goes left and K right, every time.
        n = glm::vec2(1.0f, 0.0f);
    }
    const float overlap = sum - distance;
    const float inverseJ = 1.0f / j->radius;
    const float inverseK = 1.0f / k->radius;
    const float shares = inverseJ + inverseK;
    const float wJ = inverseJ / shares;
    const float wK = inverseK / shares;

    const glm::vec2 push{n.x * overlap, n.y * overlap};
    j->position.x -= push.x * wJ;
    j->position.y -= push.y * wJ;
    k->position.x += push.x * wK;
    k->position.y += push.y * wK;

    const float closing = (k->direction.x - j->direction.x) * n.x + (k->direction.y - j->direction.y) * n.y;
    if (closing < 0.0f) {
        // Never a zero vector: |n| is 1 and wJ, wK are at most 6/7 (radii
        // lie between 10 and 60), so each heading keeps a length of at least
        // 1/7 before it is normalised.
        j->direction = normalised(glm::vec2(j->direction.x - n.x * wJ, j->direction.y - n.y * wJ));
        k->direction = normalised(glm::vec2(k->direction.x + n.x * wK, k->direction.y + n.y * wK));
        effects.push_back(Effect::HitCellule);
    }
    return true;
}

// Every pair from (jFrom, kFrom) on, in the full pass's order.
void allPairsFrom(std::vector<Cell*>& cells, EffectList& effects, std::size_t jFrom, std::size_t kFrom) {
    const std::size_t n = cells.size();
    for (std::size_t ji = jFrom; ji < n; ++ji) {
        Cell* j = cells[ji];
        if (j->destroying()) continue;
        for (std::size_t ki = ji == jFrom ? kFrom : 0; ki < n; ++ki) {
            Cell* k = cells[ki];
            if (k == j || k->destroying()) continue;
            pushPair(j, k, effects);
        }
    }
}

// Fills `v` with n copies of `value`, its storage growing to twice what is
// asked, so that a colony that spreads a little needs no more (assign
// alone would grow it to the exact size, again and again as a colony grows).
template <class T>
void fill(std::vector<T>& v, std::size_t n, T value) {
    if (v.capacity() < n) v.reserve(std::max(2 * n, 2 * v.capacity()));
    v.assign(n, value);
}

std::uint32_t bucketAt(const PairGrid& g, glm::vec2 p) {
    // Held to the grid's edge: a cell past it counts as nearer the others
    // than it is, never as further.
    const float fx = std::floor((p.x - g.left) / g.size), fy = std::floor((p.y - g.top) / g.size);
    const int cx = static_cast<int>(std::clamp(fx, 0.0f, static_cast<float>(g.columns - 1)));
    const int cy = static_cast<int>(std::clamp(fy, 0.0f, static_cast<float>(g.rows - 1)));
    return static_cast<std::uint32_t>(cy) * static_cast<std::uint32_t>(g.columns) + static_cast<std::uint32_t>(cx);
}

void link(PairGrid& g, std::uint32_t i, std::uint32_t b) {
    g.bucketOf[i] = b;
    g.prev[i] = kNone;
    g.next[i] = g.head[b];
    if (g.head[b] != kNone) g.prev[g.head[b]] = i;
    g.head[b] = i;
}

void unlink(PairGrid& g, std::uint32_t i) {
    const std::uint32_t b = g.bucketOf[i];
    if (g.prev[i] != kNone) {
        g.next[g.prev[i]] = g.next[i];
    } else {
        g.head[b] = g.next[i];
    }
    if (g.next[i] != kNone) g.prev[g.next[i]] = g.prev[i];
}

// A cell pushed further than the margin from where it was bucketed is
// bucketed again where it is now.
bool rebucketIfFar(PairGrid& g, std::uint32_t i, glm::vec2 now) {
    const float dx = now.x - g.start[i].x, dy = now.y - g.start[i].y;
    if (dx * dx + dy * dy <= kMargin * kMargin) return false;
    unlink(g, i);
    link(g, i, bucketAt(g, now));
    g.start[i] = now;
    return true;
}

// Buckets the live cells by their positions now; false when they cannot be
// bucketed usefully (a position not finite or far out, a radius far out, or a grid
// much larger than the colony), and the full pass must run.
bool buildGrid(const std::vector<Cell*>& cells, PairGrid& g) {
    const std::size_t n = cells.size();
    g.start.resize(n);
    g.bucketOf.resize(n);
    g.next.resize(n);
    g.prev.resize(n);
    g.live.clear();
    float largest = 0.0f;
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Cell* c = cells[i];
        if (c->destroying() || !collides(c)) continue; // in no pair, so in no bucket
        const glm::vec2 p = c->position;
        if (!(std::fabs(p.x) <= kFarthest) || !(std::fabs(p.y) <= kFarthest)) return false;
        if (!(c->radius <= kFarthest)) return false;
        if (g.live.empty()) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
        largest = std::max(largest, c->radius);
        g.live.push_back(static_cast<std::uint32_t>(i));
    }
    if (g.live.empty()) return true;
    g.size = 2.0f * largest + 2.0f * kMargin + kSlack;
    g.left = x0;
    g.top = y0;
    const double columns = std::floor(static_cast<double>(x1 - x0) / g.size) + 1.0;
    const double rows = std::floor(static_cast<double>(y1 - y0) / g.size) + 1.0;
    if (columns * rows > 4.0 * static_cast<double>(g.live.size()) + 1024.0) return false;
    g.columns = static_cast<int>(columns);
    g.rows = static_cast<int>(rows);
    fill(g.head, static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows), kNone);
    for (const std::uint32_t i : g.live) {
        g.start[i] = cells[i]->position;
        link(g, i, bucketAt(g, g.start[i]));
    }
    fill(g.marks, (n + 63) / 64, std::uint64_t{0});
    return true;
}

// Marks the live cells in the buckets around cell i's, one bit a list
// index, so that they are read back in list order; widens [first, last] to
// the words marked.
void markNear(PairGrid& g, std::uint32_t i, std::size_t& first, std::size_t& last) {
    const int cx = static_cast<int>(g.bucketOf[i] % static_cast<std::uint32_t>(g.columns));
    const int cy = static_cast<int>(g.bucketOf[i] / static_cast<std::uint32_t>(g.columns));
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, g.rows - 1); ++y) {
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, g.columns - 1); ++x) {
            const std::size_t b =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(x);
            for (std::uint32_t k = g.head[b]; k != kNone; k = g.next[k]) {
                g.marks[k >> 6] |= std::uint64_t{1} << (k & 63u);
                first = std::min(first, static_cast<std::size_t>(k >> 6));
                last = std::max(last, static_cast<std::size_t>(k >> 6));
            }
        }
    }
}

} // namespace

void pushApartAllPairs(std::vector<Cell*>& cells, EffectList& effects) { allPairsFrom(cells, effects, 0, 0); }

void pushApart(std::vector<Cell*>& cells, EffectList& effects, PairGrid& g) {
    if (!buildGrid(cells, g)) {
        allPairsFrom(cells, effects, 0, 0);
        return;
    }
    for (const std::uint32_t ji : g.live) {
        Cell* j = cells[ji];
        std::size_t first = g.marks.size(), last = 0;
        markNear(g, ji, first, last); // j's own bucket holds j: never empty
        for (std::size_t w = first; w <= last; ++w) {
            while (g.marks[w] != 0) {
                const auto bit = static_cast<std::uint32_t>(std::countr_zero(g.marks[w]));
                g.marks[w] &= g.marks[w] - 1;
                const std::uint32_t ki = static_cast<std::uint32_t>(w) * 64u + bit;
                if (ki == ji) continue;
                Cell* k = cells[ki];
                if (!pushPair(j, k, effects)) continue;
                rebucketIfFar(g, ki, k->position);
                if (rebucketIfFar(g, ji, j->position)) {
                    // J's neighbours are elsewhere now: mark them anew and
                    // drop the ones at or before K, which are done.
                    markNear(g, ji, first, last);
                    for (std::size_t v = first; v < w; ++v) g.marks[v] = 0;
                    g.marks[w] &= ~((std::uint64_t{1} << bit) * 2u - 1u);
                }
            }
        }
    }
}

} // namespace sim
