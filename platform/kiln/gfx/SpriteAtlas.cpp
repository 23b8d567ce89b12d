// SpriteAtlas: the sprites sampled from the cell's texels.
#include "platform/kiln/gfx/SpriteAtlas.h"

#include <algorithm>
#include <cmath>

namespace kiln::gfx::detail {
namespace {

// Where a sprite pixel samples along one axis: the two texels of the box it
// falls between (-1 or the box's size for the clear outside) and the weight
// of the second.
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
    auto inside = [size](int i) { return std::clamp(i, -1, size); };
    return {inside(i0), inside(i0 + 1), static_cast<float>(t - below)};
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

void renderSprites(const AtlasSpec& a, const TileForm& form, std::vector<std::uint8_t>& rgba) {
    const int width = a.width(), height = a.height();
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const int bw = form.inkX1 - form.inkX0, bh = form.inkY1 - form.inkY0;
    if (bw <= 0 || bh <= 0 || form.ink.size() != static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh)) return;
    // The box's texels, with a clear texel all round for the taps outside.
    const int pw = bw + 2;
    std::vector<glm::vec4> padded(static_cast<std::size_t>(pw) * static_cast<std::size_t>(bh + 2), glm::vec4(0.0f));
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            padded[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(x + 1)] =
                form.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x)];
    auto texel = [&](int x, int y) -> const glm::vec4& {
        return padded[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(x + 1)];
    };
    std::vector<Tap> across(static_cast<std::size_t>(a.spriteWidth));
    std::vector<Tap> down(static_cast<std::size_t>(a.spriteHeight));
    for (int i = 0; i < a.placeCountX; ++i) {
        const double placeX = static_cast<double>(a.placesX[static_cast<std::size_t>(i)]) / a.phasesX;
        for (int x = 0; x < a.spriteWidth; ++x)
            across[static_cast<std::size_t>(x)] = tapAt(x, placeX, a.pixelsPerTexelX, bw);
        for (int j = 0; j < a.phasesY; ++j) {
            const double placeY = static_cast<double>(j) / a.phasesY;
            for (int y = 0; y < a.spriteHeight; ++y)
                down[static_cast<std::size_t>(y)] = tapAt(y, placeY, a.pixelsPerTexelY, bh);
            const int sprite = i * a.phasesY + j;
            const int u = a.spriteU(sprite), v = a.spriteV(sprite);
            for (int y = 0; y < a.spriteHeight; ++y) {
                const Tap& ty = down[static_cast<std::size_t>(y)];
                std::uint8_t* row = &rgba[(static_cast<std::size_t>(v + y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(u)) *
                                          4];
                for (int x = 0; x < a.spriteWidth; ++x) {
                    const Tap& tx = across[static_cast<std::size_t>(x)];
                    const glm::vec4 top = texel(tx.i0, ty.i0) + (texel(tx.i1, ty.i0) - texel(tx.i0, ty.i0)) * tx.w;
                    const glm::vec4 bottom = texel(tx.i0, ty.i1) + (texel(tx.i1, ty.i1) - texel(tx.i0, ty.i1)) * tx.w;
                    const glm::vec4 c = (top + (bottom - top) * ty.w) * a.tint;
                    std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
                    px[0] = toByte(c.r * c.a);
                    px[1] = toByte(c.g * c.a);
                    px[2] = toByte(c.b * c.a);
                    px[3] = toByte(c.a);
                }
            }
        }
    }
}

} // namespace kiln::gfx::detail
