// WorldTextures: loading the world's three images.
#include "render/WorldTextures.h"

namespace render {
namespace {

// The type name and an id together select an embedded image, so both must match its resource table
// entry.
constexpr const char* kImage = "IMAGE";
constexpr int kDiamondImage = 128;
constexpr int kSpikeImage = 129;
constexpr int kStripeImage = 130;

} // namespace

WorldTextures loadWorldTextures(TextureLoader loader) {
    WorldTextures textures;
    // Calling a null function pointer is undefined behaviour, so this test must precede the first
    // load.
    if (!loader) return textures;
    textures.diamondTexture = loader(kDiamondImage, kImage);
    textures.stripeTexture = loader(kStripeImage, kImage);
    textures.spikeTexture = loader(kSpikeImage, kImage);
    return textures;
}

} // namespace render
