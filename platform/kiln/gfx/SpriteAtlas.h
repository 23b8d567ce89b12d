// SpriteAtlas: the pixels of a cells layer's atlas (LayerPlan.h): its
// cell's ink, tinted and premultiplied, at every sub-pixel place the atlas
// holds, worked out on the CPU from the picture's own texels.
//
// Each sprite pixel is what sampling the layer's texture at that pixel's
// centre gives (linear filtering of the straight colour, clamped where the
// ink's clear ring ends), times the tint, premultiplied, rounded once to a
// byte: the same picture as the general way's, without the rounding of an
// 8-bit texture or of the rasteriser's filter weights. No program is
// compiled for it and nothing is rendered on the GPU.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/kiln/gfx/LayerPlan.h"
#include "platform/kiln/gfx/TileForm.h"

namespace kiln::gfx::detail {

// Fills `rgba` with spec.width() x spec.height() pixels, four bytes each
// (red, green, blue, alpha, premultiplied), rows top first; what no sprite
// covers is clear.
void renderSprites(const AtlasSpec& spec, const TileForm& form, std::vector<std::uint8_t>& rgba);

} // namespace kiln::gfx::detail
