// The seven one-shot effects of the game, each synthesised from scratch.
#pragma once
#include <vector>

#include "tools/soundgen/Bank.h"

namespace soundgen {

std::vector<OneShot> makeOneShots();

// Each effect on its own, for the previews and the tests.
Stereo startGame();    // bright rising chime arpeggio, ~1 s
Stereo slipCellule();  // soft pop, ~0.15 s
Stereo hitSpread();    // clean rising blip, ~0.1 s
Stereo hitCellule();   // muted woody knock, ~0.1 s
Stereo destroyBurst(); // crunchy crushed noise burst, ~0.4 s
Stereo deathGrow();    // swelling rising warning tone, ~1.5 s
Stereo vanish();       // fading high sparkle, ~0.8 s

} // namespace soundgen
