// The headless driver: the hook order of the real loop, draw skipped while
// minimised, full screen and resizes, drag routing, quit, ownership, and what
// an App draws with OpenGL read back from the offscreen framebuffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/kiln/app/HeadlessDriver.h"
#include "platform/kiln/png/PngWrite.h"

#include <stb_image.h>

namespace {

using kiln::HeadlessDriver;

// Logs every hook, and what the window services say at resize time.
class RecordingApp : public kiln::App {
public:
    // One line per hook call, in call order. Tests compare it whole, so an extra or missing hook
    // fails as surely as a wrong one.
    std::vector<std::string> log;
    // Points at a flag owned by the test, which must outlive the App because the destructor writes
    // through it.
    bool* destroyed = nullptr;
    // The count starts at 0, so -1 matches no update.
    int quitInUpdate = -1; // quit in this update (counted from 0)
    bool toggleOnAltEnter = true;
    glm::vec4 clearColour{0, 0, 0, 1};
    // Set this only with a driver that has OpenGL on, since draw then makes GL calls.
    bool useGl = false;

    ~RecordingApp() override {
        if (destroyed) *destroyed = true;
    }
    // The 1280 by 720 size set here is what the expected logs and pixel counts below are built on.
    void prepareSettings(kiln::Settings* s) override {
        log.push_back("settings");
        s->setWindowSize(1280, 720);
        s->setFrameRate(60.0f);
        s->setTitle("Recording");
        s->setResizable(false);
    }
    void setup() override { log.push_back("setup " + sizeText()); }
    // Logs the event's size and then the window's own, so a test sees that the window services
    // already give the new size when the hook runs.
    void resize(kiln::ResizeEvent e) override {
        log.push_back("resize " + std::to_string(e.getWidth()) + "x" + std::to_string(e.getHeight()) + " " +
                      sizeText() + (isFullScreen() ? " full" : ""));
    }
    void update() override {
        // Compares before counting up, so quitInUpdate = 1 quits in the second update. The hook
        // still runs to its end and logs itself.
        if (updates++ == quitInUpdate) quit();
        log.push_back("update");
    }
    void draw() override {
        log.push_back("draw");
        if (useGl) {
            glClearColor(clearColour.r, clearColour.g, clearColour.b, clearColour.a);
            glClear(GL_COLOR_BUFFER_BIT);
            // A red block in the top-left 10 by 10 window pixels.
            glEnable(GL_SCISSOR_TEST);
            // OpenGL counts rows from the bottom. At a height of 720 the block starts at y = 710
            // and covers rows 710 to 719, which are window rows 0 to 9 from the top.
            glScissor(0, getWindowHeight() - 10, 10, 10);
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // Left on, the scissor would limit the next frame's first clear to the small block.
            glDisable(GL_SCISSOR_TEST);
        }
    }
    void shutdown() override { log.push_back("shutdown"); }
    void mouseDown(kiln::MouseEvent e) override { log.push_back("down " + mouseText(e)); }
    void mouseUp(kiln::MouseEvent e) override { log.push_back("up " + mouseText(e)); }
    void mouseMove(kiln::MouseEvent e) override { log.push_back("move " + mouseText(e)); }
    void mouseDrag(kiln::MouseEvent e) override { log.push_back("drag " + mouseText(e)); }
    void mouseWheel(kiln::MouseEvent e) override {
        log.push_back("wheel " + mouseText(e) + " " + std::to_string(int(e.getWheelIncrement())));
    }
    void keyDown(kiln::KeyEvent e) override {
        // Logged before the key acts, so a resize caused by Alt+Enter comes after its key line.
        log.push_back("key " + std::to_string(e.getCode()) + " " + std::to_string(e.getModifiers()) +
                      (e.isRepeat() ? " repeat" : ""));
        if (e.getCode() == kiln::kKeyEscape) quit();
        // Key repeats are left out, or holding Alt+Enter would flip the mode again and again.
        if (toggleOnAltEnter && e.getCode() == kiln::kKeyReturn && e.isAltDown() && !e.isRepeat())
            setFullScreen(!isFullScreen());
    }
    void keyUp(kiln::KeyEvent e) override { log.push_back("keyup " + std::to_string(e.getCode())); }
    void fileDrop(kiln::FileDropEvent e) override { log.push_back("drop " + std::to_string(e.getFiles().size())); }

    // Hands over the log and starts a new one, so each check sees just what happened since the
    // last. The clear is needed because a moved-from vector has no guaranteed content.
    std::vector<std::string> take() {
        auto out = std::move(log);
        log.clear();
        return out;
    }

private:
    int updates = 0;
    std::string sizeText() const {
        std::string s = std::to_string(getWindowWidth());
        s += 'x';
        s += std::to_string(getWindowHeight());
        return '(' + s + ')';
    }
    // The fields are initiator, held buttons, position and modifiers, then "touch" if marked:
    // "down 2 3 30,40 8" is button 2 pressed with 1 and 2 held, at 30,40, with modifier 8.
    static std::string mouseText(const kiln::MouseEvent& e) {
        return std::to_string(e.getInitiator()) + " " + std::to_string(e.getHeld()) + " " + std::to_string(e.getX()) +
               "," + std::to_string(e.getY()) + " " + std::to_string(e.getModifiers()) + (e.isTouch() ? " touch" : "");
    }
};

using Log = std::vector<std::string>;

// Both variants must drive the hooks alike.
class HeadlessHooks : public testing::TestWithParam<bool> {};

TEST_P(HeadlessHooks, HookOrderAndDrawSkippedWhileMinimised) {
    RecordingApp app;
    HeadlessDriver driver(&app, {.gl = GetParam()});
    EXPECT_EQ(app.getWindowWidth(), 0) << "no window before start";
    driver.start();
    // Settings before setup; setup already sees the window; the first resize
    // right after setup, before any frame.
    EXPECT_EQ(app.take(), (Log{"settings", "setup (1280x720)", "resize 1280x720 (1280x720)"}));
    EXPECT_FLOAT_EQ(app.getFrameRate(), 60.0f);

    driver.frames(2);
    EXPECT_EQ(app.take(), (Log{"update", "draw", "update", "draw"}));

    driver.resizeTo(0, 0); // minimised: updates go on, nothing is drawn
    driver.frames(2);
    EXPECT_EQ(app.take(), (Log{"resize 0x0 (0x0)", "update", "update"}));
    driver.resizeTo(0, 0);
    EXPECT_TRUE(app.take().empty()) << "the same size sends no resize";

    driver.resizeTo(1280, 720); // restored
    driver.frame();
    EXPECT_EQ(app.take(), (Log{"resize 1280x720 (1280x720)", "update", "draw"}));
    // Counts the frames without a draw as well: 2 at full size, 2 minimised and 1 after restoring.
    EXPECT_EQ(driver.framesRun(), 5);
}

TEST_P(HeadlessHooks, FullScreenSwitchesWithOneResizeAndTheCurrentValueDoesNothing) {
    RecordingApp app;
    // The display differs from the window's 1280 by 720, so the logged size tells the two modes
    // apart.
    HeadlessDriver driver(&app, {.gl = GetParam(), .displaySize = {1920, 1080}});
    driver.start();
    app.take();

    app.setFullScreen(false); // already in a window
    EXPECT_TRUE(app.take().empty());
    EXPECT_FALSE(app.isFullScreen());

    app.setFullScreen(true);
    // No frame has run since the call, so the resize has to arrive from within setFullScreen
    // itself.
    EXPECT_EQ(app.take(), (Log{"resize 1920x1080 (1920x1080) full"}));
    EXPECT_TRUE(app.isFullScreen());
    app.setFullScreen(true);
    EXPECT_TRUE(app.take().empty());

    app.setFullScreen(false);
    // Leaving full screen brings back the window's earlier size, not the display's.
    EXPECT_EQ(app.take(), (Log{"resize 1280x720 (1280x720)"}));
    EXPECT_EQ(app.getWindowSize(), glm::ivec2(1280, 720));
}

TEST_P(HeadlessHooks, AltEnterTogglesOncePerPressNotPerRepeat) {
    RecordingApp app;
    HeadlessDriver driver(&app, {.gl = GetParam(), .displaySize = {2560, 1440}});
    driver.start();
    app.take();
    driver.keyDown(kiln::kKeyReturn, kiln::kAltDown);
    driver.keyDown(kiln::kKeyReturn, kiln::kAltDown, true);
    driver.keyDown(kiln::kKeyReturn, kiln::kAltDown, true);
    driver.keyUp(kiln::kKeyReturn, kiln::kAltDown);
    // 13 is Return and 16 is Alt. One resize follows the first key line and none follows the
    // repeats.
    EXPECT_EQ(app.take(), (Log{"key 13 16", "resize 2560x1440 (2560x1440) full", "key 13 16 repeat", "key 13 16 repeat",
                               "keyup 13"}));
    // A press is a down and an up. This second one leaves full screen, so releasing the keys made
    // a new toggle possible.
    driver.keyPress(kiln::kKeyReturn, kiln::kAltDown);
    EXPECT_EQ(app.take(), (Log{"key 13 16", "resize 1280x720 (1280x720)", "keyup 13"}));
}

TEST_P(HeadlessHooks, MotionWithAButtonHeldGoesToDrag) {
    RecordingApp app;
    HeadlessDriver driver(&app, {.gl = GetParam()});
    driver.start();
    app.take();
    driver.mouseMove(10, 20);
    driver.mouseDown(10, 20, kiln::kLeftButton);
    driver.mouseMove(30, 40);
    driver.mouseDown(30, 40, kiln::kRightButton, kiln::kShiftDown);
    driver.mouseUp(30, 40, kiln::kLeftButton);
    driver.mouseMove(31, 41);
    driver.mouseUp(31, 41, kiln::kRightButton);
    driver.mouseMove(32, 42);
    driver.mouseWheel(32, 42, 2.0f);
    // The left button counts as 1 and the right as 2 in the held mask, which already includes the
    // change being reported: 1, then 3 with both, 2 once the left is up, and 0 at the end. Motion
    // has initiator 0, and is a drag while the mask is not 0.
    EXPECT_EQ(app.take(),
              (Log{"move 0 0 10,20 0", "down 1 1 10,20 0", "drag 0 1 30,40 0", "down 2 3 30,40 8", "up 1 2 30,40 0",
                   "drag 0 2 31,41 0", "up 2 0 31,41 0", "move 0 0 32,42 0", "wheel 0 0 32,42 0 2"}));
}

TEST_P(HeadlessHooks, ATapIsAMoveThenTheLeftButtonDownAndUpAllMarkedAsATouch) {
    RecordingApp app;
    HeadlessDriver driver(&app, {.gl = GetParam()});
    driver.start();
    app.take();
    driver.mouseMove(1, 2);
    driver.tap(40, 50);
    // Plain mouse events after the tap must not carry its touch mark.
    driver.mouseDown(7, 8, kiln::kLeftButton);
    driver.mouseUp(7, 8, kiln::kLeftButton);
    EXPECT_EQ(app.take(), (Log{"move 0 0 1,2 0", "move 0 0 40,50 0 touch", "down 1 1 40,50 0 touch",
                               "up 1 0 40,50 0 touch", "down 1 1 7,8 0", "up 1 0 7,8 0"}));
    EXPECT_EQ(driver.heldButtons(), 0u);
}

TEST_P(HeadlessHooks, TheContentScaleIsTheOptionsOne) {
    for (const float scale : {1.0f, 2.0f, 2.625f}) {
        RecordingApp app;
        HeadlessDriver driver(&app, {.gl = GetParam(), .contentScale = scale});
        driver.start();
        EXPECT_EQ(app.getWindowContentScale(), scale);
    }
    // An App with no driver has no window to ask and reports a scale of 1.
    RecordingApp detached;
    EXPECT_EQ(detached.getWindowContentScale(), 1.0f);
}

TEST_P(HeadlessHooks, QuitEndsTheLoopAfterTheCurrentHook) {
    {
        RecordingApp app;
        app.quitInUpdate = 1;
        HeadlessDriver driver(&app, {.gl = GetParam()});
        driver.start();
        app.take();
        // Asks for more frames than can run: the quit in the second has to stop the rest.
        driver.frames(5);
        // The second update quits: its draw and every later hook are skipped.
        EXPECT_EQ(app.take(), (Log{"update", "draw", "update"}));
        EXPECT_TRUE(driver.quitRequested());
        driver.mouseDown(1, 1);
        EXPECT_TRUE(app.take().empty());
    }
    {
        RecordingApp app;
        HeadlessDriver driver(&app, {.gl = GetParam()});
        driver.start();
        app.take();
        // The App quits from within this hook, so the 'a' and the frame after it must reach no
        // hook at all.
        driver.keyDown(kiln::kKeyEscape);
        driver.keyDown('a');
        driver.frame();
        EXPECT_EQ(app.take(), (Log{"key 27 0"}));
        EXPECT_TRUE(driver.quitRequested());
    }
}

TEST_P(HeadlessHooks, ShutdownOnceAndAppsMayEndBeforeOrAfterTheDriver) {
    bool destroyed = false;
    {
        auto owned = std::make_unique<RecordingApp>();
        // Ownership moves into the driver below, so this raw pointer is the way to the App's log.
        // It is valid until the driver is destroyed at the end of the block.
        RecordingApp* app = owned.get();
        app->destroyed = &destroyed;
        HeadlessDriver driver(std::move(owned), {.gl = GetParam()});
        driver.start();
        driver.finish();
        // The second call must do nothing; the count below expects a single shutdown.
        driver.finish();
        EXPECT_EQ(app->log.back(), "shutdown");
        EXPECT_EQ(std::count(app->log.begin(), app->log.end(), "shutdown"), 1);
        // Finishing shuts the App down but doesn't destroy it. That is left to the driver's
        // destructor.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed) << "an owning driver destroys its App";

    // An App destroyed before its driver detaches itself: the driver's
    // destructor must not call into it.
    auto app = std::make_unique<RecordingApp>();
    HeadlessDriver driver(app.get(), {.gl = GetParam()});
    driver.start();
    app.reset();
    driver.frame();
    driver.mouseDown(3, 3);
    // With its App gone the driver ignores frames and input, and doesn't count the frame either.
    EXPECT_EQ(driver.framesRun(), 0);
}

TEST_P(HeadlessHooks, AnErrorInSetupLeavesStartAndSkipsEverythingAfter) {
    struct FailingApp : RecordingApp {
        void setup() override {
            // Logs the setup line before throwing, which shows that setup was entered.
            RecordingApp::setup();
            throw std::runtime_error("Failed to load resource: #133 type: TTF");
        }
    } app;
    {
        HeadlessDriver driver(&app, {.gl = GetParam()});
        EXPECT_THROW(driver.start(), std::runtime_error);
        // Neither this call nor the destructor at the end of the block may run the shutdown hook,
        // as setup never completed.
        driver.finish();
    }
    EXPECT_EQ(app.take(), (Log{"settings", "setup (1280x720)"})) << "no resize, no shut-down after a failed setup";
}

// Bool() runs each test above with GetParam() false and true. The suffix in the test's name tells
// which variant failed.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutGl, HeadlessHooks, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "gl" : "nogl"; });

TEST(HeadlessGl, ReadsBackWhatTheAppDrewTopDown) {
    RecordingApp app;
    app.useGl = true;
    app.clearColour = {0.0f, 0.0f, 1.0f, 1.0f};
    HeadlessDriver driver(&app, {.gl = true});
    driver.start();
    driver.frame();
    const auto rgba = driver.readPixels();
    ASSERT_EQ(rgba.size(), std::size_t(1280) * 720 * 4);
    // Rows are packed without padding, 4 bytes a pixel. For (10, 9) the offset is (9 * 1280 + 10)
    // * 4 = 46120.
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &rgba[(std::size_t(y) * 1280 + x) * 4];
        return glm::u8vec4(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(at(0, 0), glm::u8vec4(255, 0, 0, 255)) << "row 0 is the top of the window";
    // The last pixel of the red block; the next check, one column to the right, must already be
    // background. Together they pin the block's edge and the row order.
    EXPECT_EQ(at(9, 9), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(at(10, 9), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(at(0, 719), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(driver.pixel(5, 5), at(5, 5));
    EXPECT_EQ(driver.pixel(1279, 719), at(1279, 719));

    // The framebuffer follows the client size.
    driver.resizeTo(640, 360);
    app.clearColour = {0.0f, 1.0f, 0.0f, 1.0f};
    // A new frame is drawn before reading, so the pixels checked are ones made at the new size and
    // in the new colour.
    driver.frame();
    const auto small = driver.readPixels();
    ASSERT_EQ(small.size(), std::size_t(640) * 360 * 4);
    EXPECT_EQ(driver.pixel(639, 359), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(driver.pixel(0, 0), glm::u8vec4(255, 0, 0, 255));

    // A minimised window has no pixels, so the read gives an empty vector.
    driver.resizeTo(0, 0);
    EXPECT_TRUE(driver.readPixels().empty());
}

// What it reads, saved by the kit's PNG writer, is the picture top down.
TEST(HeadlessGl, WhatItReadsSavesAsThePicture) {
    RecordingApp app;
    app.useGl = true;
    // How 0.5 rounds to a byte doesn't matter, because the file is compared with the pixels read
    // back and not with a fixed value.
    app.clearColour = {0.0f, 0.5f, 0.0f, 1.0f};
    HeadlessDriver driver(&app, {.gl = true});
    driver.start();
    driver.resizeTo(64, 32);
    driver.frame();
    const std::string path = testing::TempDir() + "/kiln_headless_capture.png";
    ASSERT_TRUE(kiln::writePng(path, 64, 32, driver.readPixels()));
    int w = 0, h = 0, n = 0;
    // The last argument makes stb_image return 4 channels whatever the file holds, which is why
    // the copy below uses 4 and not n.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    // Copied before the image is freed, so the checks below don't touch stb_image's memory.
    const std::vector<std::uint8_t> file(data, data + std::size_t(w) * h * 4);
    stbi_image_free(data);
    std::remove(path.c_str());
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // No frame has run since the file was written, so this second read has to give the same
    // picture.
    EXPECT_EQ(file, driver.readPixels());
    // The background has no red and the block covers the top 10 of 32 rows, so a picture saved
    // upside down would have 0 here.
    EXPECT_EQ(file[0], 255) << "the red corner is the file's first pixel";
}

TEST(HeadlessGl, WithoutGlThereIsNothingToRead) {
    RecordingApp app;
    HeadlessDriver driver(&app, {.gl = false});
    driver.start();
    driver.frame();
    EXPECT_TRUE(driver.readPixels().empty());
    // Alpha is 0 too, so this result differs from an opaque black pixel.
    EXPECT_EQ(driver.pixel(0, 0), glm::u8vec4(0, 0, 0, 0));
}

} // namespace
