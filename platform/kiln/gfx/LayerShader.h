// LayerShader: the fragment shader of a tiled-layer pass, written for the
// pass at hand.
//
// A shader that reads its tints and tile scales from uniforms costs a
// software rasteriser about half as much again per pixel as one that has
// them as constants (its compiler folds the zeros and ones away: the white
// images' colour, the unturned maps). So each pass shape (how many layers,
// blended or not, their tints and the linear part of their maps) gets a
// program of its own (LayerShape, in Batch.h); only the maps' offsets,
// which change as the view scrolls, stay uniforms. A game draws one or two
// shapes, so a few programs are kept (Batch holds them). The maps hold the
// view's scale, so a window of a new size (the game's goes full screen and
// back) makes one more program, compiled on its first frame.
#pragma once
#include <string>

#include "platform/kiln/gfx/LayerPass.h"

namespace kiln::gfx::detail {

// The body of the fragment shader (no #version line). Its uniforms:
// uLayer[count] (samplers) and uOffset[count] (maps[i][4..5]).
std::string layerFragmentShader(const LayerShape& shape);

} // namespace kiln::gfx::detail
