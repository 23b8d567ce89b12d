// TitleScreen: the title-word images and "in Tarvo", two arrows pulsing
// toward the centre cell, "Click to Play", the run's best and last scores and
// the credits, on the virtual screen. Drawn in every frame, pushed down by
// four times the camera's climb, so it slides away as a round climbs.
#pragma once
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"

namespace render {

// What the title screen is drawn from.
struct TitleScreen {
    float cameraY;   // the colony's camera height
    float titleTime; // seconds on the title screen: the arrows' pulse
    int bestScore;
    int lastScore;
    const kiln::Texture& titleImage1;
    const kiln::Texture& titleImage2;
    const kiln::Texture& arrowImage;
    const kiln::Texture& scoreImage;
    const kiln::Texture& creditsImage;
    const kiln::Font& bigFont;
    const kiln::Font& smallFont;
};

void drawTitleScreen(const TitleScreen& title);

} // namespace render
