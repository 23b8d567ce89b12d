// MainApp: set-up, the per-frame update, the drawing's inputs, input and
// the return to the title.
#include "app/MainApp.h"

#include "app/Assets.h"
#include "app/EffectSounds.h"
#include "app/TouchPick.h"
#include "audio/SoundSystem.h"
#include "platform/kiln/app/DataFolders.h"
#include "platform/kiln/gfx/Gfx.h"
#include "render/GameScreen.h"

using namespace app;

namespace {

// The counters' opacity eases by this share of the way to its target each
// frame: full in a frame whose combo changed, dimmer during the rest of a
// round, none on the title screen.
constexpr float kHudEase = 0.05f;
constexpr float kHudComboChanged = 1.0f;
constexpr float kHudPlaying = 0.4f;

} // namespace

void MainApp::prepareSettings(kiln::Settings* settings) {
    settings->setWindowSize(1280, 720);
    settings->setFrameRate(60.0f);
    settings->setTitle("Vornak Quembrite in Tarvo - Krelvaston 2011 at Durnholt");
    settings->setResizable(false);
}

MainApp::~MainApp() {
    // A sound start begun while the window opened, when the window then did
    // not open: it ends before the kit shuts SDL down.
    SoundSystem::instance().awaitStart();
}

void MainApp::windowOpening() {
    // The sound engine, its device and the project start while the window
    // and the OpenGL driver load; the game runs on meanwhile, and hears them
    // once they are ready (startSoundWhenReady).
    SoundSystem& sound = SoundSystem::instance();
    findSoundProjectBesideTheProgram(sound);
    sound.beginInit();
}

void MainApp::findSoundProjectBesideTheProgram(SoundSystem& sound) {
    // Started from elsewhere than its folder (a shortcut, a launcher, a
    // terminal), the game still finds its sound project: beside the program,
    // then in the installed data folders.
    if (soundFoldersSet_) return;
    soundFoldersSet_ = true;
    sound.projectFolders = kiln::dataFolders("quembrite");
}

void MainApp::setup() {
    SoundSystem& sound = SoundSystem::instance();
    findSoundProjectBesideTheProgram(sound); // windowOpening() did not run in a headless run
    startSoundWhenReady();                   // all of init() at once when windowOpening() did not run
    sound.playing = false;
    sound.playTime = 0.0f;

    state = GameState::Title;
    hudAlpha = 0.0f;
    bestScore = 0;
    lastScore = 0;
    lastCombo = 0;

    colony.setup();
    worldTextures = render::loadWorldTextures(loader_.texture);
    colony.reset();

    titleImage1 = loadImage(assets::kTitleImage1);
    titleImage2 = loadImage(assets::kTitleImage2);
    if (loader_.font) {
        bigFont = loader_.font(assets::kFontId, assets::kFont, assets::kBigFontSize);
        smallFont = loader_.font(assets::kFontId, assets::kFont, assets::kSmallFontSize);
    }
    arrowImage = loadImage(assets::kArrowImage);
    scoreImage = loadImage(assets::kScoreImage);
    creditsImage = loadImage(assets::kCreditsImage);
}

kiln::Texture MainApp::loadImage(int id) const {
    return loader_.texture ? loader_.texture(id, assets::kImage) : kiln::Texture();
}

void MainApp::startSoundWhenReady() {
    // On slow storage the project may still be loading: the title draws and
    // the window answers meanwhile, silent, and the music starts once the
    // start-up has ended (its failures end the game here, as they would
    // have at set-up).
    SoundSystem& sound = SoundSystem::instance();
    if (soundStarted_ || !sound.startFinished()) return;
    soundStarted_ = true;
    sound.finishInit();
    if (sound.music) sound.music->start();
}

void MainApp::playEffect(const char* path) { SoundSystem::instance().playOneShot(path); }

void MainApp::update() {
    // A fixed step: one over the frame-rate setting, never a measured time.
    const float dt = 1.0f / getFrameRate();

    hoveredCell = colony.pick(windowToWorld(mousePos));

    float target = 0.0f;
    if (state == GameState::Playing) {
        if (colony.cells.empty()) {
            lastScore = colony.score;
            if (lastScore > bestScore) bestScore = lastScore;
            returnToTitle();
        }
        // Read after the round's end, so from the reset colony if it just ended.
        const int combo = colony.combo;
        target = combo != lastCombo ? kHudComboChanged : kHudPlaying;
        lastCombo = combo;
    } else {
        titleTime += dt;
    }
    hudAlpha = hudAlpha + (target - hudAlpha) * kHudEase;

    // The frame that ends a round already steps the reset colony frozen.
    colony.step(dt, state != GameState::Playing);
    for (const sim::Effect effect : colony.effects) playEffect(effectEventPath(effect));

    startSoundWhenReady();
    SoundSystem& sound = SoundSystem::instance();
    if (sound.ready() && sound.densityParam)
        sound.densityParam->setValue(static_cast<float>(static_cast<double>(colony.cells.size()) / 10.0));
    sound.update(dt);
}

void MainApp::mouseDown(kiln::MouseEvent event) {
    if (event.getInitiator() != kiln::kLeftButton) return;
    // The click's own position; mousePos and hoveredCell stay as they are.
    const glm::vec2 p = windowToWorld(glm::vec2(static_cast<float>(event.getX()), static_cast<float>(event.getY())));
    // A finger takes the nearest cell within its reach, a mouse the one under it.
    Cell* cell =
        event.isTouch() ? pickForTouch(colony, p, touchReach(letterboxScale, getWindowContentScale())) : colony.pick(p);
    if (!cell) return;
    if (!colony.slip(cell)) return;

    if (state == GameState::Title) {
        state = GameState::Playing;
        SoundSystem::instance().playing = true;
        playEffect(kStartGameEvent);
    } else {
        playEffect(kSlipEvent);
    }
}

void MainApp::mouseMove(kiln::MouseEvent event) {
    mousePos = glm::vec2(static_cast<float>(event.getX()), static_cast<float>(event.getY()));
}

void MainApp::keyDown(kiln::KeyEvent event) {
    if (event.getCode() == kiln::kKeyEscape) quit();
    if (event.getCode() == kiln::kKeyReturn) returnToTitle();
    // A held Alt+Enter repeats its key-down; only the first press switches,
    // or the window would flip between full screen and window while held.
    if (event.getCode() == kiln::kKeyReturn && (event.getModifiers() & kiln::kAltDown) && !event.isRepeat())
        setFullScreen(!isFullScreen());
}

void MainApp::draw() {
    const render::TitleScreen title{colony.camera.y, titleTime,  bestScore,    lastScore, titleImage1, titleImage2,
                                    arrowImage,      scoreImage, creditsImage, bigFont,   smallFont};
    render::drawGameScreen(render::GameScreen{letterboxScale, letterboxMargin, colony, worldTextures, hoveredCell,
                                              state == GameState::Playing, hudAlpha, bigFont, smallFont, title});
}

void MainApp::resize(kiln::ResizeEvent event) {
    updateLetterbox(event.getWidth(), event.getHeight());
    kiln::gfx::setMatricesWindow(event.getWidth(), event.getHeight());
    kiln::gfx::setViewport(0, 0, event.getWidth(), event.getHeight());
    kiln::gfx::enableAlphaBlending();
}

void MainApp::returnToTitle() {
    state = GameState::Title;
    hoveredCell = nullptr;
    lastCombo = 0;
    colony.reset();
    SoundSystem& sound = SoundSystem::instance();
    sound.playing = false;
    sound.playTime = 0.0f;
}

glm::vec2 MainApp::windowToWorld(glm::vec2 window) const { return app::windowToWorld(window, colony.camera); }
