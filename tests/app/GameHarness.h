// GameHarness: MainApp over the kit's headless driver, for the app tests.
//
// Without OpenGL (gl = false) the game runs with empty images and fonts; its
// draw hook is replaced by one that only reads what the real one reads (the
// hovered cell included) and its resize hook keeps only the letterbox (the
// projection, viewport and blending are OpenGL state), so that the flow and
// the soak need no GPU. With OpenGL the real hooks run.
//
// The sound system plays into Chime's null device (no audio driver needed);
// it still loads Gemmolia.fev from the working directory, so these programs
// run in build/bin/. Every one-shot of the game is recorded in `effects`.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Letterbox.h"
#include "app/MainApp.h"
#include "audio/SoundSystem.h"
#include "platform/chime/Chime.h"
#include "platform/chime/Device.h"
#include "platform/kiln/app/HeadlessDriver.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/core/Ticks.h"
#include "resources/EmbeddedResources.h"

namespace harness {

// The game with every one-shot it plays recorded, in order, into `effects`
// (when set), and then played as the game plays it.
class RecordingApp : public MainApp {
public:
    using MainApp::MainApp;
    std::vector<std::string>* effects = nullptr;

protected:
    void playEffect(const char* path) override {
        if (effects) effects->emplace_back(path);
        MainApp::playEffect(path);
    }
};

// The draw hook of a windowless run: reads the colony and the hovered cell
// the way the real one does, and remembers what it saw.
class WindowlessApp : public RecordingApp {
public:
    WindowlessApp() : RecordingApp(app::assets::noAssets()) {}
    void resize(kiln::ResizeEvent event) override { app::updateLetterbox(event.getWidth(), event.getHeight()); }
    void draw() override {
        ++draws;
        sawHovered = hoveredCell != nullptr;
        if (hoveredCell) {
            // A cell that left the colony in this frame's step is still here.
            hoveredAt = hoveredCell->getPosition();
            hoveredSlipTimer = hoveredCell->slipTimer;
            hoveredInColony = false;
            for (const Cell* c : colony.cells) hoveredInColony = hoveredInColony || c == hoveredCell;
        }
        for (Cell* c : colony.cells) cellsSeen += c->radius > 0.0f ? 1 : 0;
    }
    int draws = 0;
    long long cellsSeen = 0;
    bool sawHovered = false;
    bool hoveredInColony = false;
    glm::vec2 hoveredAt{0, 0};
    float hoveredSlipTimer = 0;
};

// The real game with its images and font, for runs with OpenGL; redraw()
// draws the same state again without an update in between, so that two
// pictures differ only in what a test changed.
class ProbeApp : public RecordingApp {
public:
    void update() override {
        if (!skipUpdate) MainApp::update();
    }
    bool skipUpdate = false;
};

struct Game {
    std::unique_ptr<MainApp> app;
    std::unique_ptr<kiln::HeadlessDriver> driver;
    std::vector<std::string> effects;

    explicit Game(bool gl = false, glm::ivec2 displaySize = {1920, 1080}, float contentScale = 1.0f) {
        chime::setDeviceFactoryForTesting([] { return chime::createNullDevice(); });
        kiln::setTickCountOverride(4242u);
        if (gl) {
            kiln::setResourceTable(embeddedResources());
            app = std::make_unique<ProbeApp>();
        } else {
            app = std::make_unique<WindowlessApp>();
        }
        driver = std::make_unique<kiln::HeadlessDriver>(app.get(),
                                                        kiln::HeadlessDriver::Options{gl, displaySize, contentScale});
        driver->start();
        static_cast<RecordingApp&>(*app).effects = &effects;
    }
    ~Game() {
        driver.reset();
        app.reset();
        // The sound system is process-wide and starts once per process in the
        // game; end it here as process exit would, so that the next Game of
        // this test program starts it afresh.
        SoundSystem& sound = SoundSystem::instance();
        if (sound.eventSystem) sound.eventSystem->release();
        sound.eventSystem = nullptr;
        sound.system = nullptr;
        sound.music = nullptr;
        sound.densityParam = sound.timeParam = sound.startParam = nullptr;
        sound.playing = false;
        sound.playTime = 0.0f;
        sound.startLevel = 0.0f;
        chime::setDeviceFactoryForTesting({});
        kiln::setTickCountOverride(std::nullopt);
        app::updateLetterbox(0, 0);
    }

    int count(const std::string& path) const {
        int n = 0;
        for (const auto& e : effects) n += e == path ? 1 : 0;
        return n;
    }

    MainApp& a() { return *app; }
    ProbeApp& probe() { return static_cast<ProbeApp&>(*app); }
    // Draws the current state again (no update), with `change` applied for
    // this one picture and undone by `undo`; returns the picture.
    template <typename Change, typename Undo>
    std::vector<std::uint8_t> redraw(Change change, Undo undo) {
        probe().skipUpdate = true;
        change();
        driver->frame();
        undo();
        probe().skipUpdate = false;
        return driver->readPixels();
    }
    std::vector<std::uint8_t> redraw() {
        return redraw([] {}, [] {});
    }
    WindowlessApp& windowless() { return static_cast<WindowlessApp&>(*app); }
    Colony& colony() { return app->colony; }

    // The window pixel where a world point is drawn, as a mouse event has it.
    glm::ivec2 pixelOf(glm::vec2 world) const {
        const glm::vec2 w = app::worldToWindow(world, app->colony.camera);
        return {static_cast<int>(std::lround(w.x)), static_cast<int>(std::lround(w.y))};
    }
    void click(glm::vec2 world, unsigned button = kiln::kLeftButton) {
        const glm::ivec2 p = pixelOf(world);
        driver->mouseDown(p.x, p.y, button);
        driver->mouseUp(p.x, p.y, button);
    }
    // A finger's tap at a world point.
    void tap(glm::vec2 world) {
        const glm::ivec2 p = pixelOf(world);
        driver->tap(p.x, p.y);
    }
    void hover(glm::vec2 world) {
        const glm::ivec2 p = pixelOf(world);
        driver->mouseMove(p.x, p.y);
    }
    // Runs frames until the predicate holds, at most `limit`; true if it did.
    template <typename Pred>
    bool runUntil(Pred pred, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            driver->frame();
        }
        return pred();
    }
    // A cell of the colony a click would slip now, or null.
    Cell* readyCell() const {
        for (Cell* c : app->colony.cells)
            if (!c->dying && c->slipTimer >= 3.0f && c->growth < 1.0f && c->dyingTimer < 1.5f) return c;
        return nullptr;
    }
};

} // namespace harness
