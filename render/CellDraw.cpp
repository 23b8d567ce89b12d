// Drawing of one cell: its body (two side discs, the white core that shrinks
// after a slip, the heading line) and its spread and destroy waves.
#include <algorithm>
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawCell(const Cell& cell) {
    const glm::vec2 at = cell.position;
    const float growth = cell.growth;
    const float radius = cell.radius;

    if (!cell.dying && cell.visible) {
        // The body fades as the cell grows.
        const float alpha = 0.3f - 0.25f * growth;
        // The side discs move apart in whole steps: 2, then 3 from half
        // growth, 4 only when full grown.
        const int n = static_cast<int>(2.0f + 2.0f * growth);
        const float nf = static_cast<float>(n);
        const glm::vec2 side(-nf * std::sin(cell.spin), nf * std::cos(cell.spin));

        color(0.0f, 1.0f, 0.9f, alpha);
        drawSolidCircle(at + side, radius);
        color(1.0f, 1.0f, 0.0f, alpha);
        drawSolidCircle(at - side, radius);
        // The white core shrinks away over the three seconds after a slip,
        // when the cell becomes clickable.
        color(1.0f, 1.0f, 1.0f, alpha);
        drawSolidCircle(at, radius * (1.0f - std::clamp(cell.slipTimer / Cell::kRestSeconds, 0.0f, 1.0f)));
        color(1.0f, 1.0f, 1.0f, 0.2f);
        drawLine(at, at + cell.direction * radius);
    }
    // The waves show whether or not the body does.
    if (cell.reach > cell.spreadRadius) {
        color(0.0f, 0.5f, 0.0f, 0.1f);
        drawSolidCircle(at, cell.spreadRadius);
    }
    if (cell.destroying()) {
        color(1.0f, 0.0f, 0.0f, 0.3f);
        drawSolidCircle(at, cell.destroyRadius);
    }
}

} // namespace render
