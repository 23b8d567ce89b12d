// ShowcaseFrame: one busy frame of the kind the game draws, for the drawing
// layer's frame test, its benchmark and the kiln-gfx-showcase program.
//
// On a 1280 by 720 virtual screen: three tiled background layers of 36
// tiles each, 100 cells of five circles and a heading line each (the wave
// circles reach a radius of 220), 40 spikes of three turned textured quads
// each, a slip preview (two outlines, two lines) over the first cell, the
// title images and four texts. Everything is placed from a fixed
// seed, so the same time gives the same picture.
#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"

namespace kiln::showcase {

struct Assets {
    Texture diamonds, spike, stripes;            // IMAGE 128, 129, 130
    Texture title1, title2;                      // IMAGE 131, 132
    Texture arrow, scoreHeading, creditsHeading; // IMAGE 134, 135, 136
    Font big, small;                             // TTF 133 at 80 and 40
};

// From the installed resource table (kiln::setResourceTable); throws
// ResourceLoadExc like the loaders. Needs a current OpenGL context.
Assets loadAssets();

struct Counts {
    int cells = 100;
    int spikes = 40;
    int layers = 3;
    int tilesPerLayer = 36;
    int texts = 4;
};

// What one frame shows, worked out before drawing, so another renderer (the
// benchmark's SDL_Renderer version) can draw the very same picture.
struct CellShape {
    glm::vec2 position, side;  // the side discs sit at position +- side
    float radius, core, alpha; // body radius, white core radius, body alpha
    glm::vec2 headingEnd;      // the heading line runs from position here
    float spread, destroy;     // radii of the green and the red wave
};
struct SpikeShape {
    glm::vec2 position;
    float turnA, turnB, turnC; // degrees of the three layers
    float pulse;               // 0..1: red to pink
    float size;                // scale of the opaque layer
};
struct Scene {
    float cameraY = 0;
    std::vector<CellShape> cells;
    std::vector<SpikeShape> spikes;
    std::string counter, score, results; // texts besides "Click to Play"
    float arrowPulse = 0;
    int texts = 4;
    int layers = 3;
};

// The scene at animation time `t` (seconds).
Scene makeScene(float t, const Counts& counts = {});

// Draws the scene onto the current model-view space, taken as the 1280 by
// 720 virtual screen. Clears first.
void drawScene(const Assets& assets, const Scene& scene);

// makeScene and drawScene in one.
void drawFrame(const Assets& assets, float t, const Counts& counts = {});

} // namespace kiln::showcase
