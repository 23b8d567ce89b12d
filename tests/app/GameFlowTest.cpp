// Game flow without a window: MainApp's states and every transition, the
// counters' opacity, the title clock, the results of the run, the hovered
// cell, and input that reaches nothing.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/app/GameHarness.h"

namespace {

using harness::Game;

constexpr const char* kStartGame = "Gemmolia/OneShot/Start_Game";
constexpr const char* kSlip = "Gemmolia/OneShot/Slip_Cellule";
constexpr float kDt = 1.0f / 60.0f;

// What shows of the colony: enough to tell "nothing happened".
struct Snapshot {
    GameState state;
    std::size_t cells;
    glm::vec2 first;
    int score, best, last;
    bool playing;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(Game& g) {
    MainApp& a = g.a();
    return {a.state,
            a.colony.cells.size(),
            a.colony.cells.empty() ? glm::vec2(0) : a.colony.cells[0]->position,
            a.colony.score,
            a.bestScore,
            a.lastScore,
            SoundSystem::instance().playing};
}

// Starts a round with a click on the starting cell.
void startRound(Game& g) {
    ASSERT_EQ(g.a().state, GameState::Title);
    ASSERT_FALSE(g.colony().cells.empty());
    g.click(g.colony().cells[0]->position);
    ASSERT_EQ(g.a().state, GameState::Playing);
}

// Plays without clicking until the colony is gone and the round ends.
void playOut(Game& g) {
    ASSERT_TRUE(g.runUntil([&] { return g.a().state == GameState::Title; }, 60 * 60)) << "the round never ended";
}

TEST(GameFlow, StartsOnTheTitleScreenWithTheMusicPlaying) {
    Game g;
    MainApp& a = g.a();
    EXPECT_EQ(a.state, GameState::Title);
    EXPECT_EQ(a.bestScore, 0);
    EXPECT_EQ(a.lastScore, 0);
    EXPECT_EQ(a.lastCombo, 0);
    EXPECT_EQ(a.hudAlpha, 0.0f);
    EXPECT_EQ(a.hoveredCell, nullptr);
    ASSERT_EQ(a.colony.cells.size(), 1u);
    EXPECT_EQ(a.colony.cells[0]->position, glm::vec2(0, 0));
    EXPECT_EQ(a.colony.spikes.size(), 7u);
    EXPECT_EQ(a.colony.combo, 1);
    EXPECT_EQ(app::letterboxScale, 1.0f);
    // The starting cell is drawn at the centre of the window.
    EXPECT_EQ(g.pixelOf(a.colony.cells[0]->position), glm::ivec2(640, 360));

    SoundSystem& sound = SoundSystem::instance();
    EXPECT_FALSE(sound.playing);
    ASSERT_NE(sound.music, nullptr);
    bool musicPlaying = false;
    EXPECT_EQ(sound.music->getPlaying(&musicPlaying), chime::OK);
    EXPECT_TRUE(musicPlaying);

    // The pointer has not moved yet: nothing is hovered, whatever lies where.
    g.driver->frames(3);
    EXPECT_EQ(a.hoveredCell, nullptr);
    EXPECT_EQ(a.state, GameState::Title);
}

TEST(GameFlow, AClickOnTheStartingCellStartsTheRoundWithTheStartEffect) {
    Game g;
    g.driver->frames(2);
    const glm::vec2 at = g.colony().cells[0]->position;
    const Cell* parent = g.colony().cells[0];
    g.click(at);
    EXPECT_EQ(g.a().state, GameState::Playing);
    EXPECT_TRUE(SoundSystem::instance().playing);
    // The cell slipped at once into its two daughters.
    ASSERT_EQ(g.colony().cells.size(), 2u);
    EXPECT_NE(g.colony().cells[0], parent);
    EXPECT_EQ(g.count(kStartGame), 1);
    EXPECT_EQ(g.count(kSlip), 0);
    // The click changes neither the pointer nor the hover.
    EXPECT_EQ(g.a().mousePos, MainApp::kNoPointer);
    EXPECT_EQ(g.a().hoveredCell, nullptr);
}

TEST(GameFlow, DuringARoundAClickOnAReadyCellPlaysTheSlipEffect) {
    Game g;
    startRound(g);
    // Fresh daughters cannot slip for three seconds: a click does nothing.
    Cell* young = g.colony().cells[0];
    const Snapshot before = snapshot(g);
    g.click(young->position);
    EXPECT_EQ(snapshot(g), before);
    EXPECT_EQ(g.count(kSlip), 0);

    ASSERT_TRUE(g.runUntil([&] { return g.readyCell() != nullptr; }, 4 * 60));
    Cell* ready = g.readyCell();
    ASSERT_EQ(g.colony().pick(g.a().windowToWorld(glm::vec2(g.pixelOf(ready->position)))), ready);
    const std::size_t cells = g.colony().cells.size();
    g.click(ready->position);
    EXPECT_EQ(g.a().state, GameState::Playing);
    EXPECT_EQ(g.colony().cells.size(), cells + 1);
    EXPECT_EQ(std::count(g.colony().cells.begin(), g.colony().cells.end(), ready), 0);
    EXPECT_EQ(g.count(kSlip), 1);
    EXPECT_EQ(g.count(kStartGame), 1);
}

TEST(GameFlow, TheRoundEndsWhenTheColonyIsEmptyAndRecordsItsScore) {
    Game g;
    startRound(g);
    const float titleTime = g.a().titleTime;
    // Play until the frame that will find the colony empty.
    ASSERT_TRUE(g.runUntil([&] { return g.colony().cells.empty(); }, 60 * 60));
    const int score = g.colony().score;
    EXPECT_GT(score, 0);
    const float hud = g.a().hudAlpha;
    EXPECT_EQ(g.a().state, GameState::Playing);

    g.driver->frame(); // the round-ending frame
    MainApp& a = g.a();
    EXPECT_EQ(a.state, GameState::Title);
    EXPECT_EQ(a.lastScore, score);
    EXPECT_EQ(a.bestScore, score);
    EXPECT_FALSE(SoundSystem::instance().playing);
    EXPECT_EQ(SoundSystem::instance().playTime, 0.0f);
    // The reset colony, stepped frozen in that same frame.
    ASSERT_EQ(a.colony.cells.size(), 1u);
    EXPECT_EQ(a.colony.cells[0]->position, glm::vec2(0, 0));
    EXPECT_EQ(a.colony.camera, glm::vec2(0, 0));
    EXPECT_EQ(a.colony.score, 0);
    // The reset combo (1) differs from the cleared lastCombo (0): one step
    // toward 1.0; and nothing added to the title clock in that frame.
    EXPECT_FLOAT_EQ(a.hudAlpha, hud + (1.0f - hud) * 0.05f);
    EXPECT_EQ(a.lastCombo, 1);
    EXPECT_EQ(a.titleTime, titleTime);

    // Next frame is the title screen: the clock runs, the counters fade.
    g.driver->frame();
    EXPECT_FLOAT_EQ(a.titleTime, titleTime + kDt);
    EXPECT_LT(a.hudAlpha, hud + (1.0f - hud) * 0.05f);
}

TEST(GameFlow, TheFirstFrameOfARoundEasesTheCountersTowardOneUnlessTheLastRoundEndedByItself) {
    Game g;
    // After set-up, lastCombo is 0 and the colony's combo 1: toward 1.0.
    startRound(g);
    float h = g.a().hudAlpha;
    g.driver->frame();
    EXPECT_FLOAT_EQ(g.a().hudAlpha, h + (1.0f - h) * 0.05f);
    EXPECT_EQ(g.a().lastCombo, 1);

    // A round that ended by itself left lastCombo at 1: toward 0.4.
    playOut(g);
    EXPECT_EQ(g.a().lastCombo, 1);
    startRound(g);
    h = g.a().hudAlpha;
    g.driver->frame();
    EXPECT_FLOAT_EQ(g.a().hudAlpha, h + (0.4f - h) * 0.05f);

    // After Enter, lastCombo is 0 again: toward 1.0.
    g.driver->keyPress(kiln::kKeyReturn);
    EXPECT_EQ(g.a().lastCombo, 0);
    startRound(g);
    h = g.a().hudAlpha;
    g.driver->frame();
    EXPECT_FLOAT_EQ(g.a().hudAlpha, h + (1.0f - h) * 0.05f);
}

TEST(GameFlow, WithAnUnchangedComboTheCountersEaseToAboutPointThreeEightInSixtyFrames) {
    Game g;
    startRound(g);
    g.driver->frame();
    MainApp& a = g.a();
    a.hudAlpha = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < 60; ++i) {
        const int combo = a.colony.combo;
        g.driver->frame();
        ASSERT_EQ(a.state, GameState::Playing);
        ASSERT_EQ(a.colony.combo, combo) << "a chain changed the combo in frame " << i;
        EXPECT_GT(a.hudAlpha, previous);
        previous = a.hudAlpha;
    }
    EXPECT_NEAR(a.hudAlpha, 0.4 * (1.0 - std::pow(0.95, 60)), 1e-4);
    EXPECT_NEAR(a.hudAlpha, 0.38, 0.005);

    // Back on the title screen it shrinks by 5 % a frame.
    g.driver->keyPress(kiln::kKeyReturn);
    const float h = a.hudAlpha;
    g.driver->frames(10);
    EXPECT_NEAR(a.hudAlpha, h * std::pow(0.95, 10), 1e-5);
}

TEST(GameFlow, TheTitleClockRunsOnlyOnTheTitleScreenAndIsNeverReset) {
    Game g;
    g.driver->frames(60);
    const float afterTitle = g.a().titleTime;
    EXPECT_NEAR(afterTitle, 1.0f, 1e-4);
    startRound(g);
    g.driver->frames(120);
    EXPECT_EQ(g.a().titleTime, afterTitle);
    g.driver->keyPress(kiln::kKeyReturn);
    EXPECT_EQ(g.a().titleTime, afterTitle);
    g.driver->frames(30);
    EXPECT_NEAR(g.a().titleTime, 1.5f, 1e-4);
}

TEST(GameFlow, BestAndLastScoresFollowEveryFinishedRoundButNotEnter) {
    Game g;
    // A round that scores: both results take it.
    startRound(g);
    playOut(g);
    const int first = g.a().lastScore;
    ASSERT_GT(first, 0);
    EXPECT_EQ(g.a().bestScore, first);

    // A round with score 0: the colony empties before any live step.
    startRound(g);
    g.colony().clear();
    g.driver->frame();
    EXPECT_EQ(g.a().state, GameState::Title);
    EXPECT_EQ(g.a().lastScore, 0);
    EXPECT_EQ(g.a().bestScore, first);

    // Enter during a round ends it and records nothing.
    startRound(g);
    g.driver->frames(90);
    ASSERT_GT(g.colony().score, 0);
    g.driver->keyPress(kiln::kKeyReturn);
    EXPECT_EQ(g.a().state, GameState::Title);
    EXPECT_EQ(g.a().lastScore, 0);
    EXPECT_EQ(g.a().bestScore, first);
    EXPECT_FALSE(SoundSystem::instance().playing);

    // A lower finished round: last drops, best stays.
    startRound(g);
    g.driver->frames(30);
    const int partial = g.colony().score;
    ASSERT_GT(partial, 0);
    g.colony().clear();
    g.driver->frame();
    EXPECT_EQ(g.a().lastScore, partial);
    EXPECT_EQ(g.a().bestScore, std::max(first, partial));
}

TEST(GameFlow, EnterReturnsToTheTitleFromEitherState) {
    Game g;
    // On the title screen: a fresh starting layout, nothing else changes.
    g.driver->frames(5);
    g.colony().cells[0]->position = {33, 44};
    g.colony().addCell({100, 100});
    g.colony().addSpike({0, -100});
    g.driver->keyPress(kiln::kKeyReturn);
    EXPECT_EQ(g.a().state, GameState::Title);
    ASSERT_EQ(g.colony().cells.size(), 1u);
    EXPECT_EQ(g.colony().cells[0]->position, glm::vec2(0, 0));
    EXPECT_EQ(g.colony().spikes.size(), 7u);
    EXPECT_FALSE(g.driver->isFullScreen());

    // During a round.
    startRound(g);
    g.driver->frames(60);
    g.driver->keyPress(kiln::kKeyReturn);
    EXPECT_EQ(g.a().state, GameState::Title);
    EXPECT_EQ(g.a().hoveredCell, nullptr);
    EXPECT_EQ(g.a().lastCombo, 0);
    EXPECT_EQ(g.colony().camera, glm::vec2(0, 0));
    EXPECT_EQ(SoundSystem::instance().playTime, 0.0f);
    EXPECT_FALSE(g.driver->isFullScreen());
}

TEST(GameFlow, AltEnterEndsTheRoundAndSwitchesFullScreenOncePerPress) {
    Game g;
    startRound(g);
    g.driver->frames(10);
    g.driver->keyDown(kiln::kKeyReturn, kiln::kAltDown);
    EXPECT_EQ(g.a().state, GameState::Title);
    EXPECT_TRUE(g.driver->isFullScreen());
    EXPECT_EQ(g.driver->size(), glm::ivec2(1920, 1080));
    EXPECT_EQ(app::letterboxScale, 1.5f);
    // Held down, the key repeats: no flicker between window and full screen.
    for (int i = 0; i < 5; ++i) {
        g.driver->keyDown(kiln::kKeyReturn, kiln::kAltDown, true);
        EXPECT_TRUE(g.driver->isFullScreen());
    }
    g.driver->keyUp(kiln::kKeyReturn, kiln::kAltDown);
    // The cell at the centre of the screen is hit there.
    EXPECT_EQ(g.pixelOf(g.colony().cells[0]->position), glm::ivec2(960, 540));
    g.driver->mouseDown(960, 540);
    EXPECT_EQ(g.a().state, GameState::Playing);
    // The next press switches back.
    g.driver->keyDown(kiln::kKeyReturn, kiln::kAltDown | kiln::kShiftDown);
    EXPECT_FALSE(g.driver->isFullScreen());
    EXPECT_EQ(g.driver->size(), glm::ivec2(1280, 720));
    EXPECT_EQ(app::letterboxScale, 1.0f);
    EXPECT_EQ(g.a().state, GameState::Title);
}

TEST(GameFlow, EscapeQuitsFromEitherState) {
    for (bool playing : {false, true}) {
        Game g;
        if (playing) startRound(g);
        g.driver->keyDown(kiln::kKeyEscape);
        EXPECT_TRUE(g.driver->quitRequested());
        // Nothing else: no return to the title.
        EXPECT_EQ(g.a().state, playing ? GameState::Playing : GameState::Title);
    }
}

// Clicks that reach nothing, other buttons and other keys change nothing.
TEST(GameFlow, InputThatReachesNothingChangesNothing) {
    Game g;
    g.driver->frames(2);
    const glm::vec2 cell = g.colony().cells[0]->position;
    const Snapshot before = snapshot(g);

    // Right and middle clicks on the cell.
    g.click(cell, kiln::kRightButton);
    g.click(cell, kiln::kMiddleButton);
    EXPECT_EQ(snapshot(g), before);
    // Clicks beside it, just past its rim and far away.
    g.click(cell + glm::vec2(g.colony().cells[0]->radius + 1.5f, 0));
    g.click(cell + glm::vec2(-300, 200));
    g.driver->mouseDown(0, 0);
    g.driver->mouseUp(0, 0);
    g.driver->mouseDown(5000, -5000);
    g.driver->mouseUp(5000, -5000);
    EXPECT_EQ(snapshot(g), before);
    // Other keys, Enter's key-up, the wheel, a file drop.
    for (int key : {int('a'), int(' '), 9, 8, 127, 0x4000003A /* F1 */, 0x400000E2 /* Alt */})
        g.driver->keyPress(key, kiln::kAltDown);
    g.driver->keyUp(kiln::kKeyReturn);
    g.driver->mouseWheel(640, 360, 3.0f);
    g.driver->fileDrop({"/tmp/x.png"});
    EXPECT_EQ(snapshot(g), before);
    EXPECT_FALSE(g.driver->quitRequested());
    EXPECT_FALSE(g.driver->isFullScreen());
    EXPECT_TRUE(g.effects.empty());
    g.driver->frames(2);
    EXPECT_EQ(g.a().state, GameState::Title);
}

// A finger reaches 24 interface units beyond a cell's edge (CSS pixels in a
// page, where a window pixel is a device pixel); a mouse only what is under it.
TEST(GameFlow, ATapBesideTheStartingCellStartsTheRoundWhereAClickDoesNot) {
    struct Case {
        float contentScale;
        float beyond; // interface units beyond the cell's edge
        bool starts;
    } cases[] = {{1.0f, 20.0f, true}, {2.0f, 20.0f, true}, {1.0f, 30.0f, false}, {2.0f, 30.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.contentScale << ", " << c.beyond << " beyond the edge");
        Game g(false, {1920, 1080}, c.contentScale);
        g.driver->frames(2);
        ASSERT_EQ(app::letterboxScale, 1.0f); // 1280 by 720: a window pixel is a world unit
        const Cell& cell = *g.colony().cells[0];
        const glm::vec2 beside = cell.position + glm::vec2(0.0f, cell.radius + c.beyond * c.contentScale);
        const Snapshot before = snapshot(g);
        g.click(beside);
        EXPECT_EQ(snapshot(g), before) << "a mouse click beside the cell took effect";
        g.tap(beside);
        EXPECT_EQ(g.a().state, c.starts ? GameState::Playing : GameState::Title);
        EXPECT_EQ(g.count(kStartGame), c.starts ? 1 : 0);
    }
}

// A click on a cell that cannot slip starts nothing and plays nothing.
TEST(GameFlow, AClickOnACellThatCannotSlipLeavesTheTitleScreen) {
    struct Refusal {
        const char* why;
        void (*make)(Cell&);
    };
    const Refusal refusals[] = {
        {"slipped less than three seconds ago", [](Cell& c) { c.slipTimer = 2.9f; }},
        {"full grown", [](Cell& c) { c.growth = 1.0f; }},
        {"dying", [](Cell& c) { c.dying = true; }},
        {"its destroy wave has run", [](Cell& c) { c.dyingTimer = 1.5f; }},
    };
    Game g;
    g.driver->frame();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.why);
        g.driver->keyPress(kiln::kKeyReturn); // a fresh starting cell
        Cell& cell = *g.colony().cells[0];
        r.make(cell);
        const Snapshot before = snapshot(g);
        g.click(cell.position);
        EXPECT_EQ(snapshot(g), before);
        EXPECT_EQ(g.colony().cells[0], &cell);
        EXPECT_TRUE(g.effects.empty());
    }
}

TEST(GameFlow, MovingThePointerWithAButtonHeldDoesNotMoveTheHover) {
    Game g;
    g.driver->mouseMove(640, 360);
    g.driver->frame();
    ASSERT_EQ(g.a().hoveredCell, g.colony().cells[0]);
    // A right button held: motion goes to the drag hook.
    g.driver->mouseDown(640, 360, kiln::kRightButton);
    g.driver->mouseMove(10, 10);
    g.driver->frame();
    EXPECT_EQ(g.a().mousePos, glm::vec2(640, 360));
    EXPECT_EQ(g.a().hoveredCell, g.colony().cells[0]);
    g.driver->mouseUp(10, 10, kiln::kRightButton);
    g.driver->mouseMove(10, 10);
    g.driver->frame();
    EXPECT_EQ(g.a().mousePos, glm::vec2(10, 10));
    EXPECT_EQ(g.a().hoveredCell, nullptr);
}

struct BandCase {
    glm::ivec2 window;
    glm::ivec2 click; // in a band
};

// At 1920 by 1200 the bands are 60 pixels above and below, at 800 by 600
// 150 pixels; at 1366 by 768 the one spare pixel is split beside.
TEST(GameFlow, ClicksInTheLetterboxBandsHitOnlyWhatIsDrawnThere) {
    const BandCase cases[] = {
        {{1920, 1200}, {960, 30}}, {{1920, 1200}, {960, 1190}}, {{800, 600}, {400, 10}}, {{800, 600}, {20, 590}}};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y << " click " << c.click.x << ","
                                        << c.click.y);
        Game g;
        g.driver->resizeTo(c.window.x, c.window.y);
        g.driver->frame();
        const Snapshot before = snapshot(g);
        g.driver->mouseDown(c.click.x, c.click.y);
        g.driver->mouseUp(c.click.x, c.click.y);
        EXPECT_EQ(snapshot(g), before);

        // Nothing is clipped: a cell drawn in the band is picked there.
        const glm::vec2 world = g.a().windowToWorld(glm::vec2(c.click));
        g.colony().cells[0]->position = world;
        g.driver->mouseDown(c.click.x, c.click.y);
        EXPECT_EQ(g.a().state, GameState::Playing);
    }
}

TEST(GameFlow, AMinimisedWindowKeepsUpdatingAndPicksNothing) {
    Game g;
    g.driver->mouseMove(640, 360);
    g.driver->frame();
    ASSERT_NE(g.a().hoveredCell, nullptr);
    startRound(g);
    g.driver->resizeTo(0, 0);
    EXPECT_EQ(app::letterboxScale, 0.0f);
    const int draws = g.windowless().draws;
    g.driver->frames(30);
    EXPECT_EQ(g.windowless().draws, draws); // nothing drawn, the game goes on
    EXPECT_EQ(g.a().hoveredCell, nullptr);
    const Snapshot before = snapshot(g);
    g.driver->mouseDown(640, 360);
    g.driver->mouseUp(640, 360);
    g.driver->mouseMove(0, 0);
    g.driver->mouseDown(0, 0);
    g.driver->mouseUp(0, 0);
    EXPECT_EQ(snapshot(g), before);
    g.driver->frame();
    EXPECT_EQ(g.a().hoveredCell, nullptr);
    // Restored, the pointer hovers again.
    g.driver->resizeTo(1280, 720);
    EXPECT_EQ(app::letterboxScale, 1.0f);
    g.driver->frame();
    EXPECT_GT(g.windowless().draws, draws);
}

// The hovered cell is picked before the step; when the step takes it out
// of the colony (a chain slips it), the draw hook of that frame still reads it.
TEST(GameFlow, TheHoveredCellStaysReadableAfterItLeftTheColonyInTheSameFrame) {
    Game g;
    startRound(g);
    Colony& colony = g.colony();
    // A ready cell next to a fresh pair of daughters: their spread waves
    // reach it within a second and slip it.
    colony.clear();
    colony.addCell({-200, 0});
    colony.addCell({-200, -30});
    Cell* target = colony.cells[1];
    ASSERT_TRUE(colony.slip(colony.cells[0]));
    g.hover(target->position);
    bool seen = false;
    for (int i = 0; i < 120 && !seen; ++i) {
        g.hover(target->position); // follow it as it moves
        g.driver->frame();
        harness::WindowlessApp& w = g.windowless();
        if (w.sawHovered && !w.hoveredInColony) {
            seen = true;
            EXPECT_EQ(g.a().hoveredCell, target);
            EXPECT_EQ(w.hoveredAt, target->position);
        }
    }
    EXPECT_TRUE(seen) << "the chain never took the hovered cell";
    // And the next frame hovers something else.
    g.driver->frame();
    EXPECT_NE(g.a().hoveredCell, target);
}

TEST(GameFlow, TheMusicFollowsTheCellCount) {
    Game g;
    SoundSystem& sound = SoundSystem::instance();
    ASSERT_NE(sound.densityParam, nullptr);
    float v = -1;
    g.driver->frame();
    EXPECT_EQ(sound.densityParam->getValue(&v), chime::OK);
    EXPECT_FLOAT_EQ(v, 0.1f);
    startRound(g);
    g.driver->frame();
    EXPECT_EQ(sound.densityParam->getValue(&v), chime::OK);
    EXPECT_FLOAT_EQ(v, static_cast<float>(g.colony().cells.size() / 10.0));
    EXPECT_GT(sound.playTime, 0.0f);
    g.colony().clear();
    g.driver->frame(); // the round ends; the reset colony has one cell
    EXPECT_EQ(sound.densityParam->getValue(&v), chime::OK);
    EXPECT_FLOAT_EQ(v, 0.1f);
}

} // namespace
