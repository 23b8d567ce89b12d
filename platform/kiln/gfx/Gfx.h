// Gfx: the kit's immediate-style drawing API, batched on OpenGL 3.3 core.
//
// Every call appends a quad to one batch; the model-view matrix is applied
// on the CPU as vertices are written, so matrix and colour changes cost no
// draw call. A batch holds shapes or textured quads (up to 16 textures at
// once); it is submitted when it changes between the two, when a texture
// finds no free slot, when it is full, before GL state changes (viewport,
// projection, blending, clear) and at flush(). Quads wholly outside the
// viewport are dropped on the CPU. Circles are signed-distance quads with
// anti-aliased rims at every scale.
//
// Without a current OpenGL context every call is safe: state is recorded,
// drawing is dropped, GL is never called.
//
// Coordinates: after setMatricesWindow(w, h) one unit is one window pixel,
// origin top left, y down. Angles are degrees, positive turning +x towards +y
// (clockwise on the y-down screen).
//
// Colour: color() sets the current colour, the tint of every later draw.
// The circle, line and texture draws leave the matrix and the current colour
// as they found them; drawString restores the current colour after itself.
#pragma once
#include <span>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"

namespace kiln::gfx {

using ColorA = glm::vec4; // red, green, blue, alpha, 0 to 1

// -- Matrix stack ----------------------------------------------------------
// The model-view matrix lives on the CPU. Popping more often than pushing is
// a caller error: it asserts in debug builds and does nothing in release.
void pushModelView();
void popModelView();
void translate(float x, float y);
void translate(glm::vec2 offset);
void rotate(float degrees);
void scale(float x, float y, float z = 1.0f); // z is accepted and ignored
glm::mat4 modelView();                        // the current model-view matrix
int modelViewDepth();                         // pushes not yet popped
glm::mat4 projection();                       // the current projection

// -- Colour, clear, projection, blending -----------------------------------
void color(float r, float g, float b, float a);
void color(const ColorA& c);
ColorA currentColor();
void clear(const ColorA& c);                   // the colour of the whole window (there is no depth)
void setMatricesWindow(int width, int height); // ortho 0..w, h..0, -1..1; model-view identity
// A zero width or height projects everything onto one point: nothing is
// drawn, nothing is divided by zero.
void setViewport(int x, int y, int width, int height); // glViewport
// Colour blended with source alpha, one minus source alpha; the
// framebuffer's alpha channel gets one, one minus source alpha, so it holds
// the coverage and an opaque framebuffer stays opaque.
void enableAlphaBlending();
void disableAlphaBlending();

// -- Shapes ------------------------------------------------------------------
// Circles are quads whose fragments measure their distance from the centre,
// so the rim is round and anti-aliased over about one screen pixel at every
// scale. The segment count is accepted for callers written against polygon
// circles; it changes nothing visible. A radius of 0 or less draws nothing.
// The outline is a ring about one screen pixel wide centred on the radius.
void drawSolidCircle(glm::vec2 center, float radius, int segments = 0);
void drawStrokedCircle(glm::vec2 center, float radius, int segments = 0);
// About one screen pixel wide, anti-aliased, at every scale.
void drawLine(glm::vec2 a, glm::vec2 b);
void drawLine(glm::vec3 a, glm::vec3 b); // z is ignored

// -- Textures ----------------------------------------------------------------
// The whole texture as a rectangle of its own pixel size, top-left at pos.
// A texture drawn so again and again texel onto pixel, upright, on whole
// pixels, tinted white with one alpha and blended the kit's way, is drawn
// from the second time on as a copy of its picture premultiplied by that
// alpha (made once, kept with the texture): the same picture within a
// level, at a fraction of a software rasteriser's cost.
void draw(const Texture& texture, glm::vec2 pos = {0.0f, 0.0f});

// -- Tiled layers --------------------------------------------------------------
// A texture repeated without end over the plane of the current model-view
// space: one tile has its top-left corner at `origin` and is the texture's
// pixel size times `scale`; copies of it follow one another in every
// direction. It is sampled as draw() samples a texture (each tile on its own,
// its edges clamped), tinted by `tint`.
struct TiledLayer {
    const Texture* texture = nullptr; // a missing or empty texture is left out
    ColorA tint{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 origin{0.0f, 0.0f};
    float scale = 1.0f;
};
inline constexpr int kMaxTiledLayers = 3;
// Draws up to kMaxTiledLayers layers, each over the ones before it, across
// the whole viewport. The picture is the one that drawing each layer's tiles
// with draw(), layer after layer, would give, within rounding (2/255).
// Each layer is drawn by what its picture holds (worked out when the
// texture is made): a picture whose rows are each one colour as rectangles
// of one colour, a grid of sparse cells as copies of one sprite (rendered
// at the sub-pixel places the view needs, kept while the view's scale
// stays); both run on a software rasteriser's fast paths. Other layers, and
// layers the view turns or mirrors, are composed in one pass that samples
// each of them for every pixel. With blending off, the last layer is
// written. Layers past kMaxTiledLayers are left out. The current colour is
// not used or changed. A pass drawn again with nothing changed (textures,
// tints, placement, matrices, viewport) is composed once into a texture of
// the viewport's size, 8 bits a channel, and then copied: over black the
// same picture, over colours within 2/255 of it.
void drawTiledLayers(std::span<const TiledLayer> layers);

// -- Text --------------------------------------------------------------------
enum class Align { Left, Center };
// Lays the string out in the font (a '\n' starts a new line) and draws it in
// colour c. The block of width w has its top-left corner at
// (x - a*w, y - b), a = 0 left-aligned or 0.5 centred, b = baselineOffset().
//   - The block's top is the first line's ascender line; lines follow one
//     another by the font's ascent - descent + line gap, and the first
//     baseline lies that one line height below y, so a text keeps a line's
//     leading above its first line (the layouts of the game's screens are
//     drawn for that).
//   - w is the widest line's advance width. Left-aligned lines start at the
//     block's left edge; centred lines are each centred in the block, so
//     every line of a centred text is centred on x.
//   - Digits are tabular: each advances by the widest digit's advance.
//   - Input is UTF-8; characters the font lacks draw its missing-glyph box,
//     other control characters than '\n' are skipped.
//   - Glyphs are rasterised at the pixel size they have on screen (the em,
//     kEmPerSize of the font size, times the model-view scale times the
//     projection's pixels per unit) into an atlas kept per font and pixel
//     size, and placed on whole screen pixels when the matrix has no
//     rotation, so text is sharp at any scale.
// The current colour is not changed.
void drawString(const std::string& text, glm::vec2 pos, const ColorA& c, const Font& font, Align align = Align::Left);
// The layout's baseline offset b under the current matrix: minus the depth
// of the font's descenders and line gap, so the block's top (its first
// ascender line) sits that far below y and the first baseline a whole line
// below y; 0 when nothing can be laid out (no font, no area).
float baselineOffset(const Font& font);
// The size of the laid-out block in the current model-view units, as
// drawString would place it (width of the widest line, lines x line height).
glm::vec2 measureString(const std::string& text, const Font& font);

// -- Frame -------------------------------------------------------------------
// Submits what is batched. The app layer calls it before presenting; call it
// too before drawing with GL of your own: until the next clear the kit then
// assumes nothing about what the framebuffer holds.
void flush();
struct FrameStats {
    int drawCalls = 0; // batches submitted
    int vertices = 0;  // vertices in them
    int copies = 0;    // textures drawn as 1:1 copies (see draw())
};
// Counts since the last resetFrameStats (the app layer resets each frame).
FrameStats frameStats();
void resetFrameStats();

// The app layer calls this while its OpenGL context is still current, right
// before deleting it: the batch frees its GL objects, and every texture or
// font atlas made so far frees nothing later (its names go with the context).
// Drawing in a new context afterwards sets the batch up again.
void releaseContext();

} // namespace kiln::gfx
