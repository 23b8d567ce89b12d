// Drawing of the colony's world: the background layers, then every cell,
// then every spike (so spikes cover cells).
#include "platform/kiln/gfx/Gfx.h"
#include "render/World.h"

namespace render {

using namespace kiln::gfx;

void drawColony(const Colony& colony, const WorldTextures& textures) {
    drawBackground(colony, textures);

    pushModelView();
    translate(-colony.camera.x, -colony.camera.y);
    for (const Cell* cell : colony.cells) drawCell(*cell);
    for (const Spike* spike : colony.spikes) drawSpike(*spike, textures.spikeTexture);
    popModelView();
}

} // namespace render
