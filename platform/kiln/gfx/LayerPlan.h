// LayerPlan: how a pass of tiled layers is drawn, worked out on the CPU for
// the view at hand: each layer by what its picture holds (TileForm.h) where
// the view allows it, the general way (one quad over the viewport whose
// program samples every layer for each pixel, LayerShader.h) otherwise.
//
//   Rows layer   its colour at each screen row, composed over the backdrop
//                when it is the first thing drawn over a known clear colour
//                (then written as it is), premultiplied otherwise; rows of
//                the same colour, to the byte, make one rectangle, and rows
//                that leave the framebuffer as it is make none.
//   Cells layer  when its map neither turns nor mirrors: one cell's sprite,
//                rendered into an atlas at each sub-pixel place the layer
//                needs, copied 1:1 to every visible cell. Sub-pixel places:
//                enough that no edge lands more than half a level (of 255)
//                from where sampling would put it, from the picture's
//                steepest step at this scale. Down the screen every place
//                is rendered (the layer scrolls); across it only those the
//                view's columns fall on: one, when the cells lie a whole
//                number of pixels apart.
//   General      everything else, and consecutive general layers together.
// Pixels here are the viewport's, counted from its top-left corner, the
// screen's way up (whatever the projection's).
//
// Sections: [screen] [plan]
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/LayerPass.h"
#include "platform/kiln/gfx/TileForm.h"

namespace kiln::gfx::detail {

// -- [screen] -------------------------------------------------------------------
// Window units to viewport pixels: pixel = scale * unit + offset, per axis.
struct Screen {
    int width = 0, height = 0; // the viewport, in pixels
    double scaleX = 1, offsetX = 0, scaleY = 1, offsetY = 0;
    bool valid = false; // false when the projection turns or the viewport is empty

    double unitX(double pixelX) const { return (pixelX - offsetX) / scaleX; }
    double unitY(double pixelY) const { return (pixelY - offsetY) / scaleY; }
};
Screen screenOf(const glm::mat4& projection, int viewportWidth, int viewportHeight);

// -- [plan] ---------------------------------------------------------------------
inline constexpr int kMaxPhases = 16;            // sub-pixel places of a sprite, per axis
inline constexpr long kMaxAtlasBytes = 16 << 20; // a layer whose atlas would be larger is drawn the general way

// A rectangle of one colour, in pixels, half-open; the colour in bytes,
// premultiplied (or, over the backdrop, the finished pixel).
struct SolidRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::array<std::uint8_t, 4> colour{};
};

// The sprite at sub-pixel places (placeX, placeY) copied to pixels
// [x0, x1) x [y0, y1): its pixels from (cutX, cutY) on, those before having
// been cut off at the screen's edge.
struct SpriteCopy {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int placeX = 0, placeY = 0;
    int cutX = 0, cutY = 0;
};

// The sprites of a cells layer: its cell's ink, tinted, at sub-pixel places.
struct AtlasSpec {
    unsigned texture = 0;           // GL name
    std::uint64_t serial = 0;       // and which texture made under it
    const TileForm* form = nullptr; // its picture's (told by the serial: not compared)
    glm::vec4 tint{0.0f};
    int textureWidth = 0, textureHeight = 0;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0; // the first cell's ink, in the texture's texels
    double pixelsPerTexelX = 0, pixelsPerTexelY = 0;
    int phasesX = 1, phasesY = 1; // sub-pixel places per pixel, across and down
    // The places across the atlas holds (in 1/phasesX of a pixel), in the
    // order of its sprites; down, it holds every one of the phasesY.
    std::array<std::uint8_t, kMaxPhases> placesX{};
    int placeCountX = 0;
    int spriteWidth = 0, spriteHeight = 0;
    int columns = 0; // sprites per atlas row

    int sprites() const { return placeCountX * phasesY; }
    int width() const { return columns * spriteWidth; }
    int height() const { return columns > 0 ? (sprites() + columns - 1) / columns * spriteHeight : 0; }
    long bytes() const { return 4L * width() * height(); }
    // The sprite's index for places (x, y), -1 when the atlas lacks it, and
    // its top-left atlas pixel (counted from the atlas's top-left corner).
    int spriteOf(int placeX, int placeY) const;
    int spriteU(int sprite) const { return sprite % columns * spriteWidth; }
    int spriteV(int sprite) const { return sprite / columns * spriteHeight; }
    // Everything but the places across: the same sprites, made again only
    // when the places across the view needs are not among them.
    bool sameSprites(const AtlasSpec& o) const;
    bool holdsPlacesOf(const AtlasSpec& o) const; // o's places across are all here
};

// Lays the sprites out in as few rows as the largest texture allows (every
// pixel of the atlas then belongs to a sprite when they fit in one); false
// when they do not fit, or the atlas would take more than kMaxAtlasBytes.
bool arrangeAtlas(AtlasSpec& spec, int maxTextureSize);
// The same sprites at every place across, laid out anew; its sprites are as
// wide as the last place needs.
AtlasSpec withEveryPlaceAcross(const AtlasSpec& spec, int maxTextureSize);

struct PlanStep {
    enum class Kind { Rects, Copies, General };
    Kind kind = Kind::General;
    int firstLayer = 0, layerCount = 0; // of the pass
    bool opaque = false;                // Rects, General: written over the backdrop, without blending
    std::vector<SolidRect> rects;       // Rects
    AtlasSpec atlas;                    // Copies
    std::vector<SpriteCopy> copies;     // Copies
};

// The steps of a pass, in the order they are drawn. Reused from pass to
// pass, so that a frame allocates nothing once the vectors have grown.
struct LayerPlan {
    std::array<PlanStep, kMaxLayers> steps;
    int count = 0;
};

// Fills `plan` for the pass over this screen. `byContent` false draws the
// whole pass the general way, as one step. `maxTextureSize` bounds an atlas.
void planLayers(const LayerPass& pass, const Screen& screen, bool byContent, int maxTextureSize, LayerPlan& plan);

} // namespace kiln::gfx::detail
