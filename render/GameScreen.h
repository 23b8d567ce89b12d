// GameScreen: a whole frame of the game. Clears the window, applies the
// letterbox, draws the colony's world with the slip preview over the hovered
// cell, the counters while a round is played, and the title screen on top in
// every frame.
#pragma once
#include <glm/vec2.hpp>

#include "platform/kiln/gfx/Font.h"
#include "render/TitleScreen.h"
#include "render/WorldTextures.h"
#include "sim/Cell.h"
#include "sim/Colony.h"

namespace render {

// What a frame is drawn from.
struct GameScreen {
    // Window pixels per virtual-screen unit, and the pixels left over beside
    // the scaled virtual screen (half on either side).
    float letterboxScale;
    glm::vec2 letterboxMargin;
    const Colony& colony;
    const WorldTextures& textures;
    const Cell* hoveredCell; // may have left the colony in this frame; null for none
    bool playing;            // the counters show only during a round
    float hudAlpha;          // the counters' opacity
    const kiln::Font& bigFont;
    const kiln::Font& smallFont;
    TitleScreen title;
};

void drawGameScreen(const GameScreen& screen);

// The outlines of a cell's body and reach, and the two headings its
// daughters would take if it slipped now, in world units.
void drawSlipPreview(const Cell& cell);

} // namespace render
