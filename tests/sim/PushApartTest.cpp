// The collisions over the pairs a grid finds near each other give the same
// bits as the pass over every ordered pair, in every kind of colony: sparse
// and dense ones, clusters pushed so far that the grid hands over to the full
// pass halfway, cells on one point, dying cells that take no part, colonies
// spread too far to bucket.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/PushApart.h"

namespace {

struct Layout {
    std::string name;
    int count;
    glm::vec2 centre;
    glm::vec2 spread; // half the box the cells are scattered over
    float dyingShare; // share of cells dying with their wave running
    float samePoint;  // share of cells put on the centre exactly
};

// The same cells twice, from one seed: radii 10 to 60, headings fanned out.
std::vector<std::unique_ptr<Cell>> scatter(const Layout& l, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::unique_ptr<Cell>> cells;
    for (int i = 0; i < l.count; ++i) {
        glm::vec2 at =
            l.centre + glm::vec2((unit(random) * 2.0f - 1.0f) * l.spread.x, (unit(random) * 2.0f - 1.0f) * l.spread.y);
        if (unit(random) < l.samePoint) at = l.centre;
        auto c = std::make_unique<Cell>(at);
        c->radius = 10.0f + 50.0f * unit(random);
        const float angle = unit(random) * 6.2831853f;
        c->direction = glm::vec2(std::cos(angle), std::sin(angle));
        if (unit(random) < l.dyingShare) {
            c->dying = true;
            c->dyingTimer = unit(random) * 2.0f; // some still destroying, some done
        }
        cells.push_back(std::move(c));
    }
    return cells;
}

std::vector<Cell*> pointers(const std::vector<std::unique_ptr<Cell>>& cells) {
    std::vector<Cell*> p;
    for (const auto& c : cells) p.push_back(c.get());
    return p;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(PushApart, TheGridGivesTheBitsOfThePassOverEveryPair) {
    const std::vector<Layout> layouts = {
        {"a few cells", 5, {0, 0}, {60, 60}, 0.0f, 0.0f},
        {"a round's colony", 30, {0, -2000}, {640, 360}, 0.1f, 0.0f},
        {"sparse, many", 400, {0, 0}, {640, 1500}, 0.05f, 0.0f},
        {"dense, many", 1000, {0, -300}, {640, 400}, 0.05f, 0.0f},
        {"a tight cluster", 200, {10, 20}, {40, 40}, 0.0f, 0.0f},
        {"on one point", 40, {-100, 50}, {5, 5}, 0.0f, 0.5f},
        {"mostly dying", 150, {0, 0}, {300, 300}, 0.7f, 0.0f},
        {"spread far apart", 60, {0, 0}, {100, 400000}, 0.0f, 0.0f},
    };
    sim::PairGrid grid; // reused from layout to layout, as the colony reuses it
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            auto reference = scatter(l, seed);
            auto pruned = scatter(l, seed);
            std::vector<Cell*> a = pointers(reference), b = pointers(pruned);
            sim::EffectList effectsA, effectsB;
            // Several passes in a row: the second and later ones start from
            // pushed positions, as the steps of a round do.
            for (int pass = 0; pass < 3; ++pass) {
                sim::pushApartAllPairs(a, effectsA);
                sim::pushApart(b, effectsB, grid);
            }
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_TRUE(sameBits(a[i]->position.x, b[i]->position.x) &&
                            sameBits(a[i]->position.y, b[i]->position.y))
                    << "cell " << i << " at (" << a[i]->position.x << ", " << a[i]->position.y << ") against ("
                    << b[i]->position.x << ", " << b[i]->position.y << ")";
                ASSERT_TRUE(sameBits(a[i]->direction.x, b[i]->direction.x) &&
                            sameBits(a[i]->direction.y, b[i]->direction.y))
                    << "cell " << i << "'s heading";
            }
            EXPECT_EQ(effectsA, effectsB);
        }
    }
}

// The layouts above do push cells: a check that the comparison compares
// something, per layout with cells close enough to touch.
TEST(PushApart, OverlappingCellsArePushedAndRaiseTheirEffect) {
    for (const Layout& l : {Layout{"dense, many", 1000, {0, -300}, {640, 400}, 0.0f, 0.0f},
                            Layout{"a tight cluster", 200, {10, 20}, {40, 40}, 0.0f, 0.0f}}) {
        SCOPED_TRACE(l.name);
        auto cells = scatter(l, 7);
        std::vector<Cell*> p = pointers(cells);
        const std::vector<std::unique_ptr<Cell>> before = scatter(l, 7);
        sim::EffectList effects;
        sim::PairGrid grid;
        sim::pushApart(p, effects, grid);
        int moved = 0;
        for (std::size_t i = 0; i < p.size(); ++i) moved += p[i]->position != before[i]->position ? 1 : 0;
        EXPECT_GT(moved, l.count / 4);
        EXPECT_FALSE(effects.empty());
    }
}

// A cell with a radius the push cannot divide by (zero, subnormal, infinite,
// NaN, negative) takes part in no pair, in either pass: it stays where it is,
// and the cells it overlaps move exactly as they would without it. Before,
// such a cell put the pair's positions at NaN, and the grid then cast NaN to
// a bucket index.
TEST(PushApart, ACellWithARadiusItCannotDivideByTakesNoPart) {
    struct Case {
        const char* name;
        float radius;
    };
    const Case cases[] = {
        {"zero", 0.0f},
        {"negative zero", -0.0f},
        {"subnormal", 1.0e-39f},
        {"the smallest subnormal", std::numeric_limits<float>::denorm_min()},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"negative", -20.0f},
    };
    // Two cells that overlap each other and the odd one, and one far off so
    // that the grid has more than one column.
    const auto colony = [](bool withOddCell, float oddRadius) {
        std::vector<std::unique_ptr<Cell>> cells;
        const auto add = [&](glm::vec2 at, float radius, glm::vec2 heading) {
            auto c = std::make_unique<Cell>(at);
            c->radius = radius;
            c->direction = heading;
            cells.push_back(std::move(c));
        };
        add({0.0f, 0.0f}, 30.0f, {1.0f, 0.0f});
        if (withOddCell) add({5.0f, 3.0f}, oddRadius, {-1.0f, 0.0f});
        add({40.0f, 0.0f}, 30.0f, {-1.0f, 0.0f});
        add({700.0f, 0.0f}, 20.0f, {0.0f, 1.0f});
        return cells;
    };
    const auto run = [](std::vector<std::unique_ptr<Cell>>& cells, bool grid, sim::EffectList& effects) {
        std::vector<Cell*> p = pointers(cells);
        sim::PairGrid g;
        for (int pass = 0; pass < 3; ++pass) grid ? sim::pushApart(p, effects, g) : sim::pushApartAllPairs(p, effects);
    };
    for (const Case& c : cases) {
        for (const bool grid : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (grid ? ", the grid's pass" : ", the pass over every pair"));
            auto without = colony(false, 0.0f);
            auto with = colony(true, c.radius);
            sim::EffectList effectsWithout, effectsWith;
            run(without, grid, effectsWithout);
            run(with, grid, effectsWith);

            const Cell& odd = *with[1];
            EXPECT_TRUE(sameBits(odd.position.x, 5.0f) && sameBits(odd.position.y, 3.0f))
                << "the odd cell moved to (" << odd.position.x << ", " << odd.position.y << ")";
            EXPECT_EQ(odd.direction, glm::vec2(-1.0f, 0.0f));
            for (std::size_t i = 0; i < without.size(); ++i) {
                const Cell& a = *without[i];
                const Cell& b = *with[i == 0 ? 0 : i + 1];
                EXPECT_TRUE(sameBits(a.position.x, b.position.x) && sameBits(a.position.y, b.position.y))
                    << "cell " << i << " at (" << b.position.x << ", " << b.position.y << ") instead of ("
                    << a.position.x << ", " << a.position.y << ")";
                EXPECT_TRUE(sameBits(a.direction.x, b.direction.x) && sameBits(a.direction.y, b.direction.y));
            }
            EXPECT_EQ(effectsWith, effectsWithout);
            EXPECT_FALSE(effectsWith.empty()); // the two good cells did collide
        }
    }
}
