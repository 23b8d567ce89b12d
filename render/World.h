// World: drawing the colony's world, in world units, from the colony and the
// world's textures. Nothing here changes the simulation.
#pragma once
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "render/WorldTextures.h"
#include "sim/Cell.h"
#include "sim/Colony.h"
#include "sim/Spike.h"

namespace render {

// The background, then every cell, then every spike (so spikes cover cells).
// The caller's transform puts the view's centre at the origin; the camera is
// drawn there.
void drawColony(const Colony& colony, const WorldTextures& textures);

// The three scrolling, tiled background layers that fill the view.
void drawBackground(const Colony& colony, const WorldTextures& textures);
// One background layer: the texture tinted and tiled at tileScale times its
// size, scrolled by scrollFactor times the camera's height. The tiles of a
// layer cover the whole view; drawBackground draws its three in one pass.
kiln::gfx::TiledLayer backgroundLayer(const Colony& colony, const kiln::Texture& texture, kiln::gfx::ColorA tint,
                                      float scrollFactor, float tileScale);

// A cell's body and its waves.
void drawCell(const Cell& cell);
// A spike's three turning layers.
void drawSpike(const Spike& spike, const kiln::Texture& spikeTexture);

} // namespace render
