// Gfx: the kit's immediate-style drawing API, batched on OpenGL 3.3 core.
//
// Every call appends vertices to one batch; the model-view matrix is applied
// on the CPU as vertices are written, so matrix and colour changes cost no
// draw call. The batch is flushed when the texture changes, when it is full,
// and at the end of the frame. Circles are signed-distance quads with
// anti-aliased rims at every scale.
//
// Coordinates: after setMatricesWindow(w, h) one unit is one window pixel,
// origin top left, y down. Angles are degrees, positive turning +x towards +y
// (clockwise on the y-down screen).
//
// Colour: color() sets the current colour, the tint of every later draw.
// The circle, line and texture draws leave the matrix and the current colour
// as they found them; drawString restores the current colour after itself.
#pragma once
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"

namespace kiln::gfx {

using ColorA = glm::vec4;   // red, green, blue, alpha, 0 to 1

// -- Matrix stack ----------------------------------------------------------
void pushModelView();
void popModelView();
void translate(float x, float y);
void translate(glm::vec2 offset);
void rotate(float degrees);
void scale(float x, float y, float z = 1.0f);

// -- Colour, clear, projection, blending -----------------------------------
void color(float r, float g, float b, float a);
void color(const ColorA& c);
ColorA currentColor();
void clear(const ColorA& c);                 // colour and depth of the whole window
void setMatricesWindow(int width, int height);  // ortho 0..w, h..0, -1..1; model-view identity
void setViewport(int x, int y, int width, int height);
void enableAlphaBlending();                  // src alpha, one minus src alpha

// -- Shapes ------------------------------------------------------------------
// segments 0 means: derived from the radius.
void drawSolidCircle(glm::vec2 center, float radius, int segments = 0);
void drawStrokedCircle(glm::vec2 center, float radius, int segments = 0);
void drawLine(glm::vec2 a, glm::vec2 b);

// -- Textures ----------------------------------------------------------------
// The whole texture as a rectangle of its own pixel size, top-left at pos.
void draw(const Texture& texture, glm::vec2 pos = {0.0f, 0.0f});

// -- Text --------------------------------------------------------------------
enum class Align { Left, Center };
// Lays the string out in the font (a '\n' starts a new line) and draws it in
// colour c. The block of width w has its top-left corner at
// (x - a*w, y - b), a = 0 left-aligned or 0.5 centred, b = baselineOffset().
void drawString(const std::string& text, glm::vec2 pos, const ColorA& c, const Font& font,
                Align align = Align::Left);
// The layout's baseline offset b for a font (see drawString).
float baselineOffset(const Font& font);

// -- Frame -------------------------------------------------------------------
// Submits what is batched. The app layer calls it before presenting.
void flush();
struct FrameStats {
    int drawCalls = 0;
    int vertices = 0;
};
// Counts since the last resetFrameStats (the app layer resets each frame).
FrameStats frameStats();
void resetFrameStats();

} // namespace kiln::gfx
