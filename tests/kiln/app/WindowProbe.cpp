// kiln-window-probe: a kit application that reports its hooks, for the
// real-window tests and the start-up benchmark.
//
// Prints one line per hook or event on standard output (flushed at once):
//   settings | opening | setup W H | resize W H | frame (after the first
//   presented draw)
//   down INITIATOR HELD X Y MODS | up ... | move X Y | drag X Y HELD
//   wheel X Y INCREMENT | key CODE MODS [repeat] | keyup CODE MODS
//   drop COUNT | shutdown after N updates
// Escape quits; Alt+Enter (not its repeats) switches full screen; F asks for
// full screen and W for a window, whatever the current state. Every frame
// clears the window to a dark teal. The border is fixed unless
// KILN_PROBE_RESIZABLE=1.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <epoxy/gl.h>

#include "platform/kiln/app/App.h"

namespace {

class ProbeApp : public kiln::App {
public:
    void prepareSettings(kiln::Settings* s) override {
        say("settings");
        s->setWindowSize(1280, 720);
        s->setFrameRate(60.0f);
        s->setTitle("Kiln Window Probe");
        // KILN_PROBE_RESIZABLE=1: a resizable border, so the window manager
        // lets the maximise test maximise it.
        const char* resizable = std::getenv("KILN_PROBE_RESIZABLE");
        s->setResizable(resizable && resizable[0] == '1');
    }
    void windowOpening() override { say("opening"); }
    void setup() override { say("setup %d %d", getWindowWidth(), getWindowHeight()); }
    void resize(kiln::ResizeEvent e) override { say("resize %d %d", e.getWidth(), e.getHeight()); }
    void update() override {
        ++updates_;
        if (drawn_ == 1) {
            say("frame");
            ++drawn_;
        }
    }
    void draw() override {
        glViewport(0, 0, getWindowWidth(), getWindowHeight());
        glClearColor(0.05f, 0.3f, 0.35f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (drawn_ == 0) drawn_ = 1;
    }
    void shutdown() override { say("shutdown after %ld updates", updates_); }
    void mouseDown(kiln::MouseEvent e) override { sayButton("down", e); }
    void mouseUp(kiln::MouseEvent e) override { sayButton("up", e); }
    void mouseMove(kiln::MouseEvent e) override { say("move %d %d", e.getX(), e.getY()); }
    void mouseDrag(kiln::MouseEvent e) override { say("drag %d %d %u", e.getX(), e.getY(), e.getHeld()); }
    void mouseWheel(kiln::MouseEvent e) override {
        say("wheel %d %d %g", e.getX(), e.getY(), double(e.getWheelIncrement()));
    }
    void keyDown(kiln::KeyEvent e) override {
        say("key %d %u%s", e.getCode(), e.getModifiers(), e.isRepeat() ? " repeat" : "");
        if (e.getCode() == kiln::kKeyEscape)
            quit();
        else if (e.getCode() == kiln::kKeyReturn && e.isAltDown() && !e.isRepeat())
            setFullScreen(!isFullScreen());
        else if (e.getCode() == 'f')
            setFullScreen(true);
        else if (e.getCode() == 'w')
            setFullScreen(false);
    }
    void keyUp(kiln::KeyEvent e) override { say("keyup %d %u", e.getCode(), e.getModifiers()); }
    void fileDrop(kiln::FileDropEvent e) override { say("drop %zu", e.getFiles().size()); }

private:
    int drawn_ = 0;
    long updates_ = 0;

    template <typename... Args>
    static void say(const char* format, Args... args) {
        std::printf(format, args...);
        std::printf("\n");
        std::fflush(stdout);
    }
    static void say(const char* text) { say("%s", text); }
    static void sayButton(const char* what, const kiln::MouseEvent& e) {
        say("%s %u %u %d %d %u", what, e.getInitiator(), e.getHeld(), e.getX(), e.getY(), e.getModifiers());
    }
};

} // namespace

int main() { return kiln::launch(new ProbeApp, std::make_unique<kiln::RendererGl>(), "kiln-window-probe"); }
