// SpriteAtlas: a sprite sampled from the cell's texels.
#include "platform/kiln/gfx/SpriteAtlas.h"

#include <algorithm>
#include <cmath>

namespace kiln::gfx::detail {
namespace {

// Where a sprite pixel samples along one axis: the two texels of the box it
// falls between (indices into the box with a clear texel all round) and the
// weight of the second.
struct Tap {
    int i0, i1;
    float w;
};

// Pixel `p` of a sprite placed `place` pixels into it, at `ppt` pixels a
// texel, over a box of `size` texels.
Tap tapAt(int p, double place, double ppt, int size) {
    const double t = (p + 0.5 - place) / ppt - 0.5; // in texel centres
    const double below = std::floor(t);
    const int i0 = static_cast<int>(below);
    // -1 and size are the clear ring's; further out is clear too.
    auto padded = [size](int i) { return std::clamp(i, -1, size) + 1; };
    return {padded(i0), padded(i0 + 1), static_cast<float>(t - below)};
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

} // namespace

void renderSprite(const AtlasSpec& a, const TileForm& form, int sprite, std::vector<std::uint8_t>& rgba) {
    const int sw = a.spriteWidth, sh = a.spriteHeight;
    rgba.assign(static_cast<std::size_t>(std::max(sw, 0)) * static_cast<std::size_t>(std::max(sh, 0)) * 4, 0);
    const int bw = form.inkX1 - form.inkX0, bh = form.inkY1 - form.inkY0;
    if (sw <= 0 || sh <= 0 || bw <= 0 || bh <= 0 || a.placeCountX <= 0 || a.phasesY <= 0 ||
        form.ink.size() != static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh))
        return;
    const int placeIndex = sprite / a.phasesY, placeY = sprite % a.phasesY;
    if (placeIndex < 0 || placeIndex >= a.placeCountX) return;
    const double placeX = static_cast<double>(a.placesX[static_cast<std::size_t>(placeIndex)]) / a.phasesX;

    // The box's texels with a clear texel all round, for the taps outside.
    const int pw = bw + 2;
    std::vector<glm::vec4> texels(static_cast<std::size_t>(pw) * static_cast<std::size_t>(bh + 2), glm::vec4(0.0f));
    for (int y = 0; y < bh; ++y)
        std::copy_n(&form.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(bw)], bw,
                    &texels[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw) + 1]);
    std::vector<Tap> across(static_cast<std::size_t>(sw)), down(static_cast<std::size_t>(sh));
    for (int x = 0; x < sw; ++x) across[static_cast<std::size_t>(x)] = tapAt(x, placeX, a.pixelsPerTexelX, bw);
    for (int y = 0; y < sh; ++y)
        down[static_cast<std::size_t>(y)] = tapAt(y, static_cast<double>(placeY) / a.phasesY, a.pixelsPerTexelY, bh);

    for (int y = 0; y < sh; ++y) {
        const Tap& ty = down[static_cast<std::size_t>(y)];
        const glm::vec4* r0 = &texels[static_cast<std::size_t>(ty.i0) * static_cast<std::size_t>(pw)];
        const glm::vec4* r1 = &texels[static_cast<std::size_t>(ty.i1) * static_cast<std::size_t>(pw)];
        std::uint8_t* out = &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) * 4];
        for (int x = 0; x < sw; ++x, out += 4) {
            const Tap& tx = across[static_cast<std::size_t>(x)];
            const glm::vec4 top = r0[tx.i0] + (r0[tx.i1] - r0[tx.i0]) * tx.w;
            const glm::vec4 bottom = r1[tx.i0] + (r1[tx.i1] - r1[tx.i0]) * tx.w;
            const glm::vec4 c = (top + (bottom - top) * ty.w) * a.tint;
            out[0] = toByte(c.r * c.a);
            out[1] = toByte(c.g * c.a);
            out[2] = toByte(c.b * c.a);
            out[3] = toByte(c.a);
        }
    }
}

} // namespace kiln::gfx::detail
