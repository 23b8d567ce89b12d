// Letterbox: the scale and margins of the virtual screen in the window, and
// the mappings between window pixels, the virtual screen and the world.
#include "app/Letterbox.h"

#include <cmath>

namespace app {

void updateLetterbox(int width, int height) {
    // Each ratio is divided in double precision and rounded to float; the
    // smaller one fits the whole virtual screen.
    const float ry = static_cast<float>(static_cast<double>(height) / 720.0);
    const float rx = static_cast<float>(static_cast<double>(width) / 1280.0);
    letterboxScale = rx > ry ? ry : rx;
    // The products are exact in double; truncation toward zero leaves the
    // axis that limits the scale with a margin of 0 (or 1 where the rounded
    // ratio falls just short).
    const double scale = letterboxScale;
    letterboxMargin.x = static_cast<float>(width - static_cast<long long>(std::trunc(1280.0 * scale)));
    letterboxMargin.y = static_cast<float>(height - static_cast<long long>(std::trunc(720.0 * scale)));
}

glm::vec2 virtualToWindow(glm::vec2 v) { return letterboxMargin / 2.0f + letterboxScale * v; }

glm::vec2 worldToVirtual(glm::vec2 world, glm::vec2 camera) { return world - camera + kVirtualCentre; }

glm::vec2 worldToWindow(glm::vec2 world, glm::vec2 camera) { return virtualToWindow(worldToVirtual(world, camera)); }

glm::vec2 windowToWorld(glm::vec2 window, glm::vec2 camera) {
    if (!(letterboxScale > 0.0f)) return kOffWorld;
    const glm::vec2 v = (window - letterboxMargin / 2.0f) / letterboxScale;
    return v - kVirtualCentre + camera;
}

} // namespace app
