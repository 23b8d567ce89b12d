// Helpers for the simulation suites: counting the effects the simulation
// raises, building small colonies by hand, and comparing a cell's fields.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/Colony.h"
#include "sim/Effects.h"

namespace simtest {

constexpr float kDt = 1.0f / 60.0f;

// How many effects of one kind a list holds.
inline int count(const sim::EffectList& effects, sim::Effect kind) {
    return static_cast<int>(std::count(effects.begin(), effects.end(), kind));
}

// A colony set up (1280 by 720) with no cells and no spikes.
inline void setupEmpty(Colony& colony) {
    colony.setup();
    colony.clear();
    colony.camera = glm::vec2(0.0f, 0.0f);
    colony.combo = 1;
}

// Appends a ready cell (a reset cell's values) with the given growth and heading.
inline Cell* addCell(Colony& colony, glm::vec2 at, float growth = 0.0f, glm::vec2 heading = {0.0f, -1.0f}) {
    colony.addCell(at);
    Cell* cell = colony.cells.back();
    cell->growth = growth;
    cell->direction = heading;
    cell->updateRadii();
    return cell;
}

inline Spike* addSpike(Colony& colony, glm::vec2 at) {
    colony.addSpike(at);
    return colony.spikes.back();
}

// Every field of a cell, for "nothing changed" checks.
struct CellFields {
    glm::vec2 position, direction;
    float growth, slipTimer, spreadTimer, dyingTimer;
    bool dying;
    float radius, reach, spreadRadius, destroyRadius, spin;
    bool vanishPlayed, visible;
    float blinkTimer;

    explicit CellFields(const Cell& c)
        : position(c.position), direction(c.direction), growth(c.growth), slipTimer(c.slipTimer),
          spreadTimer(c.spreadTimer), dyingTimer(c.dyingTimer), dying(c.dying), radius(c.radius), reach(c.reach),
          spreadRadius(c.spreadRadius), destroyRadius(c.destroyRadius), spin(c.spin), vanishPlayed(c.vanishPlayed),
          visible(c.visible), blinkTimer(c.blinkTimer) {}

    bool operator==(const CellFields&) const = default;
};

inline bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace simtest
