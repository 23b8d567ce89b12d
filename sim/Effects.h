// Effects: the one-shot effects the simulation raises, as values.
//
// The simulation does not play sounds. Cell::update and Colony::step append
// each effect to a list the moment it happens; the colony keeps one step's
// effects, in order, in Colony::effects until its next step. The game turns
// them into sounds (app/EffectSounds.h), the replay tool prints them, the
// tests count them.
#pragma once
#include <cstdint>
#include <vector>

namespace sim {

enum class Effect : std::uint8_t {
    Vanish,     // a cell enters the last tenth of its life
    Destroy,    // a destroy wave kills a cell
    HitSpread,  // a spread wave makes a cell slip
    HitCellule, // two cells bounce off each other
    DeathGrow,  // a cell comes too near a spike
};

using EffectList = std::vector<Effect>;

} // namespace sim
