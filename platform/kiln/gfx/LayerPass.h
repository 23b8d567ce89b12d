// LayerPass: one pass of tiled layers as the batch draws it (Gfx.h's
// drawTiledLayers hands it over), and the shape a general-way program is
// written for (LayerShader.h).
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/TileForm.h"

namespace kiln::gfx::detail {

inline constexpr int kMaxLayers = 3;

// What the pass needs to know of a layer's texture besides its GL name.
struct LayerTexture {
    const TileForm* form = nullptr; // null: the picture is drawn the general way
    int width = 0, height = 0;
};

struct LayerPass {
    int count = 0;                          // layers, 1..kMaxLayers
    unsigned textures[kMaxLayers] = {};     // GL names
    std::uint64_t serials[kMaxLayers] = {}; // which texture made under that name
    LayerTexture sources[kMaxLayers] = {};  // told by the serial: not compared
    glm::vec4 tints[kMaxLayers] = {};
    // Window units to tile units, per layer: (x, y) goes to
    // (m[0] x + m[2] y + m[4], m[1] x + m[3] y + m[5]); the whole part of a
    // tile unit counts tiles, the fraction is the texture coordinate.
    float maps[kMaxLayers][6] = {};
    glm::vec2 corners[4] = {}; // the quad to cover, in window units
    bool blended = true;       // the kit's alpha blending is on
    // Set by the batch: the framebuffer under the pass holds nothing but
    // this colour (see Batch.h).
    bool overBackdrop = false;
    glm::vec4 backdrop{0.0f};
};
bool operator==(const LayerPass& a, const LayerPass& b);

// What a general-way program is written for (see LayerShader.h).
struct LayerShape {
    int count = 0;
    bool blended = true;
    bool overBackdrop = false;
    glm::vec4 backdrop{0.0f};
    glm::vec4 tints[kMaxLayers] = {};
    float linear[kMaxLayers][4] = {}; // maps[i][0..3]: the images of x and y

    static LayerShape of(const LayerPass& pass);
    // Bit for bit, so that a program is never shared between shapes whose
    // constants print alike.
    bool operator==(const LayerShape& other) const;
};

} // namespace kiln::gfx::detail
