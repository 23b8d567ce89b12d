// WorldTextures: the three images the colony's world is drawn with.
//
// The simulation knows nothing of them; the game loads them once at set-up,
// before the screens' own images, and hands them to every world drawing.
#pragma once
#include "platform/kiln/gfx/Texture.h"

namespace render {

struct WorldTextures {
    kiln::Texture diamondTexture; // embedded image 128: two background layers
    kiln::Texture stripeTexture;  // embedded image 130: the farthest background layer
    kiln::Texture spikeTexture;   // embedded image 129: every spike
};

// Makes a texture from an embedded image; the game passes the kit's loader.
using TextureLoader = kiln::Texture (*)(int id, const char* type);

// Loads 128, then 130, then 129, so a missing one is reported in that order.
// With no loader (runs without OpenGL) every texture stays empty and draws
// nothing.
WorldTextures loadWorldTextures(TextureLoader loader);

} // namespace render
