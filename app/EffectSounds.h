// EffectSounds: the sound-project events the game's one-shots play.
//
// The simulation raises its effects as values (sim/Effects.h); the game plays
// each one as the event effectEventPath names, in the order raised. The
// clicks' own two events are here too, so every one-shot path of the game is
// in one place.
#pragma once
#include "sim/Effects.h"

namespace app {

// A click that starts a round, and a click that makes a cell slip during one.
inline constexpr const char* kStartGameEvent = "Gemmolia/OneShot/Start_Game";
inline constexpr const char* kSlipEvent = "Gemmolia/OneShot/Slip_Cellule";

const char* effectEventPath(sim::Effect effect);

} // namespace app
