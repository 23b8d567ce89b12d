// PushApart: the colony step's collisions between cells. Every ordered pair
// of live cells (J, K), J in list order and for each J every other K in list
// order, is tested; an overlapping pair is pushed apart along the line of its
// centres, the smaller cell further, and a closing pair turns away from each
// other and raises sim::Effect::HitCellule. A pair's push moves its cells, so
// later pairs see the moved positions. A cell whose radius is not a positive
// normal number (zero, subnormal, infinite, NaN or negative) takes part in no
// pair: it is neither pushed nor pushes, so no position becomes NaN.
//
// Most pairs lie too far apart to touch, so pushApart() only visits the pairs
// that can: a uniform grid over the live cells' positions at the start of the
// pass, each bucket wider than two of the largest radii plus twice a margin,
// names the cells near each J; they are visited in list order, as the full
// pass visits them, and every other pair is one the full pass would test and
// find apart. That holds as long as every cell lies within a margin of where
// it was bucketed, so a cell pushed further is bucketed again where it is
// (and when it is J, its neighbours after K are looked up anew). So the
// results are the same bits as pushApartAllPairs() gives, whatever the
// colony.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "sim/Cell.h"
#include "sim/Effects.h"

namespace sim {

// What pushApart() keeps between calls so that a pass allocates nothing once
// the colony has reached its size.
struct PairGrid {
    std::vector<glm::vec2> start;          // where each cell was bucketed, by list index
    std::vector<std::uint32_t> live;       // list indices of the cells that take part
    std::vector<std::uint32_t> bucketOf;   // each cell's bucket, by list index
    std::vector<std::uint32_t> head;       // each bucket's first cell
    std::vector<std::uint32_t> next, prev; // the buckets' lists, by list index
    std::vector<std::uint64_t> marks;      // the cells near one J, a bit a list index
    int columns = 0, rows = 0;
    float left = 0.0f, top = 0.0f, size = 0.0f;
};

// The pass over every ordered pair (the plain form).
void pushApartAllPairs(std::vector<Cell*>& cells, EffectList& effects);
// The same pass, visiting only the pairs that can touch.
void pushApart(std::vector<Cell*>& cells, EffectList& effects, PairGrid& grid);

} // namespace sim
