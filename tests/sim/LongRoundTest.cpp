// An hour of game time (216000 steps) with a scripted player: no NaN or
// infinity ever appears in the colony, and the memory it holds stays flat:
// departed cells never outlive the frame after the one they left in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/kiln/core/Ticks.h"
#include "tests/sim/SimTestSupport.h"

namespace {

bool cellFinite(const Cell& c) {
    return simtest::finite(c.position) && simtest::finite(c.direction) && std::isfinite(c.growth) &&
           std::isfinite(c.slipTimer) && std::isfinite(c.spreadTimer) && std::isfinite(c.dyingTimer) &&
           std::isfinite(c.radius) && std::isfinite(c.reach) && std::isfinite(c.spreadRadius) &&
           std::isfinite(c.destroyRadius) && std::isfinite(c.spin) && std::isfinite(c.blinkTimer);
}

bool spikeFinite(const Spike& s) {
    return simtest::finite(s.position) && std::isfinite(s.age) && std::isfinite(s.angleA) && std::isfinite(s.angleB) &&
           std::isfinite(s.angleC);
}

// The first cell a player could click: ready, and the one under its centre.
Cell* readyCell(const Colony& colony) {
    for (Cell* c : colony.cells)
        if (!c->dying && c->slipTimer >= 3.0f && c->growth < 1.0f) return c;
    return nullptr;
}

TEST(LongRound, AnHourOfPlayStaysFiniteAndFlat) {
    constexpr int kSteps = 216000;
    kiln::setTickCountOverride(20260u);
    Colony colony;
    colony.setup();
    colony.reset();
    int rounds = 0;
    int slips = 0;
    std::size_t mostCells = 0;
    std::size_t mostSpikes = 0;
    float highest = 0.0f;
    bool playing = false;

    for (int frame = 0; frame < kSteps; ++frame) {
        // The application's update: a round that ran out of cells ends and
        // the colony is reset (with a new seed, as the tick count moves on).
        if (playing && colony.cells.empty()) {
            ++rounds;
            kiln::setTickCountOverride(20260u + static_cast<std::uint32_t>(frame));
            colony.reset();
            playing = false;
        }
        // The player clicks a ready cell every quarter second; the first
        // click starts the round.
        if (frame % 15 == 0) {
            if (Cell* ready = readyCell(colony)) {
                Cell* picked = colony.pick(ready->position);
                if (picked && colony.slip(picked)) {
                    ++slips;
                    playing = true;
                }
            }
        }
        const std::size_t before = colony.cells.size();
        const std::size_t spikesBefore = colony.spikes.size();
        colony.step(simtest::kDt, !playing);

        // What is parked is exactly what left in this step, never a pile from
        // earlier frames: cells before + two daughters per chain slip = cells
        // now + departed; spikes before + up to five spawned = spikes now +
        // departed spikes.
        const std::size_t born = 2 * static_cast<std::size_t>(simtest::count(colony.effects, sim::Effect::HitSpread));
        ASSERT_EQ(before + born, colony.cells.size() + colony.departed.size()) << frame;
        ASSERT_GE(colony.spikes.size() + colony.departedSpikes.size(), spikesBefore) << frame;
        ASSERT_LE(colony.spikes.size() + colony.departedSpikes.size(), spikesBefore + 5) << frame;
        ASSERT_TRUE(simtest::finite(colony.camera)) << frame;
        ASSERT_TRUE(std::isfinite(colony.scoreAccumulator)) << frame;
        ASSERT_TRUE(std::isfinite(colony.topY) && std::isfinite(colony.lastSpawnY)) << frame;
        ASSERT_GE(colony.score, 0) << frame;
        ASSERT_GE(colony.combo, 1) << frame;
        for (const Cell* c : colony.cells) ASSERT_TRUE(cellFinite(*c)) << frame;
        for (const Cell* c : colony.departed) ASSERT_TRUE(cellFinite(*c)) << frame;
        for (const Spike* s : colony.spikes) ASSERT_TRUE(spikeFinite(*s)) << frame;
        mostCells = std::max(mostCells, colony.cells.size() + colony.departed.size());
        mostSpikes = std::max(mostSpikes, colony.spikes.size() + colony.departedSpikes.size());
        highest = std::min(highest, colony.camera.y);
    }
    kiln::setTickCountOverride(std::nullopt);

    // The hour was really played: many rounds, climbs past the spawning line.
    EXPECT_GT(rounds, 10);
    EXPECT_GT(slips, 1000);
    EXPECT_LT(highest, -3000.0f);
    // Flat: the colony holds a few dozen cells and spikes, not a growing pile.
    EXPECT_LT(mostCells, 200u);
    EXPECT_LT(mostSpikes, 100u);
    RecordProperty("rounds", rounds);
    RecordProperty("mostCells", static_cast<int>(mostCells));
    RecordProperty("mostSpikes", static_cast<int>(mostSpikes));
    std::printf("rounds %d, slips %d, most cells %zu, most spikes %zu, highest camera %.1f\n", rounds, slips, mostCells,
                mostSpikes, static_cast<double>(highest));
}

} // namespace
