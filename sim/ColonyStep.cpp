// Colony::step: one frame of the colony, in eight phases:
//   1 update every cell, run destroy and spread waves, drop finished cells
//   2 slip the chain the spread waves built (the combo grows here)
//   3 turn and age the spikes, drop those far below
//   4 ease the camera towards the highest cell
//   5 bounce off the side walls, drop cells fallen out of the view
//   6 push overlapping cells apart
//   7 cells near a spike start dying
//   8 spawn spikes ahead of the colony and add to the score (not frozen)
// Removals happen in place during a pass, keep the order of the rest and go
// on with the entry that followed. Distance tests compare squared distance
// with the squared sum of radii, strictly.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/kiln/core/Random.h"
#include "sim/Colony.h"
#include "sim/Effects.h"

namespace {

// Squared distance between two points, in 32-bit floats.
float squaredDistance(glm::vec2 from, glm::vec2 to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    return dx * dx + dy * dy;
}

bool within(glm::vec2 a, glm::vec2 b, float reach) { return squaredDistance(a, b) < reach * reach; }

bool dyingAndActive(const Cell* cell) { return cell->dying && cell->dyingTimer < 1.5f; }

glm::vec2 normalised(glm::vec2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return glm::vec2(v.x / length, v.y / length);
}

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

} // namespace

void Colony::step(float dt, bool frozen) {
    // What left during the frame before is no longer read by anyone.
    freeDeparted();
    chain.clear();

    // Phase 1: update and waves.
    for (std::size_t i = 0; i < cells.size();) {
        Cell* j = cells[i];
        j->update(dt, frozen);
        if (dyingAndActive(j)) {
            for (Cell* k : cells) {
                if (k == j) continue;
                if (within(j->position, k->position, k->radius + j->destroyRadius)) {
                    k->dying = true;
                    k->spreadTimer = 1.5f;
                    sim::playOneShot(sim::kEffectDestroy);
                    combo = 1;
                }
            }
        } else if (j->spreadTimer < 1.5f) {
            for (Cell* k : cells) {
                if (k == j) continue;
                if (within(j->position, k->position, k->radius + j->spreadRadius)) chain.push_back(k);
            }
        }
        if (j->growth >= 1.0f || j->dyingTimer >= 1.5f)
            removeCell(i);
        else
            ++i;
    }

    // Phase 2: the chain. Refused entries (resting, dying, full-grown, gone,
    // named before) change nothing.
    for (Cell* cell : chain) {
        if (slip(cell)) {
            combo += 1;
            sim::playOneShot(sim::kEffectHitSpread);
        }
    }
    chain.clear();

    // Phase 3: spikes turn every step, age only when live.
    for (std::size_t i = 0; i < spikes.size();) {
        Spike* spike = spikes[i];
        if (!frozen) spike->age += dt;
        spike->angleA += 0.5729578f;
        spike->angleB -= 1.1459156f;
        if (spike->position.y - camera.y > static_cast<float>(height / 2 + 96))
            removeSpike(i);
        else
            ++i;
    }

    // Phase 4: the camera eases towards the highest cell, never below 0.
    if (!cells.empty()) {
        float m = 0.0f;
        for (const Cell* cell : cells)
            if (cell->position.y < m) m = cell->position.y;
        camera.y += (m - camera.y) * 0.05f;
        camera.x = 0.0f;
    }

    // Phase 5: walls and falling behind; dying cells stand where they are.
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const float bottomMargin = static_cast<float>(height / 2); // integer halving: 360
    for (std::size_t i = 0; i < cells.size();) {
        Cell* j = cells[i];
        if (dyingAndActive(j)) {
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

    // Phase 6: every ordered pair of live cells; overlapping bodies are
    // pushed apart along the line of their centres, the smaller one further.
    for (Cell* j : cells) {
        if (dyingAndActive(j)) continue;
        for (Cell* k : cells) {
            if (k == j || dyingAndActive(k)) continue;
            const float sum = j->radius + k->radius;
            const glm::vec2 delta{k->position.x - j->position.x, k->position.y - j->position.y};
            const float d2 = delta.x * delta.x + delta.y * delta.y;
            if (!(d2 < sum * sum)) continue;

            const float distance = std::sqrt(d2);
            glm::vec2 n;
            if (d2 >= FLT_MIN) {
                n = glm::vec2(delta.x / distance, delta.y / distance);
            } else {
                // Centres on the same point, or so close (under 1e-19) that
                // the square is zero or subnormal and the quotient would be
                // NaN, infinite or far from unit length: there is no line of
                // centres to follow, so J goes left and K right, every time.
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
                // Never a zero vector: |n| is 1 and wJ, wK are at most 6/7
                // (radii lie between 10 and 60), so each heading keeps a
                // length of at least 1/7 before it is normalised.
                j->direction = normalised(glm::vec2(j->direction.x - n.x * wJ, j->direction.y - n.y * wJ));
                k->direction = normalised(glm::vec2(k->direction.x + n.x * wK, k->direction.y + n.y * wK));
                sim::playOneShot(sim::kEffectHitCellule);
            }
        }
    }

    // Phase 7: spikes against live cells; one effect per spike in reach.
    for (Cell* j : cells) {
        if (dyingAndActive(j)) continue;
        for (const Spike* spike : spikes) {
            if (within(j->position, spike->position, j->radius + kSpikeReach)) {
                sim::playOneShot(sim::kEffectDeathGrow);
                j->dying = true;
                j->spreadTimer = 1.5f;
            }
        }
    }

    // Phase 8: spawning ahead of the colony, and the score.
    if (!frozen) {
        if (camera.y < kSpawnStartY) {
            topY = std::min(topY, camera.y);
            const float difficulty = std::clamp(std::fabs(topY) / 43200.0f, 0.0f, 1.0f);
            if (std::fabs(topY - lastSpawnY) > 512.0f - 384.0f * difficulty) {
                lastSpawnY = topY;
                const int most = static_cast<int>(4.0f * difficulty);
                const float r = kiln::Rand::randFloat(0.0f, 1.0f);
                const int count = static_cast<int>(std::ceil(r * static_cast<float>(most))) + 1;
                for (int s = 0; s < count; ++s) {
                    const float x =
                        kiln::Rand::randFloat(static_cast<float>(-width / 2), static_cast<float>(width / 2));
                    const float y = camera.y - static_cast<float>(height / 2) - 384.0f;
                    addSpike(glm::vec2(x, y));
                }
            }
        }
        scoreAccumulator += static_cast<float>(cells.size()) * (dt * 10.0f) * static_cast<float>(combo);
        score = floorToScore(scoreAccumulator);
    }
}
