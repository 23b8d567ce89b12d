// TouchPick: the exact pick, or the nearest edge within reach.
#include "app/TouchPick.h"

#include <cmath>

namespace app {

Cell* pickForTouch(const Colony& colony, glm::vec2 at, float reach) {
    if (Cell* under = colony.pick(at)) return under;
    Cell* nearest = nullptr;
    float best = reach;
    for (Cell* cell : colony.cells) {
        const float dx = cell->position.x - at.x;
        const float dy = cell->position.y - at.y;
        const float gap = std::sqrt(dx * dx + dy * dy) - cell->radius;
        // Strict, but the first within reach may stand exactly at it.
        if (gap < best || (!nearest && gap == best)) {
            best = gap;
            nearest = cell;
        }
    }
    return nearest;
}

float touchReach(float letterboxScale, float contentScale) {
    if (!(letterboxScale > 0.0f) || !(contentScale > 0.0f)) return 0.0f;
    return kTouchReach * contentScale / letterboxScale;
}

} // namespace app
