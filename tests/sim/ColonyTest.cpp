// Colony: the reset layout, the random float, picking, the slip with its
// daughters and refusals, clearing, and how long departed cells stay readable.
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/core/Random.h"
#include "platform/kiln/core/Ticks.h"
#include "tests/sim/SimTestSupport.h"

namespace {

using simtest::kDt;

// The random float written out independently: 32-bit output times 2^-32 as
// a float, drawn again while that is 1, then u * (b - a) + a.
float referenceRandFloat(std::mt19937& gen, float a, float b) {
    for (;;) {
        // Floats just below 2^32 are 256 apart, so the top 128 outputs, from 4294967168 on, round
        // up to 2^32 and make u exactly 1. Those are drawn again, which keeps b itself from being
        // returned through u = 1.
        const float u = static_cast<float>(gen()) * std::ldexp(1.0f, -32);
        if (u < 1.0f) return u * (b - a) + a;
    }
}

// reset() seeds the generator from the tick count, so the fixture pins it to make the layout
// repeatable. The override outlives the fixture object and has to be lifted in TearDown, or later
// tests would run on the pinned count.
class ColonyTest : public ::testing::Test {
protected:
    void SetUp() override { kiln::setTickCountOverride(4242u); }
    void TearDown() override { kiln::setTickCountOverride(std::nullopt); }
    Colony colony;
};

// setup() gives the arena its size and places nothing; cells and spikes come with reset().
TEST(Setup, SizesTheArenaAndLeavesItEmpty) {
    Colony colony;
    colony.setup();
    EXPECT_EQ(colony.width, 1280);
    EXPECT_EQ(colony.height, 720);
    EXPECT_TRUE(colony.cells.empty());
    EXPECT_TRUE(colony.spikes.empty());
}

TEST_F(ColonyTest, ResetLaysOutOneReadyCellAndSevenSpikes) {
    colony.setup();
    // Values that differ from the starting ones, so that the checks below prove reset() wrote
    // them.
    colony.combo = 9;
    colony.score = 99;
    colony.camera = glm::vec2(5.0f, -800.0f);
    colony.reset();

    ASSERT_EQ(colony.cells.size(), 1u);
    const Cell& cell = *colony.cells[0];
    EXPECT_EQ(cell.position, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(cell.direction, glm::vec2(0.0f, -1.0f));
    EXPECT_EQ(cell.growth, 0.0f);
    EXPECT_FLOAT_EQ(cell.radius, 10.0f);
    EXPECT_EQ(cell.slipTimer, 3.0f);
    EXPECT_EQ(colony.camera, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(colony.score, 0);
    EXPECT_EQ(colony.combo, 1);
    EXPECT_EQ(colony.scoreAccumulator, 0.0f);
    EXPECT_EQ(colony.topY, 0.0f);
    EXPECT_EQ(colony.lastSpawnY, 0.0f);

    // The spikes, in order, with angles drawn A, B, C from the reseeded generator.
    const glm::vec2 points[] = {{200, -400}, {-400, -1200}, {400, -1200}, {0, -1800},
                                {20, -1750}, {-450, -2550}, {450, -3000}};
    ASSERT_EQ(colony.spikes.size(), 7u);
    // A second generator with the same seed follows reset() draw by draw, 21 in total. An extra,
    // missing or reordered draw in reset() would shift the angles that come after it.
    std::mt19937 gen(4242u);
    for (std::size_t i = 0; i < 7; ++i) {
        const Spike& spike = *colony.spikes[i];
        EXPECT_EQ(spike.position, points[i]) << i;
        EXPECT_EQ(spike.age, 0.0f);
        EXPECT_EQ(spike.angleA, referenceRandFloat(gen, 0.0f, 6.2831855f)) << i;
        EXPECT_EQ(spike.angleB, referenceRandFloat(gen, 0.0f, 6.2831855f)) << i;
        EXPECT_EQ(spike.angleC, referenceRandFloat(gen, 0.0f, 6.2831855f)) << i;
    }
}

TEST_F(ColonyTest, EveryResetReseedsFromTheTickCount) {
    colony.setup();
    colony.reset();
    // Kept by value, since the next reset() lays out new spikes.
    const float first = colony.spikes[0]->angleA;
    kiln::Rand::randFloat(); // the generator moves on between rounds
    colony.reset();
    EXPECT_EQ(colony.spikes[0]->angleA, first);
    // One tick more is a different seed, so the first angle must change.
    kiln::setTickCountOverride(4243u);
    colony.reset();
    EXPECT_NE(colony.spikes[0]->angleA, first);
}

TEST(RandomFloat, MatchesTheGeneratorAndRedrawsWhenTheProductRoundsToOne) {
    // Find an output that rounds to 2^32 as a float (u would be 1): it must be
    // skipped and the next output used.
    std::mt19937 scan(310u);
    // Counts the outputs before the rare one, about 1 in 33 million. The call that ends the loop
    // has consumed the rare output itself, so the scan() after it yields the one that must be used
    // instead.
    std::uint64_t index = 0;
    while (static_cast<float>(scan()) * std::ldexp(1.0f, -32) < 1.0f) ++index;
    const float next = static_cast<float>(scan()) * std::ldexp(1.0f, -32);

    kiln::Rand::randSeed(310u);
    // Puts the shared generator right before the rare output, so the single randFloat() below has
    // to draw twice. This must follow randSeed(), which would undo it.
    kiln::Rand::generator().discard(index);
    EXPECT_EQ(kiln::Rand::randFloat(0.0f, 1.0f), next);

    kiln::Rand::randSeed(77u);
    std::mt19937 gen(77u);
    const float ranges[][2] = {{0.0f, 1.0f}, {-640.0f, 640.0f}, {0.0f, 6.2831855f}, {3.0f, 3.5f}};
    for (int round = 0; round < 1000; ++round) {
        // The ranges take turns on one stream, so a call that consumed more or fewer outputs than
        // the reference would throw off the following ones too.
        for (const auto& r : ranges) {
            const float value = kiln::Rand::randFloat(r[0], r[1]);
            ASSERT_EQ(value, referenceRandFloat(gen, r[0], r[1]));
            ASSERT_GE(value, r[0]);
            ASSERT_LT(value, r[1]);
        }
    }
}

// A set of equal cells, a point, and which of them pick() must return.
struct PickCase {
    const char* name;
    std::vector<glm::vec2> centres; // cells of growth 0, radius 10
    glm::vec2 point;
    int expected; // index into the cells, or -1 for none
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const PickCase& c) { return os << c.name; }

class Pick : public ::testing::TestWithParam<PickCase> {};

// A body holds a point that is strictly closer to its centre than its radius. Among several such
// bodies the nearest centre wins, and equal distances go to the cell earlier in the list.
TEST_P(Pick, FindsTheNearestBodyHoldingThePoint) {
    const PickCase c = GetParam();
    Colony colony;
    simtest::setupEmpty(colony);
    for (const glm::vec2 centre : c.centres) simtest::addCell(colony, centre);
    Cell* found = colony.pick(c.point);
    // The -1 has to be handled before the cast below, which would turn it into a huge index.
    if (c.expected < 0)
        EXPECT_EQ(found, nullptr);
    else
        EXPECT_EQ(found, colony.cells[static_cast<std::size_t>(c.expected)]);
}

// The point (6, -8) is exactly 10 from the origin and so misses a body of radius 10. In
// nearerCentreWins the point (4, 0) is 4 from the first centre and 1 from the second; both bodies
// hold it and index 1 is expected.
INSTANTIATE_TEST_SUITE_P(Table, Pick,
                         ::testing::Values(PickCase{"inside", {{0, 0}}, {9.5f, 0}, 0},
                                           PickCase{"onTheRim", {{0, 0}}, {10, 0}, -1},
                                           PickCase{"onTheRimDiagonal", {{0, 0}}, {6, -8}, -1},
                                           PickCase{"outside", {{0, 0}}, {0, 10.5f}, -1},
                                           PickCase{"empty", {}, {0, 0}, -1},
                                           PickCase{"nearerCentreWins", {{0, 0}, {5, 0}}, {4, 0}, 1},
                                           PickCase{"nearerCentreWinsFirst", {{0, 0}, {5, 0}}, {1, 0}, 0},
                                           PickCase{"tieGoesToTheEarlier", {{-3, 0}, {3, 0}}, {0, 0}, 0},
                                           PickCase{"tieGoesToTheEarlierEitherOrder", {{3, 0}, {-3, 0}}, {0, 0}, 0},
                                           PickCase{"sameCentre", {{2, 2}, {2, 2}}, {2, 3}, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// angleDegrees is how far each daughter turns away from the parent's heading, one to either side.
struct SlipCase {
    const char* name;
    float growth;
    float angleDegrees;
    float daughterGrowth;
    float daughterRadius;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const SlipCase& c) { return os << c.name; }

class SlipDaughters : public ::testing::TestWithParam<SlipCase> {};

// The parent is taken out of the list, the cells around it keep their order, and the two daughters
// are appended at the end. Each starts with half the parent's growth.
TEST_P(SlipDaughters, StandSideBySideAndHeadApart) {
    const SlipCase c = GetParam();
    Colony colony;
    simtest::setupEmpty(colony);
    colony.combo = 4;
    Cell* before = simtest::addCell(colony, {-300, 100});
    Cell* parent = simtest::addCell(colony, {0, 0}, c.growth);
    Cell* after = simtest::addCell(colony, {300, 100});
    // A snapshot from before the slip, to show afterwards that the parked parent was not altered.
    const simtest::CellFields parentFields(*parent);

    ASSERT_TRUE(colony.slip(parent));
    ASSERT_EQ(colony.cells.size(), 4u);
    EXPECT_EQ(colony.cells[0], before);
    EXPECT_EQ(colony.cells[1], after);
    const Cell& first = *colony.cells[2];
    const Cell& second = *colony.cells[3];

    const double a = c.angleDegrees * 3.14159265358979323846 / 180.0;
    // The daughters' centres lie one unit beyond their own radius on either side of the parent,
    // which leaves a gap of 2 between the bodies. For halfGrown that is 23.5 each way with a
    // radius of 22.5.
    const float offset = c.daughterRadius + 1.0f;
    EXPECT_EQ(first.position, glm::vec2(-offset, 0.0f));
    EXPECT_EQ(second.position, glm::vec2(offset, 0.0f));
    EXPECT_NEAR(first.direction.x, -std::sin(a), 1e-6);
    EXPECT_NEAR(first.direction.y, -std::cos(a), 1e-6);
    EXPECT_NEAR(second.direction.x, std::sin(a), 1e-6);
    EXPECT_NEAR(second.direction.y, -std::cos(a), 1e-6);
    for (const Cell* d : {&first, &second}) {
        EXPECT_EQ(d->growth, c.daughterGrowth);
        EXPECT_FLOAT_EQ(d->radius, c.daughterRadius);
        // Unlike a newly created cell, a daughter starts with both timers at zero: it has to rest
        // before it can slip, and its spread radius grows from nothing.
        EXPECT_EQ(d->slipTimer, 0.0f);
        EXPECT_EQ(d->spreadTimer, 0.0f);
        EXPECT_FALSE(d->dying);
    }
    // The parent has left, unchanged and still readable; the slip plays
    // nothing and leaves the combo alone.
    ASSERT_EQ(colony.departed.size(), 1u);
    EXPECT_EQ(colony.departed[0], parent);
    EXPECT_EQ(simtest::CellFields(*parent), parentFields);
    EXPECT_TRUE(colony.effects.empty());
    EXPECT_EQ(colony.combo, 4);
}

INSTANTIATE_TEST_SUITE_P(Table, SlipDaughters,
                         ::testing::Values(SlipCase{"resetCell", 0.0f, 10.0f, 0.0f, 10.0f},
                                           SlipCase{"halfGrown", 0.5f, 50.0f, 0.25f, 22.5f}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With the heading (0.6, 0.8) the across vector is (-0.8, 0.6). The first daughter goes 11 units
// against it, to (108.8, 43.4), and the second 11 units along it, to (91.2, 56.6). The 11 is the
// radius of 10 plus 1.
TEST(Slip, TurnsTheDaughtersAcrossAnyHeading) {
    Colony colony;
    simtest::setupEmpty(colony);
    const glm::vec2 heading(0.6f, 0.8f);
    Cell* parent = simtest::addCell(colony, {100, 50}, 0.0f, heading);
    ASSERT_TRUE(colony.slip(parent));
    const Cell& first = *colony.cells[0];
    const Cell& second = *colony.cells[1];
    // Across the heading (-d.y, d.x), 11 units to either side.
    EXPECT_NEAR(first.position.x, 100 + 0.8 * 11, 1e-4);
    EXPECT_NEAR(first.position.y, 50 - 0.6 * 11, 1e-4);
    EXPECT_NEAR(second.position.x, 100 - 0.8 * 11, 1e-4);
    EXPECT_NEAR(second.position.y, 50 + 0.6 * 11, 1e-4);
    // At growth 0 the turn is 10 degrees: the first daughter's heading is rotated by -a, the
    // second's by +a.
    const double a = 10.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(first.direction.x, 0.6 * std::cos(-a) - 0.8 * std::sin(-a), 1e-6);
    EXPECT_NEAR(first.direction.y, 0.6 * std::sin(-a) + 0.8 * std::cos(-a), 1e-6);
    EXPECT_NEAR(second.direction.x, 0.6 * std::cos(a) - 0.8 * std::sin(a), 1e-6);
    EXPECT_NEAR(second.direction.y, 0.6 * std::sin(a) + 0.8 * std::cos(a), 1e-6);
}

// prepare puts an otherwise ready cell into one state that slip() must refuse.
struct RefusalCase {
    const char* name;
    void (*prepare)(Cell&);
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class SlipRefusal : public ::testing::TestWithParam<RefusalCase> {};

// addCell() gives a cell that slip() accepts as it stands, so the refusal comes from what prepare
// changed. A refused slip must leave the list, the cell and the departed list as they were.
TEST_P(SlipRefusal, ChangesNothing) {
    Colony colony;
    simtest::setupEmpty(colony);
    simtest::addCell(colony, {-100, 0});
    Cell* cell = simtest::addCell(colony, {0, 0}, 0.2f);
    GetParam().prepare(*cell);
    const std::vector<Cell*> cells = colony.cells;
    const simtest::CellFields fields(*cell);
    EXPECT_FALSE(colony.slip(cell));
    EXPECT_EQ(colony.cells, cells);
    EXPECT_EQ(simtest::CellFields(*cell), fields);
    EXPECT_TRUE(colony.departed.empty());
}

// deadTimer is refused although its dying flag is not set, and resting stands just under the limit
// of 3.0, which itself is enough.
INSTANTIATE_TEST_SUITE_P(Table, SlipRefusal,
                         ::testing::Values(RefusalCase{"fullGrown", [](Cell& c) { c.growth = 1.0f; }},
                                           RefusalCase{"dying", [](Cell& c) { c.dying = true; }},
                                           RefusalCase{"deadTimer", [](Cell& c) { c.dyingTimer = 1.5f; }},
                                           RefusalCase{"resting", [](Cell& c) { c.slipTimer = 2.999f; }},
                                           RefusalCase{"justBorn",
                                                       [](Cell& c) {
                                                           // The two timers as slip() leaves them on a new
                                                           // daughter.
                                                           c.slipTimer = 0.0f;
                                                           c.spreadTimer = 0.0f;
                                                       }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Slip, RefusesCellsOutsideTheColony) {
    Colony colony;
    simtest::setupEmpty(colony);
    Cell* cell = simtest::addCell(colony, {0, 0});
    ASSERT_TRUE(colony.slip(cell));
    const std::vector<Cell*> cells = colony.cells;
    // The parked parent still has the field values that let it slip before, so the refusal must
    // rest on its no longer being in the colony's list.
    EXPECT_FALSE(colony.slip(cell)); // it already slipped
    EXPECT_FALSE(colony.slip(nullptr));
    // Ready by its own fields, but never added to this colony.
    Cell stranger(glm::vec2(0.0f, 0.0f));
    stranger.direction = glm::vec2(0.0f, -1.0f);
    EXPECT_FALSE(colony.slip(&stranger));
    EXPECT_EQ(colony.cells, cells);
    EXPECT_EQ(colony.departed.size(), 1u);
}

// Steps the colony until the first daughter's timer reaches 3.0, trying a slip before each step.
// At 1/60 s a step that takes 180 steps; the tolerance of one allows for rounding in the summed
// timer.
TEST(Slip, DaughtersMaySlipAfterThreeSeconds) {
    Colony colony;
    simtest::setupEmpty(colony);
    ASSERT_TRUE(colony.slip(simtest::addCell(colony, {0, 0})));
    int frames = 0;
    while (colony.cells[0]->slipTimer < 3.0f) {
        ASSERT_FALSE(colony.slip(colony.cells[0])) << frames;
        colony.step(kDt, false);
        ++frames;
    }
    EXPECT_NEAR(frames, 180, 1);
    EXPECT_TRUE(colony.slip(colony.cells[0]));
}

// Clears a colony that holds nothing yet, then one with daughters, spikes and a parked parent,
// because clear() has to empty the departed lists as well.
TEST(Clear, EmptiesEverythingAndIsHarmlessWhenEmpty) {
    Colony colony;
    colony.setup();
    colony.clear();
    EXPECT_TRUE(colony.cells.empty());
    EXPECT_TRUE(colony.spikes.empty());
    // The tick count matters just while reset() reads its seed, so the override is lifted right
    // after it.
    kiln::setTickCountOverride(1u);
    colony.reset();
    kiln::setTickCountOverride(std::nullopt);
    ASSERT_TRUE(colony.slip(colony.cells[0]));
    colony.clear();
    EXPECT_TRUE(colony.cells.empty());
    EXPECT_TRUE(colony.spikes.empty());
    EXPECT_TRUE(colony.departed.empty());
    EXPECT_TRUE(colony.departedSpikes.empty());
}

TEST(Departed, ACellThatLeftStaysReadableUntilTheNextStep) {
    // The frame: a click slips a cell between frames; the next update picks
    // the hovered cell and steps; the draw reads the hovered cell.
    Colony colony;
    simtest::setupEmpty(colony);
    Cell* clicked = simtest::addCell(colony, {0, 0});
    // One step adds about 0.00167 to the growth, which takes this cell past full; the check for
    // exactly 1.0 below shows that growth is capped.
    Cell* old = simtest::addCell(colony, {300, 0}, 0.9999f);
    ASSERT_TRUE(colony.slip(clicked));
    ASSERT_EQ(colony.departed, std::vector<Cell*>{clicked});
    EXPECT_EQ(clicked->position, glm::vec2(0.0f, 0.0f)); // readable, unchanged

    // This step frees the clicked cell; the old cell grows full and leaves
    // during it, so it is parked for the rest of this frame.
    colony.step(kDt, false);
    ASSERT_EQ(colony.departed, std::vector<Cell*>{old});
    EXPECT_EQ(old->growth, 1.0f);
    // This step frees the old cell in its turn, so its pointer must not be read from here on.
    colony.step(kDt, false);
    EXPECT_TRUE(colony.departed.empty());
}

} // namespace
