// Letterbox: fits the fixed 1280 by 720 virtual screen into the window.
//
// Three spaces: window pixels (origin top left of the client area), the
// virtual screen (1280 by 720 units, origin top left of the letterboxed
// area) and the world (the colony's field units, the camera drawn at the
// centre of the virtual screen). The resize hook calls updateLetterbox; the
// draw hook applies virtual -> window; picking maps window -> world with the
// exact inverse of what the drawing does.
#pragma once
#include <glm/vec2.hpp>

#include "render/VirtualScreen.h"

namespace app {

using render::kVirtualCentre;
using render::kVirtualHeight;
using render::kVirtualWidth;

// Window pixels per virtual-screen unit; 0 until the first resize event and
// while the window has no area (minimised).
inline float letterboxScale = 0.0f;
// Window pixels left over beside the scaled virtual screen, across and down;
// always whole numbers. Half of each goes on either side.
inline glm::vec2 letterboxMargin{0.0f, 0.0f};

// Recomputes letterboxScale and letterboxMargin for a client area.
void updateLetterbox(int width, int height);

// Virtual screen -> window pixels, as the draw hook's letterbox transform.
glm::vec2 virtualToWindow(glm::vec2 v);
// World -> virtual screen, for a camera.
glm::vec2 worldToVirtual(glm::vec2 world, glm::vec2 camera);
// World -> window pixels: where a world point is drawn.
glm::vec2 worldToWindow(glm::vec2 world, glm::vec2 camera);

// Window pixels -> world, the exact inverse of the two transforms above. The
// result is not clamped: a point in a band maps outside the virtual screen.
// While the scale is 0 there is nothing on screen to point at; the result is
// then kOffWorld, finite and far beyond the side walls, so picking with it
// finds nothing.
glm::vec2 windowToWorld(glm::vec2 window, glm::vec2 camera);

// A world point no cell can ever cover: the walls keep every cell within
// x = -640..640.
inline constexpr glm::vec2 kOffWorld{-1.0e7f, 0.0f};

} // namespace app
