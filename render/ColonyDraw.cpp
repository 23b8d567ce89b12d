// Drawing of the colony's world: three scrolling, tiled background layers,
// then every cell, then every spike (so spikes cover cells). Reads the
// colony; changes nothing in it.
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "sim/Colony.h"

using namespace kiln::gfx;

namespace {

// One background layer: the texture tiled at `tileScale` times its size,
// scrolled by `scrollFactor` times the camera's height. The remainder keeps
// the sign of the dividend, so the offset is zero or negative as the camera
// climbs, and the tile rows stand still while the camera rests.
TiledLayer backgroundLayer(const kiln::Texture& texture, ColorA tint, float cameraY, float scrollFactor,
                           float tileScale) {
    const int th = texture.getHeight();
    if (th <= 0) return TiledLayer{};
    const float offset = std::fmod(cameraY * scrollFactor, static_cast<float>(th));
    return TiledLayer{&texture, tint, glm::vec2(0.0f, -offset * tileScale), tileScale};
}

} // namespace

void Colony::draw() {
    // Faint green stripes, then the yellow and the blue diamonds; the nearer
    // layers scroll faster as the camera climbs. All three in one pass, so
    // each pixel of the screen is written once for them.
    // A texture that never loaded has no size and is left out.
    const TiledLayer layers[] = {
        backgroundLayer(stripeTexture, ColorA(0.0f, 1.0f, 127.0f / 255.0f, 0.5f), camera.y, 0.2f, 8.0f),
        backgroundLayer(diamondTexture, ColorA(1.0f, 213.0f / 255.0f, 0.0f, 1.0f), camera.y, 0.5f, 4.0f),
        backgroundLayer(diamondTexture, ColorA(0.0f, 17.0f / 255.0f, 1.0f, 1.0f), camera.y, 0.6f, 4.0f),
    };
    drawTiledLayers(layers);
    // The last colour set stays current, as when each layer set its own.
    color(0.0f, 17.0f / 255.0f, 1.0f, 1.0f);

    pushModelView();
    translate(-camera.x, -camera.y);
    for (Cell* cell : cells) cell->draw();
    for (Spike* spike : spikes) spike->draw();
    popModelView();
}
