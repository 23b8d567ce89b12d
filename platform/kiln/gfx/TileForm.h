// TileForm: what a picture holds, as far as drawing it tiled can use it.
//
// A tiled layer (Gfx.h) is drawn most cheaply by what its picture holds:
//   Rows   every row of the picture is one colour (horizontal stripes): the
//          layer is a function of the screen row alone, and is drawn as
//          rectangles of one colour each;
//   Cells  the picture is a grid of two or more equal cells whose ink (the
//          texels of alpha above 0 and the ring of one texel around them that
//          linear filtering blends in) keeps clear of the cell's edges
//          (sparse diamonds on transparency): one small sprite, rendered from
//          the cell's texels, is copied to every cell;
//   General anything else: the layer's texture is sampled for every pixel.
// Worked out once, from the pixels, when the texture is made; pure
// arithmetic, no GL.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

namespace kiln::gfx::detail {

struct TileForm {
    enum class Kind { General, Rows, Cells };
    Kind kind = Kind::General;

    // Rows: each row's colour, straight (not premultiplied), 0 to 1, top
    // row first, at the picture's own precision.
    std::vector<glm::vec4> rows;

    // Cells: the size of a cell, and the box of its ink, half-open, in the
    // cell's texels (the same in every cell of the picture); the texels of
    // the box, straight, 0 to 1, rows top first, at the picture's own
    // precision (every texel outside the box is clear).
    int cellWidth = 0, cellHeight = 0;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    std::vector<glm::vec4> ink;
    // The largest change between neighbouring texels of the cell, along x
    // and along y, of any premultiplied channel (0 to 1): how finely the
    // sub-pixel places of a sprite must be spaced for its edges to land
    // where sampling the picture would put them.
    float stepX = 0.0f, stepY = 0.0f;
};

// The form of a width x height picture, four channels a texel (red, green,
// blue, alpha, straight), rows top first, 8 or 16 bits a channel.
TileForm tileFormOf(int width, int height, const std::uint8_t* rgba);
TileForm tileFormOf(int width, int height, const std::uint16_t* rgba);

// The form to keep with a texture: null when it is General, of no use.
std::shared_ptr<const TileForm> keptForm(TileForm form);

} // namespace kiln::gfx::detail
