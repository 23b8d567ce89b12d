// Colony::step: waves and the combo, the chain, frozen steps, spikes, the
// camera, walls, falling behind, collisions, spawning and the score.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include "platform/kiln/core/Random.h"
#include "tests/sim/SimTestSupport.h"

namespace {

using simtest::kDt;

// Drives a colony built by hand through single steps and checks what each phase leaves behind. A
// test starts from setupEmpty, places cells and spikes, sets their timers close to the event it
// wants, calls step, and reads back the cells, departed lists, effects, camera and score. Passing
// true as the second argument freezes the step: growth, timers, travel and spawning stand still,
// so collisions, walls and the camera can be checked with few moving parts. The phases run in
// order within one step, and several tests depend on which of them sees a value first.
class Step : public ::testing::Test {
protected:
    void SetUp() override { simtest::setupEmpty(colony); }
    Colony colony;
};

// --- Phase 1 and 2: waves, the chain and the combo ---------------------------

TEST_F(Step, DestroyWaveOverADyingCellResetsTheComboEveryStep) {
    Cell* killer = simtest::addCell(colony, {0, 0}, 0.5f);
    killer->dying = true;
    // Dying ends at 1.5 seconds. Ten steps take this timer from 0.75 to about 0.92, so the killer
    // is there for the whole loop.
    killer->dyingTimer = 0.75f;
    Cell* victim = simtest::addCell(colony, {80, 0});
    victim->dying = true; // already dying: its own wave is still far too short to reach back
    for (int frame = 0; frame < 10; ++frame) {
        // Put back to 7 before each step, so every reset to 1 must come from that very step.
        colony.combo = 7;
        colony.step(kDt, false);
        ASSERT_EQ(colony.combo, 1) << frame;
        ASSERT_EQ(simtest::count(colony.effects, sim::Effect::Destroy), 1) << frame;
        ASSERT_EQ(colony.effects.size(), 1u) << frame;
    }
}

TEST_F(Step, DestroyWaveKillsTheCellsItReachesAndEndsTheirSpread) {
    Cell* killer = simtest::addCell(colony, {0, 0}, 0.5f);
    killer->dying = true;
    killer->dyingTimer = 0.75f; // destroy radius about 92.8 after this step
    Cell* near = simtest::addCell(colony, {0, 80});
    // The two timers, equal and low, put the cell in the middle of a spread; the 1.5 expected
    // below is the value at which a spread is over.
    near->spreadTimer = 0.2f;
    near->slipTimer = 0.2f;
    Cell* far = simtest::addCell(colony, {0, 200});
    colony.step(kDt, false);
    EXPECT_TRUE(near->dying);
    EXPECT_EQ(near->spreadTimer, 1.5f);
    EXPECT_FALSE(far->dying);
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::Destroy), 1);
}

TEST_F(Step, OneSpreadWaveReachingTwoReadyCellsRaisesTheComboByTwo) {
    Cell* spreader = simtest::addCell(colony, {0, 0}, 0.5f);
    spreader->slipTimer = 0.5f;
    spreader->spreadTimer = 0.5f; // spread radius about 62 after this step
    Cell* left = simtest::addCell(colony, {-50, 0});
    Cell* right = simtest::addCell(colony, {50, 0});
    colony.step(kDt, false);
    // The combo counts the cells reached, not the waves: 1 + 2 = 3. Each slipped cell leaves the
    // list and two new ones take its place, which makes 3 - 2 + 4 = 5 cells.
    EXPECT_EQ(colony.combo, 3);
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::HitSpread), 2);
    ASSERT_EQ(colony.cells.size(), 5u);
    EXPECT_EQ(colony.cells[0], spreader);
    EXPECT_EQ(colony.departed, (std::vector<Cell*>{left, right}));
}

TEST_F(Step, ACellReachedByTwoWavesSlipsOnceAndCountsOnce) {
    for (const float x : {-40.0f, 40.0f}) {
        Cell* spreader = simtest::addCell(colony, {x, 0}, 0.5f);
        spreader->slipTimer = 0.5f;
        spreader->spreadTimer = 0.5f;
    }
    Cell* target = simtest::addCell(colony, {0, 0});
    colony.step(kDt, false);
    // The target stands in both waves, yet the combo goes from 1 to 2 and not to 3. Two spreaders
    // and two offspring make the 4 cells.
    EXPECT_EQ(colony.combo, 2);
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::HitSpread), 1);
    EXPECT_EQ(colony.cells.size(), 4u);
    EXPECT_EQ(colony.departed, std::vector<Cell*>{target});
}

TEST_F(Step, TheChainMayNameACellThatLeftEarlierInTheStep) {
    Cell* spreader = simtest::addCell(colony, {0, 0}, 0.5f);
    spreader->slipTimer = 0.5f;
    spreader->spreadTimer = 0.5f;
    Cell* old = simtest::addCell(colony, {50, 0}, 0.9999f); // reached, then grows full
    // The wave notes whom it reaches before the old cell is updated. That update makes the cell
    // fully grown and it leaves, so the chain later meets an entry that is no longer in cells and
    // has to pass over it: no offspring, no effect and no change to the combo.
    colony.step(kDt, false);
    EXPECT_EQ(colony.combo, 1);
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::HitSpread), 0);
    EXPECT_EQ(colony.cells, std::vector<Cell*>{spreader});
    EXPECT_EQ(colony.departed, std::vector<Cell*>{old});
}

TEST_F(Step, SpreadWavesSkipRestingAndDyingCells) {
    Cell* spreader = simtest::addCell(colony, {0, 0}, 0.5f);
    spreader->slipTimer = 0.5f;
    spreader->spreadTimer = 0.5f;
    Cell* resting = simtest::addCell(colony, {-50, 0});
    // A ready cell has a slip timer of 3.0, the value addCell leaves; at 1.0 it is still resting.
    resting->slipTimer = 1.0f;
    Cell* dying = simtest::addCell(colony, {50, 0});
    dying->dying = true;
    dying->dyingTimer = 0.01f;
    colony.step(kDt, false);
    EXPECT_EQ(colony.combo, 1); // the dying cell's wave is far too short to touch anyone
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::HitSpread), 0);
    EXPECT_EQ(colony.cells.size(), 3u);
}

TEST_F(Step, RemovalKeepsOrderAndGoesOnWithTheNextEntry) {
    Cell* a = simtest::addCell(colony, {-400, 0});
    // Two neighbours leave in one step for different reasons: this one by growing full, the next
    // because its dying timer, 1.49 + 1/60 = 1.507, passes 1.5. Removing adjacent entries shows
    // whether the walk over the list skips or repeats the entry that moves into the gap.
    Cell* gone1 = simtest::addCell(colony, {-200, 0}, 0.9999f);
    Cell* gone2 = simtest::addCell(colony, {0, 0}, 0.5f);
    gone2->dying = true;
    gone2->dyingTimer = 1.49f;
    Cell* b = simtest::addCell(colony, {200, 0});
    Cell* c = simtest::addCell(colony, {400, 0});
    colony.step(kDt, false);
    EXPECT_EQ(colony.cells, (std::vector<Cell*>{a, b, c}));
    EXPECT_EQ(colony.departed, (std::vector<Cell*>{gone1, gone2}));
    for (const Cell* cell : colony.cells) EXPECT_FLOAT_EQ(cell->spin, 0.04f); // each updated once
}

// --- Frozen steps --------------------------------------------------------------

TEST_F(Step, FrozenStandsStillButTurnsEasesAndStillActs) {
    Cell* cell = simtest::addCell(colony, {0, -3200}, 0.3f);
    Cell* touching = simtest::addCell(colony, {0, -3170}, 0.0f); // radii 25 and 10: overlap of 5
    // Its timer has already run out, so its removal needs no time to pass and happens in a frozen
    // step too.
    Cell* dead = simtest::addCell(colony, {300, -3100});
    dead->dying = true;
    dead->dyingTimer = 1.5f;
    Spike* spike = simtest::addSpike(colony, {500, -3500});
    colony.camera = glm::vec2(0.0f, -3100.0f); // past -3000, yet nothing is spawned
    const Spike before = *spike;
    const float growth = cell->growth;

    colony.step(kDt, true);

    EXPECT_EQ(cell->growth, growth);
    EXPECT_EQ(cell->slipTimer, 3.0f);
    EXPECT_FLOAT_EQ(cell->spin, 0.04f);
    EXPECT_EQ(spike->age, 0.0f);
    // Turning goes on while the age stands. The second angle turns twice as far as the first and
    // the other way; the third keeps its value.
    EXPECT_EQ(spike->angleA, before.angleA + 0.5729578f);
    EXPECT_EQ(spike->angleB, before.angleB - 1.1459156f);
    EXPECT_EQ(spike->angleC, before.angleC);
    EXPECT_EQ(colony.spikes, std::vector<Spike*>{spike});
    EXPECT_EQ(colony.topY, 0.0f);
    EXPECT_EQ(colony.scoreAccumulator, 0.0f);
    EXPECT_EQ(colony.score, 0);
    // Comes to -3105. The cell is pushed upwards by its neighbour in this same step, but the
    // camera works from -3200, where the cell stood before, so the camera has to be moved ahead of
    // the collisions.
    EXPECT_EQ(colony.camera.y, -3100.0f + (-3200.0f - -3100.0f) * 0.05f);
    EXPECT_EQ(colony.cells, (std::vector<Cell*>{cell, touching}));     // the dead cell went
    EXPECT_NEAR(touching->position.y - cell->position.y, 35.0f, 1e-3); // pushed apart until they touch
    EXPECT_EQ(cell->position.x, 0.0f);
}

// --- Spikes, camera, walls, falling behind -------------------------------------

TEST_F(Step, SpikesFarBelowTheCameraGo) {
    // The limit is 360 + 96 = 456 below the camera, and a spike exactly on it stays.
    Spike* stays = simtest::addSpike(colony, {0, 456});
    Spike* goes = simtest::addSpike(colony, {0, 456.5f});
    Spike* stays2 = simtest::addSpike(colony, {0, -900});
    colony.step(kDt, false);
    EXPECT_EQ(colony.spikes, (std::vector<Spike*>{stays, stays2}));
    EXPECT_EQ(colony.departedSpikes, std::vector<Spike*>{goes});
    EXPECT_EQ(stays->age, kDt);
    colony.step(kDt, false);
    // departedSpikes speaks for the last step only, so it has to be read before the next one.
    EXPECT_TRUE(colony.departedSpikes.empty());
}

TEST_F(Step, CameraEasesTowardsTheHighestCellButNotBelowZero) {
    simtest::addCell(colony, {-300, -100});
    simtest::addCell(colony, {300, -50});
    colony.camera = glm::vec2(12.0f, 0.0f);
    colony.step(kDt, true);
    // x goes to 0 at once, while y covers only 5% of the way to the highest cell, from 0 to -5.
    EXPECT_EQ(colony.camera.x, 0.0f);
    EXPECT_EQ(colony.camera.y, (-100.0f - 0.0f) * 0.05f);

    Colony low;
    simtest::setupEmpty(low);
    simtest::addCell(low, {0, 300});
    // y grows downwards, and here the highest cell is at 300. The target is held at 0 instead, so
    // the camera goes from 100 to 95 and not towards the cell.
    low.camera = glm::vec2(0.0f, 100.0f);
    low.step(kDt, true);
    EXPECT_EQ(low.camera.y, 100.0f + (0.0f - 100.0f) * 0.05f);
}

TEST_F(Step, NoCellsLeaveTheCameraAndScoreAlone) {
    colony.camera = glm::vec2(7.0f, -100.0f);
    colony.step(kDt, false);
    // With no cell to follow, even x keeps its 7. The spawning tests use this to place the camera
    // by hand and find it there after the step.
    EXPECT_EQ(colony.camera, glm::vec2(7.0f, -100.0f));
    EXPECT_EQ(colony.scoreAccumulator, 0.0f);
}

struct WallCase {
    const char* name;
    float x;
    float headingX;
    float expectedX;
    bool dying;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const WallCase& c) { return os << c.name; }

class Walls : public ::testing::TestWithParam<WallCase> {};

TEST_P(Walls, TurnTheHeadingWithoutMovingTheCell) {
    const WallCase c = GetParam();
    Colony colony;
    simtest::setupEmpty(colony);
    Cell* cell = simtest::addCell(colony, {c.x, 0}, 0.0f, {c.headingX, -0.8f});
    cell->dying = c.dying;
    colony.step(kDt, true);
    EXPECT_EQ(cell->direction.x, c.expectedX);
    EXPECT_EQ(cell->direction.y, -0.8f);
    EXPECT_EQ(cell->position, glm::vec2(c.x, 0.0f));
}

// The walls are at -640 and 640 and the cell's radius is 10. At 635 its edge reaches 645, so an
// outward heading is reversed; one that already points inwards is kept, or the cell would be
// turned back into the wall. At 630 it just touches and nothing changes.
INSTANTIATE_TEST_SUITE_P(Table, Walls,
                         ::testing::Values(WallCase{"leftHeadingLeft", -635, -0.6f, 0.6f, false},
                                           WallCase{"leftHeadingRight", -635, 0.6f, 0.6f, false},
                                           WallCase{"leftJustTouching", -630, -0.6f, -0.6f, false},
                                           WallCase{"rightHeadingRight", 635, 0.6f, -0.6f, false},
                                           WallCase{"rightHeadingLeft", 635, -0.6f, -0.6f, false},
                                           WallCase{"rightJustTouching", 630, 0.6f, 0.6f, false},
                                           WallCase{"dyingIsLeftAlone", -635, -0.6f, -0.6f, true},
                                           WallCase{"middle", 0, -0.6f, -0.6f, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Step, CellsFallenBehindTheViewGoSilently) {
    Cell* stays = simtest::addCell(colony, {-300, 369.5f}); // 360 + radius 10 is the limit
    Cell* goes = simtest::addCell(colony, {0, 370.5f});
    Cell* dying = simtest::addCell(colony, {300, 500});
    dying->dying = true;
    colony.step(kDt, true);
    EXPECT_EQ(colony.cells, (std::vector<Cell*>{stays, dying}));
    EXPECT_EQ(colony.departed, std::vector<Cell*>{goes});
    EXPECT_TRUE(colony.effects.empty());

    // The dying cell stays until its dying timer runs out.
    int frames = 0;
    while (std::find(colony.cells.begin(), colony.cells.end(), dying) != colony.cells.end() && frames < 200) {
        colony.step(kDt, false);
        ++frames;
    }
    // The frozen step did not advance the timer, so the full 1.5 seconds remain: 90 steps of 1/60,
    // give or take one for rounding in the sum.
    EXPECT_NEAR(frames, 90, 1);
}

// --- Collisions ----------------------------------------------------------------

struct CollisionCase {
    const char* name;
    // Growth sets the radius, 10 at growth 0 and close to 60 at 0.999, so these two choose the
    // sizes.
    float growthJ, growthK;
    glm::vec2 headingJ, headingK;
    // True in the rows where the headings close in on each other along x. In the others the cells
    // are still pushed apart, but keep their headings and raise no effect.
    bool hit;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const CollisionCase& c) { return os << c.name; }

class Collision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(Collision, PushesApartBySharesOfTheOverlap) {
    const CollisionCase c = GetParam();
    Colony colony;
    simtest::setupEmpty(colony);
    Cell* j = simtest::addCell(colony, {0, 0}, c.growthJ, c.headingJ);
    Cell* k = simtest::addCell(colony, {0, 0}, c.growthK, c.headingK);
    const float sum = j->radius + k->radius;
    // Placed only now, because the radii are known once both cells are made. Putting K to the
    // right of J makes the line of centres (1, 0).
    k->position = glm::vec2(sum - 2.0f, 0.0f); // overlap of 2
    // The share goes by inverse radius, so the smaller cell moves further. With radii 10 and 60 it
    // is (1/10) / (1/10 + 1/60) = 6/7: of the overlap of 2, J moves 1.71 and K 0.29.
    const float wJ = (1.0f / j->radius) / (1.0f / j->radius + 1.0f / k->radius);
    colony.step(kDt, true);
    EXPECT_NEAR(j->position.x, -2.0f * wJ, 1e-5);
    EXPECT_NEAR(k->position.x, sum - 2.0f + 2.0f * (1.0f - wJ), 1e-4);
    EXPECT_EQ(j->position.y, 0.0f);
    EXPECT_NEAR(k->position.x - j->position.x, sum, 1e-4); // they just touch
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::HitCellule), c.hit ? 1 : 0);
    if (c.hit) {
        EXPECT_NEAR(std::hypot(j->direction.x, j->direction.y), 1.0, 1e-6);
        EXPECT_NEAR(std::hypot(k->direction.x, k->direction.y), 1.0, 1e-6);
        // n is (1, 0): each heading loses (J) or gains (K) its share along x.
        const double kJ = 1.0 - wJ;
        // kJ is K's share, and the two shares add up to 1. In smallMeetsLarge J's heading (0.6,
        // -0.8) becomes (-0.257, -0.8) and, brought back to length 1, about (-0.306, -0.952).
        const double jx = c.headingJ.x - wJ, jy = c.headingJ.y;
        const double kx = c.headingK.x + kJ, ky = c.headingK.y;
        EXPECT_NEAR(j->direction.x, jx / std::hypot(jx, jy), 1e-6);
        EXPECT_NEAR(j->direction.y, jy / std::hypot(jx, jy), 1e-6);
        EXPECT_NEAR(k->direction.x, kx / std::hypot(kx, ky), 1e-6);
        EXPECT_NEAR(k->direction.y, ky / std::hypot(kx, ky), 1e-6);
    } else {
        EXPECT_EQ(j->direction, c.headingJ);
        EXPECT_EQ(k->direction, c.headingK);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Collision,
    ::testing::Values(CollisionCase{"equalSideBySide", 0, 0, {0, -1}, {0, -1}, false},
                      CollisionCase{"equalHeadOn", 0, 0, {1, 0}, {-1, 0}, true},
                      CollisionCase{"equalParting", 0, 0, {-1, 0}, {1, 0}, false},
                      CollisionCase{"smallMeetsLarge", 0, 0.999f, {0.6f, -0.8f}, {0, -1}, true},
                      CollisionCase{"largeMeetsSmall", 0.999f, 0.25f, {0, -1}, {-0.6f, -0.8f}, true},
                      // The largest share (6/7) against a heading along the line of
                      // centres: what is left to normalise is still 1/7 long.
                      CollisionCase{"smallestHeadOnIntoLargest", 0, 0.999f, {1, 0}, {-1, 0}, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Step, EqualRadiiOverlappingByTwoMoveOneApartEach) {
    Cell* j = simtest::addCell(colony, {0, 0});
    Cell* k = simtest::addCell(colony, {18, 0});
    colony.step(kDt, true);
    EXPECT_EQ(j->position, glm::vec2(-1.0f, 0.0f));
    EXPECT_EQ(k->position, glm::vec2(19.0f, 0.0f));
}

struct SameCentreCase {
    const char* name;
    float growthJ, growthK;
    glm::vec2 headingJ, headingK;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const SameCentreCase& c) { return os << c.name; }

class SameCentre : public ::testing::TestWithParam<SameCentreCase> {};

TEST_P(SameCentre, SeparatesAlongXWithoutNaN) {
    const SameCentreCase c = GetParam();
    for (const glm::vec2 at : {glm::vec2(5.0f, 5.0f), glm::vec2(0.0f, 0.0f), glm::vec2(-1e-30f, 3e-30f)}) {
        Colony colony;
        simtest::setupEmpty(colony);
        Cell* j = simtest::addCell(colony, at, c.growthJ, c.headingJ);
        Cell* k = simtest::addCell(colony, at, c.growthK, c.headingK);
        if (at.x < 0.0f) k->position.x = -2e-30f; // distinct, but the squared distance underflows
        colony.step(kDt, true);
        for (const Cell* cell : {j, k}) {
            ASSERT_TRUE(simtest::finite(cell->position)) << c.name;
            ASSERT_TRUE(simtest::finite(cell->direction)) << c.name;
        }
        // When the distance counts as zero, the cells part along x, the earlier one to the left.
        // In the third case K starts slightly to the left of J and still has to end up on its
        // right.
        EXPECT_LT(j->position.x, k->position.x);
        EXPECT_NEAR(k->position.x - j->position.x, j->radius + k->radius, 1e-4);
        EXPECT_NEAR(j->position.y, at.y, 1e-6);
        EXPECT_NEAR(k->position.y, at.y, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SameCentre,
                         ::testing::Values(SameCentreCase{"equal", 0, 0, {0, -1}, {0, -1}},
                                           SameCentreCase{"unequal", 0.8f, 0.1f, {0, -1}, {0, -1}},
                                           SameCentreCase{"closing", 0.5f, 0.5f, {1, 0}, {-1, 0}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Spikes against cells --------------------------------------------------------

TEST_F(Step, ACellNearASpikeStartsDyingOncePerSpikeInReach) {
    Cell* cell = simtest::addCell(colony, {0, 0});
    cell->spreadTimer = 0.5f;
    cell->slipTimer = 0.5f;
    Cell* safe = simtest::addCell(colony, {400, 0});
    simtest::addSpike(colony, {105.9f, 0}); // radius 10 + 96 = 106
    simtest::addSpike(colony, {0, -105.9f});
    simtest::addSpike(colony, {400, 106.0f}); // exactly at the limit: safe
    colony.step(kDt, true);
    EXPECT_TRUE(cell->dying);
    EXPECT_EQ(cell->spreadTimer, 1.5f);
    EXPECT_FALSE(safe->dying);
    // Both spikes raise the effect: the cell that the first one sets dying is still tested against
    // the second in the same step.
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::DeathGrow), 2);
    colony.step(kDt, true);
    EXPECT_EQ(simtest::count(colony.effects, sim::Effect::DeathGrow), 0); // dying and active: no longer tested
}

// --- The step's effects ------------------------------------------------------------

TEST_F(Step, EffectsAreListedInTheOrderTheyHappenAndOnlyForTheLastStep) {
    simtest::addCell(colony, {-400, 0}, 0.905f); // enters its last tenth in this update
    Cell* killer = simtest::addCell(colony, {0, 0}, 0.5f);
    killer->dying = true;
    killer->dyingTimer = 0.75f;
    simtest::addCell(colony, {0, 80});  // inside the destroy wave
    simtest::addCell(colony, {400, 0}); // next to the spike
    simtest::addSpike(colony, {400, 50});
    colony.step(kDt, false);
    // The wave's Destroy comes before DeathGrow because the spikes are tested against the cells
    // later in the step, after the waves and growth.
    EXPECT_EQ(colony.effects, (sim::EffectList{sim::Effect::Vanish, sim::Effect::Destroy, sim::Effect::DeathGrow}));

    // The next step lists only its own: the wave still covers its victim,
    // the vanish and the spike's touch are not raised again.
    colony.step(kDt, false);
    EXPECT_EQ(colony.effects, sim::EffectList{sim::Effect::Destroy});

    colony.clear();
    EXPECT_TRUE(colony.effects.empty());
}

// --- Spawning --------------------------------------------------------------------

// The reference draw: u from the 32-bit output, u * (b - a) + a.
float referenceDraw(std::mt19937& gen, float a, float b) {
    // An output of 4294967168 or more rounds to 2^32 as a float, which would make u exactly 1.
    // Such a draw is thrown away and the next output taken, so that u stays below 1.
    for (;;) {
        const float u = static_cast<float>(gen()) * std::ldexp(1.0f, -32);
        if (u < 1.0f) return u * (b - a) + a;
    }
}

TEST_F(Step, FirstSpawnOnceTheCameraPassesMinus3000) {
    colony.camera = glm::vec2(0.0f, -3000.0f);
    colony.step(kDt, false);
    EXPECT_TRUE(colony.spikes.empty()); // not below -3000 yet
    EXPECT_EQ(colony.topY, 0.0f);

    colony.camera = glm::vec2(0.0f, -3001.0f);
    // Both generators get the same seed right before the step, so the reference has to make its
    // draws in the step's own order; one draw more or fewer would shift all that follow.
    kiln::Rand::randSeed(99u);
    std::mt19937 gen(99u);
    colony.step(kDt, false);
    EXPECT_EQ(colony.topY, -3001.0f);
    EXPECT_EQ(colony.lastSpawnY, -3001.0f);
    ASSERT_EQ(colony.spikes.size(), 1u); // N = 0: one spike whatever the draw
    const Spike& spike = *colony.spikes[0];
    // Thrown away, but it has to be drawn: the step uses it for the count, and without it x would
    // be compared with the wrong number.
    referenceDraw(gen, 0.0f, 1.0f); // r comes first
    EXPECT_EQ(spike.position.x, referenceDraw(gen, -640.0f, 640.0f));
    // -3001 - 360 - 384: the top edge of the view and 384 further up, so the spike starts out of
    // sight.
    EXPECT_EQ(spike.position.y, -3745.0f);
    EXPECT_EQ(spike.angleA, referenceDraw(gen, 0.0f, 6.2831855f)); // the angles after x
    EXPECT_EQ(spike.angleB, referenceDraw(gen, 0.0f, 6.2831855f));
    EXPECT_EQ(spike.angleC, referenceDraw(gen, 0.0f, 6.2831855f));

    colony.step(kDt, false);
    EXPECT_EQ(colony.spikes.size(), 1u); // no gap yet
}

TEST_F(Step, SpawnWaitsForTheGapThatShrinksWithHeight) {
    colony.camera = glm::vec2(0.0f, -3001.0f);
    colony.step(kDt, false);
    ASSERT_EQ(colony.spikes.size(), 1u);
    // At topY -3471 the gap needed is 512 - 384 * 3471/43200, about 481.1.
    colony.camera.y = -3471.0f;
    colony.step(kDt, false);
    EXPECT_EQ(colony.spikes.size(), 1u);
    EXPECT_EQ(colony.topY, -3471.0f);
    // The gap is measured from the last spawn, not from the last step: 3471 - 3001 = 470 is too
    // little, although topY has moved on.
    EXPECT_EQ(colony.lastSpawnY, -3001.0f);
    colony.camera.y = -3491.0f; // gap 490
    colony.step(kDt, false);
    EXPECT_EQ(colony.spikes.size(), 2u);
    EXPECT_EQ(colony.lastSpawnY, -3491.0f);
    // topY keeps the highest point: the camera sinking back changes nothing.
    colony.camera.y = -3100.0f;
    colony.step(kDt, false);
    EXPECT_EQ(colony.topY, -3491.0f);
}

TEST_F(Step, HighUpUpToFiveSpikesPerSpawn) {
    int seen[6] = {};
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        Colony high;
        simtest::setupEmpty(high);
        high.camera = glm::vec2(0.0f, -43200.0f);
        kiln::Rand::randSeed(seed);
        std::mt19937 gen(seed);
        high.step(kDt, false);
        const float r = referenceDraw(gen, 0.0f, 1.0f);
        // With r = 0.3 this is ceil(1.2) + 1 = 3. Only r = 0 gives a single spike, which is why
        // the last loop asks for 2 to 5.
        const int expected = static_cast<int>(std::ceil(r * 4.0f)) + 1;
        ASSERT_EQ(static_cast<int>(high.spikes.size()), expected) << seed;
        for (const Spike* s : high.spikes) {
            ASSERT_GE(s->position.x, -640.0f);
            ASSERT_LT(s->position.x, 640.0f);
            ASSERT_EQ(s->position.y, -43200.0f - 360.0f - 384.0f);
        }
        ++seen[expected];
        // The gap is 128 from here on.
        high.camera.y = -43200.0f - 127.0f;
        // 512 - 384 * 43200/43200 = 128, so a climb of 127 adds nothing and one of 129 does.
        high.step(kDt, false);
        ASSERT_EQ(static_cast<int>(high.spikes.size()), expected);
        high.camera.y = -43200.0f - 129.0f;
        high.step(kDt, false);
        ASSERT_GT(static_cast<int>(high.spikes.size()), expected);
    }
    for (int count = 2; count <= 5; ++count) EXPECT_GT(seen[count], 0) << count;
}

// --- Score -----------------------------------------------------------------------

TEST_F(Step, ScoreGrowsByTenPerSecondPerCellTimesTheCombo) {
    for (int i = 0; i < 5; ++i) simtest::addCell(colony, {-400.0f + 200.0f * static_cast<float>(i), 0});
    colony.combo = 2;
    colony.step(kDt, false);
    // 5 cells * 10 * combo 2 / 60 = 1.667 a step, of which the score shows the whole part.
    EXPECT_NEAR(colony.scoreAccumulator, 5.0 / 3.0, 1e-6);
    EXPECT_EQ(colony.score, 1);
    colony.step(kDt, false);
    colony.step(kDt, false);
    EXPECT_NEAR(colony.scoreAccumulator, 5.0, 1e-5);
    // Taken from the accumulator and not written as 5, because three rounded additions may end
    // just under 5, where the floor is 4.
    EXPECT_EQ(colony.score, static_cast<int>(std::floor(colony.scoreAccumulator)));
    const float held = colony.scoreAccumulator;
    colony.step(kDt, true);
    EXPECT_EQ(colony.scoreAccumulator, held);
}

struct SaturationCase {
    float accumulator;
    int expected;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const SaturationCase& c) {
    return os << "accumulator " << c.accumulator;
}

class ScoreRange : public ::testing::TestWithParam<SaturationCase> {};

TEST_P(ScoreRange, HoldsAtTheEndsOfTheIntRange) {
    Colony colony;
    simtest::setupEmpty(colony);
    colony.scoreAccumulator = GetParam().accumulator;
    colony.step(kDt, false); // no cells: the accumulator stays, the score is taken anew
    EXPECT_EQ(colony.score, GetParam().expected);
}

// 2147483520 is the largest float below 2^31 and converts exactly. The next float, 2^31 itself, is
// one more than INT_MAX, and converting it or anything larger to int is undefined in C++, so the
// score has to be limited before the conversion.
INSTANTIATE_TEST_SUITE_P(Table, ScoreRange,
                         ::testing::Values(SaturationCase{2147483520.0f, 2147483520},
                                           SaturationCase{2147483648.0f, INT_MAX}, SaturationCase{3e9f, INT_MAX},
                                           SaturationCase{3.4e38f, INT_MAX}, SaturationCase{INFINITY, INT_MAX},
                                           SaturationCase{12.75f, 12}));

TEST_F(Step, ScoreSaturatesAsTheAccumulatorGrowsPastTheIntRange) {
    simtest::addCell(colony, {0, 0});
    colony.scoreAccumulator = 2.1e9f;
    // 2^30 * 10 / 60 is about 1.79e8. Three steps bring 2.1e9 to about 2.64e9, and the first
    // already passes 2^31.
    colony.combo = 1 << 30; // about 1.8e8 points a step
    for (int i = 0; i < 3; ++i) colony.step(kDt, false);
    EXPECT_GT(colony.scoreAccumulator, 2.6e9f);
    EXPECT_EQ(colony.score, INT_MAX);
}

} // namespace
