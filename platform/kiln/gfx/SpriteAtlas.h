// SpriteAtlas: the pixels of a cells layer's sprites (LayerPlan.h): its
// cell's ink, tinted and premultiplied, at a sub-pixel place, worked out on
// the CPU from the picture's own texels.
//
// Each sprite pixel is what sampling the layer's texture at that pixel's
// centre gives (linear filtering of the straight colour, clear beyond the
// ink's ring), times the tint, premultiplied, rounded once to a byte: the
// same picture as the general way's, without the rounding of an 8-bit
// texture or of the rasteriser's filter weights. No program is compiled for
// it and nothing is rendered on the GPU; the batch makes each sprite the
// first time a copy needs it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/kiln/gfx/LayerPlan.h"
#include "platform/kiln/gfx/TileForm.h"

namespace kiln::gfx::detail {

// Fills `rgba` with the `spec.spriteWidth` x `spec.spriteHeight` pixels of
// sprite `sprite` (AtlasSpec::spriteOf), four bytes each (red, green, blue,
// alpha, premultiplied), rows top first; what the ink does not reach is
// clear.
void renderSprite(const AtlasSpec& spec, const TileForm& form, int sprite, std::vector<std::uint8_t>& rgba);

} // namespace kiln::gfx::detail
