// Drawing of the colony's world: three scrolling, tiled background layers,
// then every cell, then every spike (so spikes cover cells). Reads the
// colony; changes nothing in it.
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "sim/Colony.h"

using namespace kiln::gfx;

void Colony::draw() {
    // Faint green stripes, then the yellow and the blue diamonds; the nearer
    // layers scroll faster as the camera climbs.
    color(0.0f, 1.0f, 127.0f / 255.0f, 0.5f);
    drawLayer(stripeTexture, 0.2f, 8.0f);
    color(1.0f, 213.0f / 255.0f, 0.0f, 1.0f);
    drawLayer(diamondTexture, 0.5f, 4.0f);
    color(0.0f, 17.0f / 255.0f, 1.0f, 1.0f);
    drawLayer(diamondTexture, 0.6f, 4.0f);

    pushModelView();
    translate(-camera.x, -camera.y);
    for (Cell* cell : cells) cell->draw();
    for (Spike* spike : spikes) spike->draw();
    popModelView();
}

void Colony::drawLayer(const kiln::Texture& texture, float scrollFactor, float tileScale) {
    const int tw = texture.getWidth();
    const int th = texture.getHeight();
    // A texture that never loaded has no size and nothing to tile.
    if (tw <= 0 || th <= 0) return;

    pushModelView();
    scale(tileScale, tileScale, 1.0f);
    // In texture pixels from here. The remainder keeps the sign of the
    // dividend, so the offset is zero or negative as the camera climbs.
    const float offset = std::fmod(camera.y * scrollFactor, static_cast<float>(th));
    const int rows = (height + th - 1) / th;
    int cols = (width + tw - 1) / tw;
    if (cols % 2 != 0) cols += 1;
    for (int r = -3; r < rows; ++r) {
        const float y = static_cast<float>(r * th) - offset;
        for (int c = -cols / 2; c < cols / 2; ++c) kiln::gfx::draw(texture, glm::vec2(static_cast<float>(c * tw), y));
    }
    popModelView();
}
