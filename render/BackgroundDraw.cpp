// Drawing of the background: three scrolling, tiled layers behind the
// colony, the nearer ones scrolling faster as the camera climbs, drawn in one
// pass so that each pixel of the view is written once for all three.
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawBackground(const Colony& colony, const WorldTextures& textures) {
    // Faint green stripes, then the yellow and the blue diamonds.
    const TiledLayer layers[] = {
        backgroundLayer(colony, textures.stripeTexture, ColorA(0.0f, 1.0f, 127.0f / 255.0f, 0.5f), 0.2f, 8.0f),
        backgroundLayer(colony, textures.diamondTexture, ColorA(1.0f, 213.0f / 255.0f, 0.0f, 1.0f), 0.5f, 4.0f),
        backgroundLayer(colony, textures.diamondTexture, ColorA(0.0f, 17.0f / 255.0f, 1.0f, 1.0f), 0.6f, 4.0f),
    };
    drawTiledLayers(layers);
    // The last layer's colour stays current, as when each layer set its own.
    color(0.0f, 17.0f / 255.0f, 1.0f, 1.0f);
}

TiledLayer backgroundLayer(const Colony& colony, const kiln::Texture& texture, ColorA tint, float scrollFactor,
                           float tileScale) {
    const int th = texture.getHeight();
    // A texture that never loaded has no size and nothing to tile: the layer
    // is left out.
    if (texture.getWidth() <= 0 || th <= 0) return TiledLayer{};
    // The remainder keeps the sign of the dividend, so the offset is zero or
    // negative as the camera climbs, and the layer rests while the camera does.
    const float offset = std::fmod(colony.camera.y * scrollFactor, static_cast<float>(th));
    return TiledLayer{&texture, tint, glm::vec2(0.0f, -offset * tileScale), tileScale};
}

} // namespace render
