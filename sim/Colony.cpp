// Colony: set-up, the start of a round, clearing, making cells and spikes,
// picking the cell under a point and the slip. The per-frame step is in
// ColonyStep.cpp.
#include "sim/Colony.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "platform/kiln/core/PortableMath.h"
#include "platform/kiln/core/Random.h"
#include "platform/kiln/core/Ticks.h"

namespace {

// The three angles of a new spike are drawn from [0, this).
constexpr float kSpikeAngleRange = 6.2831855f;

} // namespace

Colony::~Colony() { clear(); }

void Colony::setup() {
    width = 1280;
    height = 720;
}

void Colony::reset() {
    clear();
    camera = glm::vec2(0.0f, 0.0f);
    lastSpawnY = 0.0f;
    topY = 0.0f;
    score = 0;
    combo = 1;
    scoreAccumulator = 0.0f;
    // Every round plays out differently: the generator starts from the
    // milliseconds since the system started.
    kiln::Rand::randSeed(kiln::getTickCount());
    addCell(glm::vec2(0.0f, 0.0f));
    addSpike(glm::vec2(200.0f, -400.0f));
    addSpike(glm::vec2(-400.0f, -1200.0f));
    addSpike(glm::vec2(400.0f, -1200.0f));
    addSpike(glm::vec2(0.0f, -1800.0f));
    addSpike(glm::vec2(20.0f, -1750.0f));
    addSpike(glm::vec2(-450.0f, -2550.0f));
    addSpike(glm::vec2(450.0f, -3000.0f));
}

void Colony::freeDeparted() {
    for (Cell* cell : departed) delete cell;
    departed.clear();
    for (Spike* spike : departedSpikes) delete spike;
    departedSpikes.clear();
}

void Colony::clear() {
    for (Cell* cell : cells) delete cell;
    cells.clear();
    for (Spike* spike : spikes) delete spike;
    spikes.clear();
    freeDeparted();
    chain.clear();
    effects.clear();
}

void Colony::addCell(glm::vec2 at) {
    Cell* cell = new Cell(at);
    cell->direction = glm::vec2(0.0f, -1.0f);
    cells.push_back(cell);
}

void Colony::addSpike(glm::vec2 at) {
    Spike* spike = new Spike();
    spike->position = at;
    spike->age = 0.0f;
    spike->angleA = kiln::Rand::randFloat(0.0f, kSpikeAngleRange);
    spike->angleB = kiln::Rand::randFloat(0.0f, kSpikeAngleRange);
    spike->angleC = kiln::Rand::randFloat(0.0f, kSpikeAngleRange);
    spikes.push_back(spike);
}

Cell* Colony::pick(glm::vec2 at) const {
    float best = FLT_MAX;
    Cell* result = nullptr;
    for (Cell* cell : cells) {
        const float dx = cell->position.x - at.x;
        const float dy = cell->position.y - at.y;
        const float d2 = dx * dx + dy * dy;
        // Strict: the rim is outside, and an equally near later cell loses.
        if (d2 < cell->radius * cell->radius && d2 < best) {
            best = d2;
            result = cell;
        }
    }
    return result;
}

void Colony::removeCell(std::size_t index) {
    departed.push_back(cells[index]);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(index));
}

void Colony::removeSpike(std::size_t index) {
    departedSpikes.push_back(spikes[index]);
    spikes.erase(spikes.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Colony::slip(Cell* cell) {
    // Membership is tested first and by address only, so a cell that left
    // (named again by a chain, or by a stale pointer) is refused unread.
    const auto it = std::find(cells.begin(), cells.end(), cell);
    if (it == cells.end()) return false;
    if (cell->growth >= 1.0f || cell->dyingTimer >= Cell::kWaveSeconds || cell->dying ||
        cell->slipTimer < Cell::kRestSeconds)
        return false;

    // The daughters are made before anything changes, so a failed
    // allocation leaves the colony as it was.
    std::unique_ptr<Cell> made[2] = {std::make_unique<Cell>(glm::vec2(0.0f, 0.0f)),
                                     std::make_unique<Cell>(glm::vec2(0.0f, 0.0f))};
    removeCell(static_cast<std::size_t>(it - cells.begin()));

    const float angle = cell->slipAngle();
    const glm::vec2 d = cell->direction;
    const glm::vec2 p = cell->position;
    const glm::vec2 across{-d.y, d.x};

    Cell* daughters[2] = {made[0].get(), made[1].get()};
    const float turn[2] = {-angle, angle};
    for (int i = 0; i < 2; ++i) {
        Cell* daughter = daughters[i];
        daughter->growth = std::clamp(cell->growth * 0.5f, 0.0f, 1.0f);
        daughter->updateRadii();

        const float c = static_cast<float>(kiln::portable::cos(turn[i]));
        const float s = static_cast<float>(kiln::portable::sin(turn[i]));
        daughter->direction = glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c);

        const float offset = daughter->radius + 1.0f;
        const glm::vec2 shift{across.x * offset, across.y * offset};
        daughter->position = i == 0 ? glm::vec2(p.x - shift.x, p.y - shift.y) : glm::vec2(p.x + shift.x, p.y + shift.y);

        // The spread wave starts; no slip for three seconds.
        daughter->slipTimer = 0.0f;
        daughter->spreadTimer = 0.0f;
    }
    for (auto& daughter : made) {
        cells.push_back(daughter.get());
        daughter.release();
    }
    return true;
}
