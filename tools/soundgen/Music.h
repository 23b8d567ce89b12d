// The in-game music: renders every layer of the loop from the score and sets
// the gain curves that tie the layers to "Start", "Density" and "Time".
#pragma once
#include "tools/soundgen/Bank.h"

namespace soundgen {

MusicEvent composeMusic();

} // namespace soundgen
