// MainApp: the application object, the game's two states and its per-frame
// order.
//
// The kit calls the hooks on one thread. State 0 is the title screen (the
// colony stands frozen in its starting layout), state 1 a round being played.
// A left click that makes a cell slip on the title screen starts a round; the
// round ends in the first update that finds the colony empty, and its score
// becomes the last result. Enter goes back to the title without recording a
// result, Alt+Enter also switches full screen, Escape quits.
//
// The hooks are defined here (app/MainApp.cpp) except the drawing: the draw
// hook lives in render/GameScreen.cpp and drawTitle in render/TitleScreen.cpp.
#pragma once
#include <glm/vec2.hpp>

#include "app/Assets.h"
#include "app/Letterbox.h"
#include "platform/kiln/app/App.h"
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"
#include "sim/Colony.h"

class MainApp : public kiln::App {
public:
    // Where the pointer is taken to be until the first mouse-move event: far
    // left of the window, so that it maps beyond the colony's left wall at
    // every window size and camera position and hovers over nothing.
    static constexpr glm::vec2 kNoPointer{-1.0e6f, 0.0f};

    // The game loads its images and font with the kit's loaders; a run
    // without OpenGL passes assets::noAssets().
    explicit MainApp(assets::Loader loader = assets::kitLoader()) : loader_(loader) {}
    ~MainApp() override;

    void setup() override;
    void update() override;
    void draw() override; // render/GameScreen.cpp
    void mouseDown(kiln::MouseEvent event) override;
    void mouseMove(kiln::MouseEvent event) override;
    void keyDown(kiln::KeyEvent event) override;
    void resize(kiln::ResizeEvent event) override;
    void prepareSettings(kiln::Settings* settings) override;

    void returnToTitle();
    glm::vec2 windowToWorld(glm::vec2 window) const;
    void drawTitle(); // render/TitleScreen.cpp

    // Fields in declared order.
    glm::vec2 mousePos = kNoPointer; // last pointer position, window pixels
    int state = 0;                   // 0 title screen, 1 playing
    int bestScore = 0;
    int lastScore = 0;
    int lastCombo = 0;     // the combo the previous update read
    float hudAlpha = 0.0f; // opacity of the counters
    Colony colony;
    Cell* hoveredCell = nullptr; // not owned; may have left the colony this frame
    kiln::Texture titleImage1;
    kiln::Texture titleImage2;
    kiln::Font bigFont;
    kiln::Font smallFont;
    float titleTime = 0.0f; // seconds on the title screen, never reset
    kiln::Texture arrowImage;
    kiln::Texture scoreImage;
    kiln::Texture creditsImage;

private:
    // Plays a one-shot through the effect player installed at set-up, the
    // same route as the simulation's effects.
    void playEffect(const char* path);
    kiln::Texture loadImage(int id) const;

    assets::Loader loader_;
};
