// PushApart: the collisions between cells, over every pair or over the pairs
// a grid finds near each other; see PushApart.h for why the two agree.
#include "sim/PushApart.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace sim {
namespace {

// How far a cell may be pushed from where the pass found it before the grid
// can no longer be trusted, in field units.
constexpr float kMargin = 30.0f;
// Slack for the rounding of the bucket arithmetic, in field units.
constexpr float kSlack = 1.0f;
// Positions further out than this are not bucketed (the full pass runs).
constexpr float kFarthest = 1.0e6f;

glm::vec2 normalised(glm::vec2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return glm::vec2(v.x / length, v.y / length);
}

// One ordered pair; true when the two overlapped and were pushed.
bool pushPair(Cell* j, Cell* k, EffectList& effects) {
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

// Buckets the live cells by their positions now; false when they cannot be
// bucketed usefully (a position not finite or far out, or a grid much
// larger than the colony), and the full pass must run.
bool buildGrid(const std::vector<Cell*>& cells, PairGrid& g) {
    const std::size_t n = cells.size();
    g.start.resize(n);
    g.bucketOf.resize(n);
    g.live.clear();
    float largest = 0.0f;
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Cell* c = cells[i];
        g.start[i] = c->position;
        if (c->destroying()) continue;
        const glm::vec2 p = c->position;
        if (!(std::fabs(p.x) <= kFarthest) || !(std::fabs(p.y) <= kFarthest)) return false;
        if (!(c->radius >= 0.0f) || !(c->radius <= kFarthest)) return false;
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

    const std::size_t buckets = static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
    g.bucketStart.assign(buckets + 1, 0);
    for (const std::uint32_t i : g.live) {
        const glm::vec2 p = g.start[i];
        const int cx = std::clamp(static_cast<int>((p.x - g.left) / g.size), 0, g.columns - 1);
        const int cy = std::clamp(static_cast<int>((p.y - g.top) / g.size), 0, g.rows - 1);
        const std::uint32_t b = static_cast<std::uint32_t>(cy) * static_cast<std::uint32_t>(g.columns) +
                                static_cast<std::uint32_t>(cx);
        g.bucketOf[i] = b;
        ++g.bucketStart[b + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) g.bucketStart[b + 1] += g.bucketStart[b];
    g.members.resize(g.live.size());
    // Filled in list order, so each bucket lists its cells ascending; the
    // fill moves each bucket's start to its end, which the loop after mends.
    for (const std::uint32_t i : g.live) g.members[g.bucketStart[g.bucketOf[i]]++] = i;
    for (std::size_t b = buckets; b > 0; --b) g.bucketStart[b] = g.bucketStart[b - 1];
    g.bucketStart[0] = 0;
    return true;
}

// The live cells in the buckets around cell i's, ascending.
void gatherNear(std::uint32_t i, PairGrid& g) {
    g.candidates.clear();
    const int cx = static_cast<int>(g.bucketOf[i] % static_cast<std::uint32_t>(g.columns));
    const int cy = static_cast<int>(g.bucketOf[i] / static_cast<std::uint32_t>(g.columns));
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, g.rows - 1); ++y) {
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, g.columns - 1); ++x) {
            const std::size_t b = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.columns) +
                                  static_cast<std::size_t>(x);
            g.candidates.insert(g.candidates.end(), g.members.begin() + g.bucketStart[b],
                                g.members.begin() + g.bucketStart[b + 1]);
        }
    }
    std::sort(g.candidates.begin(), g.candidates.end());
}

bool pushedTooFar(const Cell* c, glm::vec2 start) {
    const float dx = c->position.x - start.x, dy = c->position.y - start.y;
    return !(dx * dx + dy * dy <= kMargin * kMargin);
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
        gatherNear(ji, g);
        for (const std::uint32_t ki : g.candidates) {
            if (ki == ji) continue;
            Cell* k = cells[ki];
            if (!pushPair(j, k, effects)) continue;
            if (pushedTooFar(j, g.start[ji]) || pushedTooFar(k, g.start[ki])) {
                // The grid's promise is spent: the rest of the pass, from
                // the pair after this one, goes over every pair.
                allPairsFrom(cells, effects, ji, static_cast<std::size_t>(ki) + 1);
                return;
            }
        }
    }
}

} // namespace sim
