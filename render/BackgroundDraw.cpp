// Drawing of the background: three scrolling, tiled layers behind the
// colony, the nearer ones scrolling faster as the camera climbs.
#include <cmath>

#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawBackground(const Colony& colony, const WorldTextures& textures) {
    // Faint green stripes, then the yellow and the blue diamonds.
    color(0.0f, 1.0f, 127.0f / 255.0f, 0.5f);
    drawLayer(colony, textures.stripeTexture, 0.2f, 8.0f);
    color(1.0f, 213.0f / 255.0f, 0.0f, 1.0f);
    drawLayer(colony, textures.diamondTexture, 0.5f, 4.0f);
    color(0.0f, 17.0f / 255.0f, 1.0f, 1.0f);
    drawLayer(colony, textures.diamondTexture, 0.6f, 4.0f);
}

void drawLayer(const Colony& colony, const kiln::Texture& texture, float scrollFactor, float tileScale) {
    const int tw = texture.getWidth();
    const int th = texture.getHeight();
    // A texture that never loaded has no size and nothing to tile.
    if (tw <= 0 || th <= 0) return;

    pushModelView();
    scale(tileScale, tileScale, 1.0f);
    // In texture pixels from here. The remainder keeps the sign of the
    // dividend, so the offset is zero or negative as the camera climbs.
    const float offset = std::fmod(colony.camera.y * scrollFactor, static_cast<float>(th));
    const int rows = (colony.height + th - 1) / th;
    int cols = (colony.width + tw - 1) / tw;
    if (cols % 2 != 0) cols += 1;
    for (int r = -3; r < rows; ++r) {
        const float y = static_cast<float>(r * th) - offset;
        for (int c = -cols / 2; c < cols / 2; ++c) kiln::gfx::draw(texture, glm::vec2(static_cast<float>(c * tw), y));
    }
    popModelView();
}

} // namespace render
