// TouchPick: the cell a finger means.
//
// A fingertip covers far more than a mouse pointer's hot spot and hides what
// it lands on, so on a touch screen the small cells would be hard to hit. A
// tap takes the cell under it, as a click does; failing that, the cell whose
// edge is nearest, within a reach around the tap. A mouse click keeps the
// exact pick (Colony::pick).
#pragma once
#include <glm/vec2.hpp>

#include "sim/Colony.h"

namespace app {

// How far beyond a cell's edge a tap still takes it, in units of the system's
// user interface (CSS pixels in a browser page; a finger is 40 or more wide).
inline constexpr float kTouchReach = 24.0f;

// The cell under `at` as Colony::pick finds it; else the cell whose edge is
// nearest `at`, no farther than `reach` (world units), the earlier in the
// colony's list on a tie; else null.
Cell* pickForTouch(const Colony& colony, glm::vec2 at, float reach);

// kTouchReach in world units, for a window with this letterbox scale
// (window pixels per unit) and content scale (window pixels per unit of the
// user interface); 0 while nothing is on screen.
float touchReach(float letterboxScale, float contentScale);

} // namespace app
