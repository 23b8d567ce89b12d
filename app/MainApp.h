// MainApp: the application object, the game's two states and its per-frame
// order.
//
// The kit calls the hooks on one thread. On the title screen the colony
// stands frozen in its starting layout; a left click that makes a cell slip
// there starts a round. The round ends in the first update that finds the
// colony empty, and its score becomes the last result. Enter goes back to the
// title without recording a result, Alt+Enter also switches full screen,
// Escape quits.
//
// MainApp puts the layers together: it steps the simulation (sim/), plays the
// effects the step raised through the sound system (audio/), and hands the
// drawing (render/) what each frame is drawn from.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

#include "app/Assets.h"
#include "app/Letterbox.h"
#include "platform/kiln/app/App.h"
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"
#include "render/WorldTextures.h"
#include "sim/Colony.h"

class SoundSystem;

// The game's two states; the values are the ones the state has always had.
enum class GameState : std::int32_t {
    Title = 0,   // the title screen, the colony frozen
    Playing = 1, // a round
};

class MainApp : public kiln::App {
public:
    // Where the pointer is taken to be until the first mouse-move event: far
    // left of the window, so that it maps beyond the colony's left wall at
    // every window size and camera position and hovers over nothing.
    static constexpr glm::vec2 kNoPointer{-1.0e6f, 0.0f};

    // The game loads its images and font with the kit's loaders; a run
    // without OpenGL passes app::assets::noAssets().
    explicit MainApp(app::assets::Loader loader = app::assets::kitLoader()) : loader_(loader) {}
    ~MainApp() override;

    void windowOpening() override;
    void setup() override;
    void update() override;
    void draw() override;
    void mouseDown(kiln::MouseEvent event) override;
    void mouseMove(kiln::MouseEvent event) override;
    void keyDown(kiln::KeyEvent event) override;
    void resize(kiln::ResizeEvent event) override;
    void prepareSettings(kiln::Settings* settings) override;

    void returnToTitle();
    glm::vec2 windowToWorld(glm::vec2 window) const;

    glm::vec2 mousePos = kNoPointer; // last pointer position, window pixels
    GameState state = GameState::Title;
    int bestScore = 0;
    int lastScore = 0;
    int lastCombo = 0;     // the combo the previous update read
    float hudAlpha = 0.0f; // opacity of the counters
    Colony colony;
    render::WorldTextures worldTextures; // what the colony is drawn with
    Cell* hoveredCell = nullptr;         // not owned; may have left the colony this frame
    kiln::Texture titleImage1;
    kiln::Texture titleImage2;
    kiln::Font bigFont;
    kiln::Font smallFont;
    float titleTime = 0.0f; // seconds on the title screen, never reset
    kiln::Texture arrowImage;
    kiln::Texture scoreImage;
    kiln::Texture creditsImage;

protected:
    // Every one-shot of the game, the simulation's effects and the clicks',
    // is played through here: by the sound system, in the order raised.
    virtual void playEffect(const char* path);

private:
    kiln::Texture loadImage(int id) const;
    void findSoundProjectBesideTheProgram(SoundSystem& sound);
    // Finishes the sound's start-up and starts the music, once the start-up
    // has ended; nothing before.
    void startSoundWhenReady();

    app::assets::Loader loader_;
    bool soundFoldersSet_ = false;
    bool soundStarted_ = false; // startSoundWhenReady() has finished the start-up
};
