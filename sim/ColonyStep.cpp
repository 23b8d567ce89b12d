// Colony::step: one frame of the colony, one function a phase, in the order
// step() calls them. Removals happen in place during a pass, keep the order
// of the rest and go on with the entry that followed. Distance tests compare
// squared distance with the squared sum of radii, strictly.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/kiln/core/Random.h"
#include "sim/Colony.h"

namespace {

// Squared distance between two points, in 32-bit floats.
float squaredDistance(glm::vec2 from, glm::vec2 to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    return dx * dx + dy * dy;
}

bool within(glm::vec2 a, glm::vec2 b, float reach) { return squaredDistance(a, b) < reach * reach; }

// floor of the accumulator as a 32-bit int, held at the ends of its range.
int floorToScore(float accumulator) {
    const float whole = std::floor(accumulator);
    if (whole >= 2147483648.0f) return INT32_MAX;
    if (whole <= -2147483648.0f) return INT32_MIN;
    if (!(whole == whole)) return 0;
    return static_cast<int>(whole);
}

// Spikes are spawned once the camera has climbed past this height.
constexpr float kSpawnStartY = -3000.0f;
// How near a cell's centre may come to a spike's: its radius plus this.
constexpr float kSpikeReach = 96.0f;
// Spikes further below the centre of the view than half its height plus
// this are dropped.
constexpr int kSpikeDropMargin = 96;
// New spikes appear this far above the top of the view.
constexpr float kSpawnAhead = 384.0f;
// Spikes turn their layers by these angles every step, frozen or not, the
// second one backwards (in radians).
constexpr float kSpikeTurnA = 0.5729578f;
constexpr float kSpikeTurnB = 1.1459156f;
// The camera closes this share of its distance to the highest cell a step.
constexpr float kCameraEase = 0.05f;
// The climb over which spikes come ever closer together, the greatest gap
// between two spawns and how much of it the full difficulty takes away.
constexpr float kFullDifficultyClimb = 43200.0f;
constexpr float kWidestSpawnGap = 512.0f;
constexpr float kSpawnGapNarrowing = 384.0f;
// Points per living cell and second, times the combo.
constexpr float kPointsPerCellSecond = 10.0f;

} // namespace

void Colony::step(float dt, bool frozen) {
    // What left during the frame before is no longer read by anyone.
    freeDeparted();
    chain.clear();
    effects.clear();

    updateCellsAndWaves(dt, frozen);
    slipTheChain();
    turnSpikes(dt, frozen);
    followTheHighestCell();
    bounceOffWallsAndDropFallen();
    pushOverlappingCellsApart();
    touchSpikes();
    if (!frozen) {
        spawnSpikesAhead();
        addToScore(dt);
    }
}

// Every cell moves and ages; a dying cell's destroy wave kills the cells it
// reaches and resets the combo, a spreading cell's wave adds the cells it
// reaches to the chain; cells full grown or done dying leave.
void Colony::updateCellsAndWaves(float dt, bool frozen) {
    for (std::size_t i = 0; i < cells.size();) {
        Cell* j = cells[i];
        j->update(dt, frozen, effects);
        if (j->destroying()) {
            for (Cell* k : cells) {
                if (k == j) continue;
                if (within(j->position, k->position, k->radius + j->destroyRadius)) {
                    k->dying = true;
                    k->spreadTimer = Cell::kWaveSeconds;
                    effects.push_back(sim::Effect::Destroy);
                    combo = 1;
                }
            }
        } else if (j->spreadTimer < Cell::kWaveSeconds) {
            for (Cell* k : cells) {
                if (k == j) continue;
                if (within(j->position, k->position, k->radius + j->spreadRadius)) chain.push_back(k);
            }
        }
        if (j->growth >= 1.0f || j->dyingTimer >= Cell::kWaveSeconds)
            removeCell(i);
        else
            ++i;
    }
}

// The chain slips in order, each slip raising the combo. Refused entries
// (resting, dying, full-grown, gone, named before) change nothing.
void Colony::slipTheChain() {
    for (Cell* cell : chain) {
        if (slip(cell)) {
            combo += 1;
            effects.push_back(sim::Effect::HitSpread);
        }
    }
    chain.clear();
}

// Spikes turn every step and age only when live; those far below the view
// leave.
void Colony::turnSpikes(float dt, bool frozen) {
    for (std::size_t i = 0; i < spikes.size();) {
        Spike* spike = spikes[i];
        if (!frozen) spike->age += dt;
        spike->angleA += kSpikeTurnA;
        spike->angleB -= kSpikeTurnB;
        if (spike->position.y - camera.y > static_cast<float>(height / 2 + kSpikeDropMargin))
            removeSpike(i);
        else
            ++i;
    }
}

// The camera eases towards the highest cell, never below 0.
void Colony::followTheHighestCell() {
    if (cells.empty()) return;
    float m = 0.0f;
    for (const Cell* cell : cells)
        if (cell->position.y < m) m = cell->position.y;
    camera.y += (m - camera.y) * kCameraEase;
    camera.x = 0.0f;
}

// Cells turn back from the side walls, and leave once they fall behind the
// bottom of the view; dying cells stand where they are.
void Colony::bounceOffWallsAndDropFallen() {
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const float bottomMargin = static_cast<float>(height / 2); // integer halving: 360
    for (std::size_t i = 0; i < cells.size();) {
        Cell* j = cells[i];
        if (j->destroying()) {
            ++i;
            continue;
        }
        if (j->position.x - j->radius < -halfWidth && j->direction.x < 0.0f)
            j->direction.x = -j->direction.x;
        else if (j->position.x + j->radius > halfWidth && j->direction.x > 0.0f)
            j->direction.x = -j->direction.x;
        if (j->position.y - camera.y > bottomMargin + j->radius)
            removeCell(i);
        else
            ++i;
    }
}

// Every ordered pair of live cells; overlapping bodies are pushed apart along
// the line of their centres, the smaller one further, and closing ones turn
// away from each other. Only the pairs near enough to touch are visited, in
// the same order (sim/PushApart.h).
void Colony::pushOverlappingCellsApart() { sim::pushApart(cells, effects, pairGrid); }

// Live cells that come near a spike start dying, one effect for each spike
// in reach.
void Colony::touchSpikes() {
    for (Cell* j : cells) {
        if (j->destroying()) continue;
        for (const Spike* spike : spikes) {
            if (within(j->position, spike->position, j->radius + kSpikeReach)) {
                effects.push_back(sim::Effect::DeathGrow);
                j->dying = true;
                j->spreadTimer = Cell::kWaveSeconds;
            }
        }
    }
}

// Once the camera has climbed far enough, a few spikes appear above the view
// each time it climbs a gap further; the gaps narrow and the groups grow with
// the height reached.
void Colony::spawnSpikesAhead() {
    if (!(camera.y < kSpawnStartY)) return;
    topY = std::min(topY, camera.y);
    const float difficulty = std::clamp(std::fabs(topY) / kFullDifficultyClimb, 0.0f, 1.0f);
    if (!(std::fabs(topY - lastSpawnY) > kWidestSpawnGap - kSpawnGapNarrowing * difficulty)) return;
    lastSpawnY = topY;
    const int most = static_cast<int>(4.0f * difficulty);
    const float r = kiln::Rand::randFloat(0.0f, 1.0f);
    const int count = static_cast<int>(std::ceil(r * static_cast<float>(most))) + 1;
    for (int s = 0; s < count; ++s) {
        const float x = kiln::Rand::randFloat(static_cast<float>(-width / 2), static_cast<float>(width / 2));
        const float y = camera.y - static_cast<float>(height / 2) - kSpawnAhead;
        addSpike(glm::vec2(x, y));
    }
}

// The score grows with the living cells times the combo.
void Colony::addToScore(float dt) {
    scoreAccumulator += static_cast<float>(cells.size()) * (dt * kPointsPerCellSecond) * static_cast<float>(combo);
    score = floorToScore(scoreAccumulator);
}
