// The game screen: MainApp's draw hook. Clears the window, applies the
// letterbox, draws the colony's world with the slip preview over the hovered
// cell, the counters while a round is played, and the title screen on top in
// every frame (it slides away as the camera climbs).
#include <cmath>
#include <numbers>
#include <string>

#include "app/Letterbox.h"
#include "app/MainApp.h"
#include "platform/kiln/gfx/Gfx.h"
#include "render/Text.h"

using namespace kiln::gfx;

namespace {

// The outlines of the hovered cell's body and reach, and the two headings
// its daughters would take if it slipped now.
void drawSlipPreview(const Cell& cell, glm::vec2 at) {
    color(1.0f, 1.0f, 1.0f, 0.5f);
    drawStrokedCircle(at, cell.radius);
    color(1.0f, 1.0f, 1.0f, 0.1f);
    drawStrokedCircle(at, cell.reach);

    color(1.0f, 1.0f, 1.0f, 0.3f);
    const float spread = (80.0f * cell.growth + 10.0f) * static_cast<float>(std::numbers::pi / 180.0);
    for (const float angle : {-spread, spread}) {
        const float c = std::cos(angle), s = std::sin(angle);
        const glm::vec2 d = cell.direction;
        const glm::vec2 u(d.x * c - d.y * s, d.x * s + d.y * c);
        const float length = std::sqrt(u.x * u.x + u.y * u.y);
        drawLine(at + u * cell.radius, at + (u / length) * cell.reach);
    }
}

} // namespace

void MainApp::draw() {
    pushModelView();
    clear(ColorA(0.0f, 0.0f, 0.0f, 1.0f));

    // The letterbox: from here one unit is one unit of the virtual screen.
    translate(letterboxMargin.x / 2.0f, letterboxMargin.y / 2.0f);
    scale(letterboxScale, letterboxScale, 1.0f);

    pushModelView();
    translate(kVirtualCentre.x, kVirtualCentre.y);
    colony.draw();
    if (hoveredCell && hoveredCell->slipTimer >= 3.0f) {
        pushModelView();
        translate(-colony.camera.x, -colony.camera.y);
        drawSlipPreview(*hoveredCell, hoveredCell->getPosition());
        popModelView();
    }
    popModelView();

    if (state == 1) {
        const ColorA hud(1.0f, 1.0f, 1.0f, hudAlpha);
        // Built in buffers that keep their capacity, so a frame allocates nothing.
        static std::string counters;
        static std::string score;
        text::assign(counters, static_cast<long long>(colony.cells.size()), " cells    combo x", colony.combo);
        drawString(counters, glm::vec2(640.0f, 0.0f), hud, smallFont, Align::Center);
        text::assign(score, colony.score);
        drawString(score, glm::vec2(640.0f, 40.0f), hud, bigFont, Align::Center);
    }

    drawTitle();
    popModelView();
}
