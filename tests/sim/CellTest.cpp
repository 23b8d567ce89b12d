// Cell: creation values, the derived radii, the per-frame update (movement,
// growth, frozen and dying cells) and the vanish stage (effect once, blink).
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "sim/Cell.h"
#include "tests/sim/SimTestSupport.h"

namespace {

using simtest::kDt;

// The creation values leave the cell ready for a slip: 3.0 is the lowest slip timer that slip()
// accepts, and a spread timer of 1.5 already gives the full reach of 20.
TEST(Cell, NewCellHasNoRunningWaveAndMayMoveAtOnce) {
    const Cell cell(glm::vec2(3.0f, -4.0f));
    EXPECT_EQ(cell.position, glm::vec2(3.0f, -4.0f));
    EXPECT_FLOAT_EQ(cell.radius, 10.0f);
    EXPECT_FLOAT_EQ(cell.reach, 20.0f);
    EXPECT_FLOAT_EQ(cell.spreadRadius, 20.0f); // its spread timer already stands at 1.5
    EXPECT_EQ(cell.destroyRadius, 0.0f);
    EXPECT_EQ(cell.slipTimer, 3.0f);
    EXPECT_FALSE(cell.dying);
    EXPECT_TRUE(cell.visible);
}

// getPosition() hands out a reference, so a write through it moves the cell itself.
TEST(Cell, GetPositionIsTheCellsOwnPosition) {
    Cell cell(glm::vec2(1.0f, 2.0f));
    cell.getPosition().x = 7.0f;
    EXPECT_EQ(cell.position.x, 7.0f);
}

// What updateRadii() and one small step must give at a growth set by hand.
struct GrowthCase {
    float growth;
    float radius;
    float reach;
    float speed;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const GrowthCase& c) { return os << "growth " << c.growth; }

class CellAtGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(CellAtGrowth, RadiiAndSpeed) {
    sim::EffectList effects;
    const GrowthCase c = GetParam();
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.growth = c.growth;
    // Growth is written straight into the field, so the radii are stale until this call.
    cell.updateRadii();
    EXPECT_FLOAT_EQ(cell.radius, c.radius);
    EXPECT_FLOAT_EQ(cell.reach, c.reach);

    // A tiny power-of-two step moves the cell by speed * dt exactly, and
    // advances growth by well under a millionth.
    const float dt = std::ldexp(1.0f, -20);
    // Growth still creeps up before the speed is taken. At growth 0 that costs about 0.00005 of
    // the 200 units a second, which the tolerance of 1e-4 below absorbs. Starting at the origin
    // keeps the division by dt free of rounding from a large coordinate.
    cell.direction = glm::vec2(1.0f, 0.0f);
    cell.update(dt, false, effects);
    EXPECT_NEAR(cell.position.x / dt, c.speed, 1e-4);
    EXPECT_EQ(cell.position.y, 0.0f);
}

// The rows fit radius = 10 + 50g, speed = 60 + 140(1 - g)^4 and reach = radius + 10 + 150(1 - (1 -
// g)^4). At g = 0.25 the fourth power is 0.31640625, so the speed is 60 + 44.296875 and the reach
// is 22.5 + 10 + 102.5390625.
INSTANTIATE_TEST_SUITE_P(Table, CellAtGrowth,
                         ::testing::Values(GrowthCase{0.0f, 10.0f, 20.0f, 200.0f},
                                           GrowthCase{0.25f, 22.5f, 135.0390625f, 104.296875f},
                                           GrowthCase{0.5f, 35.0f, 185.625f, 68.75f},
                                           GrowthCase{1.0f, 60.0f, 220.0f, 60.0f}));

// Pins the order inside update(): growth advances first, then the speed is read from it. One step
// of 1/60 s brings growth to about 0.001667, and 60 + 140 * 0.998333^4 is 199.069; moving before
// growing would give 200.
TEST(Cell, FirstUpdateTakesTheSpeedAfterGrowthAdvances) {
    sim::EffectList effects;
    Cell cell(glm::vec2(10.0f, 20.0f));
    cell.direction = glm::vec2(0.6f, -0.8f);
    cell.update(kDt, false, effects);
    const glm::vec2 moved = cell.position - glm::vec2(10.0f, 20.0f);
    const float speed = std::sqrt(moved.x * moved.x + moved.y * moved.y) / kDt;
    EXPECT_NEAR(speed, 199.069f, 1e-3);
    EXPECT_LT(speed, 200.0f);
    EXPECT_NEAR(moved.x / moved.y, 0.6f / -0.8f, 1e-5); // along the heading
    EXPECT_FLOAT_EQ(cell.growth, kDt * 0.1f);
    EXPECT_FLOAT_EQ(cell.slipTimer, 3.0f + kDt);
    EXPECT_FLOAT_EQ(cell.spin, 0.04f);
}

// The spread radius ramps linearly up to the reach over 1.5 s and is capped there, so a timer of 4
// gives no more than one of 1.5.
TEST(Cell, SpreadRadiusFollowsTheSpreadTimer) {
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.growth = 0.5f;
    for (const float timer : {0.0f, 0.75f, 1.5f, 4.0f}) {
        cell.spreadTimer = timer;
        cell.updateRadii();
        EXPECT_FLOAT_EQ(cell.spreadRadius, cell.reach * std::fmin(timer / 1.5f, 1.0f)) << timer;
    }
    // Half the ramp time must give half the reach, checked without repeating the formula used in
    // the loop.
    cell.spreadTimer = 0.75f;
    cell.updateRadii();
    EXPECT_FLOAT_EQ(cell.spreadRadius, cell.reach / 2.0f);
}

TEST(Cell, DyingCellStandsStillAndOnlyItsDyingTimerRuns) {
    sim::EffectList effects;
    Cell cell(glm::vec2(5.0f, 5.0f));
    cell.direction = glm::vec2(0.0f, -1.0f);
    cell.growth = 0.3f;
    cell.dying = true;
    cell.spreadTimer = 1.5f;
    cell.slipTimer = 4.0f;
    cell.updateRadii();
    float expectedTimer = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        cell.update(kDt, false, effects);
        expectedTimer += kDt;
        // Exact equality holds because the expected value is summed by the same float additions;
        // frame * kDt would round differently.
        ASSERT_EQ(cell.dyingTimer, expectedTimer);
        ASSERT_EQ(cell.growth, 0.3f);
        ASSERT_EQ(cell.position, glm::vec2(5.0f, 5.0f));
        ASSERT_EQ(cell.slipTimer, 4.0f);
        ASSERT_FLOAT_EQ(cell.destroyRadius, cell.reach * std::fmin(expectedTimer / 1.5f, 1.0f));
    }
    // A hundred steps are about 1.67 s, past the end of the ramp, where the factor is exactly 1.
    EXPECT_EQ(cell.destroyRadius, cell.reach); // full reach from 1.5 s on
}

struct FrozenCase {
    const char* name;
    float growth;
    bool dying;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const FrozenCase& c) { return os << c.name; }

class FrozenCell : public ::testing::TestWithParam<FrozenCase> {};

// The second argument of update() freezes the cell: position, growth and timers hold, even the
// dying timer, while the spin goes on. The vanish stage also runs on, so a cell above 0.9 growth
// still blinks and plays its effect once, dying or not.
TEST_P(FrozenCell, KeepsEverythingButSpinAndBlink) {
    const FrozenCase c = GetParam();
    sim::EffectList effects;
    Cell cell(glm::vec2(1.0f, 2.0f));
    cell.direction = glm::vec2(0.0f, -1.0f);
    cell.growth = c.growth;
    cell.dying = c.dying;
    cell.dyingTimer = c.dying ? 0.5f : 0.0f;
    cell.slipTimer = 1.0f;
    cell.spreadTimer = 0.25f;
    cell.updateRadii();
    const bool blinking = c.growth > 0.9f;
    bool visible = true;
    int toggles = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        cell.update(kDt, true, effects);
        ASSERT_EQ(cell.position, glm::vec2(1.0f, 2.0f));
        ASSERT_EQ(cell.growth, c.growth);
        ASSERT_EQ(cell.slipTimer, 1.0f);
        ASSERT_EQ(cell.spreadTimer, 0.25f);
        ASSERT_EQ(cell.dyingTimer, c.dying ? 0.5f : 0.0f);
        // Counts changes of visibility, so a cell that stays visible throughout scores zero.
        toggles += cell.visible != visible ? 1 : 0;
        visible = cell.visible;
    }
    EXPECT_NEAR(cell.spin, 30 * 0.04f, 1e-5);
    EXPECT_EQ(toggles > 0, blinking);
    EXPECT_EQ(simtest::count(effects, sim::Effect::Vanish), blinking ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FrozenCell,
                         ::testing::Values(FrozenCase{"young", 0.0f, false}, FrozenCase{"vanishing", 0.95f, false},
                                           FrozenCase{"dying", 0.4f, true},
                                           FrozenCase{"dyingWhileVanishing", 0.97f, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Cell, VanishEffectPlaysOnceOnTheFirstUpdateAboveNinetyPercent) {
    sim::EffectList effects;
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.direction = glm::vec2(0.0f, -1.0f);
    cell.growth = 0.89f;
    cell.updateRadii();
    int frame = 0;
    // Growth gains 0.1 a second, so it passes 0.95 after roughly 36 frames. The cell is then
    // marked dying and grows no further, which means the loop ends at the 2000-frame cap, and the
    // effect count must stay at one until then.
    while (cell.growth < 1.0f && frame < 2000) {
        const bool before = cell.vanishPlayed;
        cell.update(kDt, false, effects);
        ++frame;
        // The stage is measured as the remaining growth over 0.1: 0.89 gives 1.1 and is outside,
        // 0.95 gives 0.5 and is inside.
        const bool above = (1.0f - cell.growth) / 0.1f < 1.0f;
        ASSERT_EQ(cell.vanishPlayed, above) << frame;
        ASSERT_EQ(simtest::count(effects, sim::Effect::Vanish), above ? 1 : 0) << frame;
        if (!before && above) {
            EXPECT_GT(cell.growth, 0.9f);
        }
        if (above && !cell.dying && cell.growth > 0.95f) cell.dying = true; // dying does not replay it
    }
    EXPECT_TRUE(cell.vanishPlayed);
    EXPECT_EQ(simtest::count(effects, sim::Effect::Vanish), 1);
}

TEST(Cell, BlinkTogglesEveryThirdFrameAtSixtyFrames) {
    sim::EffectList effects;
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.direction = glm::vec2(0.0f, -1.0f);
    cell.growth = 0.92f;
    cell.updateRadii();
    std::vector<int> toggleFrames;
    bool visible = cell.visible;
    for (int frame = 1; frame <= 30; ++frame) {
        cell.update(kDt, false, effects);
        if (cell.visible != visible) toggleFrames.push_back(frame);
        visible = cell.visible;
    }
    ASSERT_EQ(toggleFrames.size(), 10u);
    for (std::size_t i = 0; i < toggleFrames.size(); ++i) EXPECT_EQ(toggleFrames[i], 3 * static_cast<int>(i + 1));
}

TEST(Cell, BlinkTimerReachingExactlyZeroToggles) {
    sim::EffectList effects;
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.growth = 0.95f;
    // 0.25 is exact in binary, so the timer lands on zero itself and shows that zero counts as run
    // out.
    cell.blinkTimer = 0.25f;
    cell.update(0.25f, true, effects);
    EXPECT_FALSE(cell.visible);
    EXPECT_EQ(cell.blinkTimer, 0.05f); // set, not carried over
}

TEST(Cell, LeavingTheVanishStageShowsTheCell) {
    sim::EffectList effects;
    Cell cell(glm::vec2(0.0f, 0.0f));
    cell.growth = 0.95f;
    cell.visible = false;
    // A full second on the blink timer rules out a toggle in this step, so the cell can reappear
    // only because it left the stage.
    cell.blinkTimer = 1.0f;
    cell.growth = 0.5f; // as a slip's daughter would be
    cell.update(kDt, true, effects);
    EXPECT_TRUE(cell.visible);
}

} // namespace
