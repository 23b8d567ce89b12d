// The game screen: the letterboxed virtual screen with the colony's world,
// the slip preview, the counters and the title screen.
#include "render/GameScreen.h"

#include <cmath>
#include <string>

#include "platform/kiln/gfx/Gfx.h"
#include "render/Text.h"
#include "render/VirtualScreen.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawSlipPreview(const Cell& cell) {
    const glm::vec2 at = cell.position;
    color(1.0f, 1.0f, 1.0f, 0.5f);
    drawStrokedCircle(at, cell.radius);
    color(1.0f, 1.0f, 1.0f, 0.1f);
    drawStrokedCircle(at, cell.reach);

    color(1.0f, 1.0f, 1.0f, 0.3f);
    const float spread = cell.slipAngle();
    for (const float angle : {-spread, spread}) {
        const float c = std::cos(angle), s = std::sin(angle);
        const glm::vec2 d = cell.direction;
        const glm::vec2 u(d.x * c - d.y * s, d.x * s + d.y * c);
        const float length = std::sqrt(u.x * u.x + u.y * u.y);
        drawLine(at + u * cell.radius, at + (u / length) * cell.reach);
    }
}

void drawGameScreen(const GameScreen& screen) {
    const Colony& colony = screen.colony;
    pushModelView();
    clear(ColorA(0.0f, 0.0f, 0.0f, 1.0f));

    // The letterbox: from here one unit is one unit of the virtual screen.
    translate(screen.letterboxMargin.x / 2.0f, screen.letterboxMargin.y / 2.0f);
    scale(screen.letterboxScale, screen.letterboxScale, 1.0f);

    pushModelView();
    translate(kVirtualCentre.x, kVirtualCentre.y);
    drawColony(colony, screen.textures);
    if (screen.hoveredCell && screen.hoveredCell->rested()) {
        pushModelView();
        translate(-colony.camera.x, -colony.camera.y);
        drawSlipPreview(*screen.hoveredCell);
        popModelView();
    }
    popModelView();

    if (screen.playing) {
        const ColorA hud(1.0f, 1.0f, 1.0f, screen.hudAlpha);
        // Built in buffers that keep their capacity, so a frame allocates nothing.
        static std::string counters;
        static std::string score;
        text::assign(counters, static_cast<long long>(colony.cells.size()), " cells    combo x", colony.combo);
        drawString(counters, glm::vec2(kVirtualCentre.x, 0.0f), hud, screen.smallFont, Align::Center);
        text::assign(score, colony.score);
        drawString(score, glm::vec2(kVirtualCentre.x, 40.0f), hud, screen.bigFont, Align::Center);
    }

    drawTitleScreen(screen.title);
    popModelView();
}

} // namespace render
