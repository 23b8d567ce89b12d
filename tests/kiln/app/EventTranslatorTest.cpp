// The SDL to kit event mapping: buttons, drag routing, keys, modifiers,
// wheel, drops and window events, on hand-made SDL events.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kiln/app/EventTranslator.h"

namespace {

using kiln::EventTranslator;
using Kind = kiln::TranslatedEvent::Kind;

// Feeds hand-made SDL events to a translator and checks the kit event that comes back, without
// opening a window. The small builders zero an event and fill in the fields a test needs; the
// rest, such as device, scancode and timestamp, is set by the tests that depend on it. A
// translator remembers held buttons, files of an unfinished drop, doubtful buttons and held-back
// keys, so the order of calls matters and independent cases get a new one. The later tests replay
// scripts that mix events with resyncs and polls, as a press may come from a poll or together with
// its release.
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// `state` is the mask of buttons SDL believes held at that moment. It need not agree with the
// button events sent before, and the scripts on lost releases depend on that.
SDL_Event motion(int x, int y, Uint32 state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
}

// Scancode and timestamp stay 0; the tests on focus, which tell keys and times apart, set them
// afterwards.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The two numbers are the new width and height for the size events; for the others here they have
// no use.
SDL_Event windowEvent(Uint8 which, int d1 = 0, int d2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
}

TEST(EventTranslator, ButtonsMapToKitBitsAtTheirWindowPosition) {
    struct Case {
        Uint8 sdl;
        unsigned bit;
    } cases[] = {
        {SDL_BUTTON_LEFT, kiln::kLeftButton},
        {SDL_BUTTON_RIGHT, kiln::kRightButton},
        {SDL_BUTTON_MIDDLE, kiln::kMiddleButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.sdl));
        // A new translator for each button, so no earlier press can add to the held bits.
        EventTranslator t;
        auto down = t.translate(button(SDL_MOUSEBUTTONDOWN, c.sdl, 17, 703), 0);
        EXPECT_EQ(down.kind, Kind::MouseDown);
        EXPECT_EQ(down.mouse.getInitiator(), c.bit);
        // The pressed button already counts as held in its own press.
        EXPECT_EQ(down.mouse.getHeld(), c.bit);
        EXPECT_EQ(down.mouse.getX(), 17);
        EXPECT_EQ(down.mouse.getY(), 703);
        EXPECT_EQ(down.mouse.isLeft(), c.bit == kiln::kLeftButton);
        auto up = t.translate(button(SDL_MOUSEBUTTONUP, c.sdl, 18, 700), 0);
        EXPECT_EQ(up.kind, Kind::MouseUp);
        EXPECT_EQ(up.mouse.getInitiator(), c.bit);
        // A release still names its button as the initiator but no longer counts it as held.
        EXPECT_EQ(up.mouse.getHeld(), 0u);
        EXPECT_EQ(up.mouse.getPos(), glm::ivec2(18, 700));
    }
}

TEST(EventTranslator, EventsSdlMadeFromAFingerAreMarkedAsATouch) {
    struct Case {
        Uint32 which;
        bool touch;
    } cases[] = {{0, false}, {1, false}, {SDL_TOUCH_MOUSEID, true}};
    // Device 1 is in the table to show that being other than 0 is not enough: the touch mark needs
    // SDL's own touch id.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        EventTranslator t;
        SDL_Event move = motion(5, 6, 0);
        // The builders leave the device at 0, so it is set on each of the three events; the mark
        // has to come from the event at hand.
        move.motion.which = c.which;
        SDL_Event down = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
        down.button.which = c.which;
        SDL_Event up = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6);
        up.button.which = c.which;
        const auto m = t.translate(move, 0);
        const auto d = t.translate(down, 0);
        const auto u = t.translate(up, 0);
        EXPECT_EQ((std::vector<Kind>{m.kind, d.kind, u.kind}),
                  (std::vector<Kind>{Kind::MouseMove, Kind::MouseDown, Kind::MouseUp}));
        EXPECT_EQ((std::vector<bool>{m.mouse.isTouch(), d.mouse.isTouch(), u.mouse.isTouch()}),
                  (std::vector<bool>(3, c.touch)));
        // A finger's press is a left press too, so code that knows nothing of touch still reacts
        // to it.
        EXPECT_TRUE(d.mouse.isLeft());
    }
}

TEST(EventTranslator, ExtraButtonsAreIgnoredAndLeaveNothingHeld) {
    EventTranslator t;
    EXPECT_EQ(t.translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), 0).kind, Kind::Ignored);
    EXPECT_EQ(t.translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 1, 1), 0).kind, Kind::Ignored);
    // A bit left here would stay held, as the kit has no name for the button whose release should
    // clear it.
    EXPECT_EQ(t.heldButtons(), 0u);
}

TEST(EventTranslator, MotionWithAButtonHeldIsADragNeverAMove) {
    struct Case {
        Uint32 state;
        Kind kind;
        unsigned held;
    } cases[] = {
        {0, Kind::MouseMove, 0},
        {SDL_BUTTON_LMASK, Kind::MouseDrag, kiln::kLeftButton},
        {SDL_BUTTON_RMASK, Kind::MouseDrag, kiln::kRightButton},
        {SDL_BUTTON_MMASK, Kind::MouseDrag, kiln::kMiddleButton},
        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, Kind::MouseDrag, kiln::kLeftButton | kiln::kRightButton},
        {SDL_BUTTON_X1MASK, Kind::MouseMove, 0}, // buttons the kit has no bit for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EventTranslator t;
        // No press came before, so the held bits can only come from the motion's own mask.
        auto m = t.translate(motion(300, 200, c.state), 0);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.mouse.getHeld(), c.held);
        // A motion has no initiator, even during a drag; the held bits tell which button drags.
        EXPECT_EQ(m.mouse.getInitiator(), 0u);
        EXPECT_EQ(m.mouse.getPos(), glm::ivec2(300, 200));
    }
}

TEST(EventTranslator, AClickAndDragSequenceRoutesEachStep) {
    // One translator runs through the whole sequence, so each step depends on the state the
    // earlier ones left.
    EventTranslator t;
    EXPECT_EQ(t.translate(motion(10, 10, 0), 0).kind, Kind::MouseMove);
    EXPECT_EQ(t.translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10), 0).kind, Kind::MouseDown);
    EXPECT_EQ(t.heldButtons(), kiln::kLeftButton);
    EXPECT_EQ(t.translate(motion(40, 12, SDL_BUTTON_LMASK), 0).kind, Kind::MouseDrag);
    // A second button while the first is held: both held.
    auto right = t.translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 12), 0);
    EXPECT_EQ(right.mouse.getHeld(), kiln::kLeftButton | kiln::kRightButton);
    auto leftUp = t.translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 12), 0);
    // Letting go of the first button takes away its bit alone, so the next motion is still a drag,
    // now with the right button.
    EXPECT_EQ(leftUp.mouse.getHeld(), kiln::kRightButton);
    EXPECT_EQ(t.translate(motion(41, 12, SDL_BUTTON_RMASK), 0).kind, Kind::MouseDrag);
    t.translate(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 41, 12), 0);
    // With both buttons released, motion must go back to being a plain move.
    EXPECT_EQ(t.translate(motion(42, 12, 0), 0).kind, Kind::MouseMove);
}

TEST(EventTranslator, ModifierBits) {
    struct Case {
        Uint16 sdl;
        unsigned kit;
    } cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, kiln::kShiftDown},
        {KMOD_RSHIFT, kiln::kShiftDown},
        {KMOD_LALT, kiln::kAltDown},
        {KMOD_RALT, kiln::kAltDown},
        {KMOD_LCTRL, kiln::kCtrlDown},
        {KMOD_RCTRL, kiln::kCtrlDown},
        {KMOD_LGUI, kiln::kMetaDown},
        {KMOD_RGUI, kiln::kMetaDown},
        {KMOD_LSHIFT | KMOD_LCTRL | KMOD_RALT, kiln::kShiftDown | kiln::kCtrlDown | kiln::kAltDown},
        {KMOD_NUM | KMOD_CAPS | KMOD_MODE, 0}, // lock states are no modifiers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        // Left and right keys share one bit, and bits add up: left Shift, left Ctrl and right Alt
        // give 0x08 | 0x20 | 0x10 = 0x38.
        EXPECT_EQ(kiln::translateModifiers(c.sdl), c.kit);
    }
    // The table above would hold for any distinct values; these lines fix the numbers themselves,
    // so renumbering the bits fails here.
    EXPECT_EQ(unsigned(kiln::kShiftDown), 0x08u);
    EXPECT_EQ(unsigned(kiln::kAltDown), 0x10u);
    EXPECT_EQ(unsigned(kiln::kCtrlDown), 0x20u);
    EXPECT_EQ(unsigned(kiln::kMetaDown), 0x40u);
}

TEST(EventTranslator, KeysCarryTheirCodeModifiersAndRepeat) {
    struct Case {
        Uint32 type;
        SDL_Keycode sym;
        Uint16 mod;
        Uint8 repeat;
        Kind kind;
        // The expected code is SDL's keycode: 13 for Return, 27 for Escape. Keypad Enter has a
        // code of its own in SDL and is turned into 13, while F4 passes unchanged.
        int code;
        unsigned mods;
        bool isRepeat;
    } cases[] = {
        {SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 0, Kind::KeyDown, 13, 0, false},
        {SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 0, Kind::KeyDown, 27, 0, false},
        // Alt+Enter is still a key-down of Enter, with the Alt bit.
        {SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 0, Kind::KeyDown, 13, kiln::kAltDown, false},
        {SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT, 1, Kind::KeyDown, 13, kiln::kAltDown, true},
        {SDL_KEYUP, SDLK_RETURN, KMOD_LALT, 0, Kind::KeyUp, 13, kiln::kAltDown, false},
        // Keypad Enter is Enter, with Alt too, held or not.
        {SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_NONE, 0, Kind::KeyDown, 13, 0, false},
        {SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_LALT, 0, Kind::KeyDown, 13, kiln::kAltDown, false},
        {SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, 1, Kind::KeyDown, 13, kiln::kAltDown, true},
        {SDL_KEYUP, SDLK_KP_ENTER, KMOD_NONE, 0, Kind::KeyUp, 13, 0, false},
        {SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT, 0, Kind::KeyDown, 'a', kiln::kShiftDown, false},
        {SDL_KEYDOWN, SDLK_F4, KMOD_LALT, 0, Kind::KeyDown, SDLK_F4, kiln::kAltDown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sym);
        // This translator has seen no focus gain, so it delivers key presses at once and holds
        // none back.
        EventTranslator t;
        // The current modifiers are for mouse events; keys use their own.
        auto k = t.translate(key(c.type, c.sym, c.mod, c.repeat), KMOD_LCTRL);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.key.getCode(), c.code);
        // No case expects the Ctrl bit, so the left Ctrl passed as the current modifier would show
        // here if it leaked into a key event.
        EXPECT_EQ(k.key.getModifiers(), c.mods);
        EXPECT_EQ(k.key.isRepeat(), c.isRepeat);
    }
}

TEST(EventTranslator, MouseEventsTakeTheCurrentModifiers) {
    EventTranslator t;
    auto down = t.translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), KMOD_LSHIFT | KMOD_RCTRL);
    // 0x08 for Shift and 0x20 for Ctrl, so 0x28.
    EXPECT_EQ(down.mouse.getModifiers(), unsigned(kiln::kShiftDown | kiln::kCtrlDown));
    // The modifiers are those of this call. The Shift and Ctrl given with the press are not
    // carried over to the drag.
    auto move = t.translate(motion(5, 7, SDL_BUTTON_LMASK), KMOD_LALT);
    EXPECT_TRUE(move.mouse.isAltDown());
}

TEST(EventTranslator, WheelIncrementIsPositiveAwayFromTheUser) {
    struct Case {
        float preciseY;
        Uint32 direction;
        float expected;
    } cases[] = {
        {1.0f, SDL_MOUSEWHEEL_NORMAL, 1.0f},
        {-2.5f, SDL_MOUSEWHEEL_NORMAL, -2.5f},
        {1.0f, SDL_MOUSEWHEEL_FLIPPED, -1.0f},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // The whole-number field loses the fraction: -2.5 becomes -2. The expected -2.5 can
        // therefore only come from the precise field.
        e.wheel.y = int(c.preciseY);
        e.wheel.preciseY = c.preciseY;
        // A flipped wheel reports the opposite sign, so the translator has to turn it back: 1
        // becomes -1.
        e.wheel.direction = c.direction;
        e.wheel.mouseX = 99;
        e.wheel.mouseY = 77;
        EventTranslator t;
        auto w = t.translate(e, 0);
        EXPECT_EQ(w.kind, Kind::MouseWheel);
        EXPECT_FLOAT_EQ(w.mouse.getWheelIncrement(), c.expected);
        // The position is the one in the wheel event itself; no motion has been sent that could
        // have supplied it.
        EXPECT_EQ(w.mouse.getPos(), glm::ivec2(99, 77));
    }
}

TEST(EventTranslator, TheFilesOfOneDropArriveTogether) {
    // SDL's field wants a writable char pointer. These are arrays on the stack, so the translator
    // must copy the names and may not free them.
    char a[] = "/tmp/one.png", b[] = "/tmp/two words.png";
    SDL_Event begin{}, fa{}, fb{}, done{};
    begin.type = SDL_DROPBEGIN;
    fa.type = fb.type = SDL_DROPFILE;
    fa.drop.file = a;
    fb.drop.file = b;
    done.type = SDL_DROPCOMPLETE;

    EventTranslator t;
    // Begin and the two files give nothing yet; the names are collected until the drop is
    // complete.
    EXPECT_EQ(t.translate(begin, 0).kind, Kind::Ignored);
    EXPECT_EQ(t.translate(fa, 0).kind, Kind::Ignored);
    EXPECT_EQ(t.translate(fb, 0).kind, Kind::Ignored);
    auto drop = t.translate(done, 0);
    ASSERT_EQ(drop.kind, Kind::FileDrop);
    // The names come in the order they were dropped, and the one with a space stays whole.
    EXPECT_EQ(drop.files, (std::vector<std::string>{a, b}));

    // An empty drop sends nothing; a lone file (no begin) is a drop at once.
    EXPECT_EQ(t.translate(begin, 0).kind, Kind::Ignored);
    // If the first drop's names had not been cleared when it was delivered, they would come out
    // again here.
    EXPECT_EQ(t.translate(done, 0).kind, Kind::Ignored);
    // The finished drop also ended the collecting, so a file without a begin is delivered without
    // waiting for an end.
    auto lone = t.translate(fa, 0);
    ASSERT_EQ(lone.kind, Kind::FileDrop);
    EXPECT_EQ(lone.files, std::vector<std::string>{a});
}

TEST(EventTranslator, WindowEvents) {
    struct Case {
        Uint8 which;
        Kind kind;
    } cases[] = {
        {SDL_WINDOWEVENT_CLOSE, Kind::Quit},
        {SDL_WINDOWEVENT_SIZE_CHANGED, Kind::WindowChanged},
        {SDL_WINDOWEVENT_RESIZED, Kind::WindowChanged},
        {SDL_WINDOWEVENT_MINIMIZED, Kind::WindowChanged},
        {SDL_WINDOWEVENT_MAXIMIZED, Kind::WindowChanged},
        {SDL_WINDOWEVENT_RESTORED, Kind::WindowChanged},
        {SDL_WINDOWEVENT_MOVED, Kind::Ignored},
        {SDL_WINDOWEVENT_FOCUS_GAINED, Kind::Ignored},
        {SDL_WINDOWEVENT_EXPOSED, Kind::Ignored},
    };
    // A focus gain gives no event of its own, yet it is not without effect: it starts the time in
    // which key presses are held back, tested further down.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.which));
        EventTranslator t;
        EXPECT_EQ(t.translate(windowEvent(c.which, 1920, 1080), 0).kind, c.kind);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EventTranslator t;
    // Closing the window and SDL's own quit event end up as the same kind.
    EXPECT_EQ(t.translate(quit, 0).kind, Kind::Quit);
}

} // namespace

namespace {

// A release the window never saw: SDL still believes the left button held
// and drops its next press. Each script feeds the translator SDL events,
// resyncs (focus or the pointer came back) and polls after a round of
// events, and says what must come out.
struct Step {
    enum Op { Event, Resync, Poll } op;
    SDL_Event event{};   // Event
    Uint32 sdlMask = 0;  // Resync, Poll: what SDL believes held
    Uint32 realMask = 0; // Resync, Poll: what the pointer really holds
    // What must come out of the step. A resync returns nothing, so this and the next two fields
    // are not compared for it.
    Kind kind = Kind::Ignored;
    // The kit's bits that the translator itself must report as held after the step, not those in
    // the event.
    unsigned held = 0;
    // True for a release that has to bring its own press along, because SDL never sent one.
    bool pressFirst = false;
};
// The masks stay 0, as an event step does not look at them.
Step ev(const SDL_Event& e, Kind kind, unsigned held, bool pressFirst = false) {
    return {Step::Event, e, 0, 0, kind, held, pressFirst};
}
Step resync(Uint32 sdl, Uint32 real) { return {Step::Resync, {}, sdl, real}; }
// By default a poll must yield nothing and leave nothing held, so a script spells out only the
// other cases.
Step poll(Uint32 sdl, Uint32 real, Kind kind = Kind::Ignored, unsigned held = 0) {
    return {Step::Poll, {}, sdl, real, kind, held};
}

// The first pair is in SDL's masks, for motions, resyncs and polls; the pair below is in the kit's
// bits, for the expected held buttons.
constexpr Uint32 L = SDL_BUTTON_LMASK, R = SDL_BUTTON_RMASK;
constexpr unsigned kL = kiln::kLeftButton, kR = kiln::kRightButton;

// The press, the drag out of the window and the release nobody saw.
std::vector<Step> lostRelease() {
    // Both steps look quite ordinary, and afterwards the translator still holds the left button.
    // Only a resync can show that the pointer has let it go.
    return {ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 300), Kind::MouseDown, kL),
            ev(motion(1279, 700, L), Kind::MouseDrag, kL)};
}

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// In all but the last script, SDL's mask has the left button at the resync and the real one does
// not. What follows decides: a release still in the queue, or SDL correcting its own mask, clears
// the doubt, and a later press is then left to SDL's events. If the masks still differ at the next
// poll, the translator must supply the press itself. In the last script both masks agree, so the
// drag simply goes on.
std::vector<Script> scripts() {
    // Puts the lost release in front of each script, so each begins with the left button held by
    // mistake.
    auto after = [](std::vector<Step> more) {
        std::vector<Step> s = lostRelease();
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    // The first script, step by step: the resync alone changes nothing, so the next motion is
    // still a drag. The poll with SDL at left and the pointer at none finds the difference
    // unsettled and drops the button; motion is now a move although SDL's mask still says left.
    // When a poll sees the button really down, it returns the missing press, and drag and release
    // follow as usual.
    return {
        {"the press comes from the poll once the button is really down",
         after({resync(L, 0), ev(motion(500, 300, L), Kind::MouseDrag, kL), poll(L, 0),
                ev(motion(501, 300, L), Kind::MouseMove, 0), poll(L, L, Kind::MouseDown, kL),
                ev(motion(502, 300, L), Kind::MouseDrag, kL),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 502, 300), Kind::MouseUp, 0), poll(0, 0)})},
        {"a click between two polls brings its press with the release",
         after({resync(L, 0), poll(L, 0),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 500, 300), Kind::MouseUp, 0, true),
                ev(motion(510, 300, 0), Kind::MouseMove, 0),
                ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 510, 300), Kind::MouseDown, kL)})},
        {"a release on its way in the same round settles it",
         after({resync(L, 0), ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 300), Kind::MouseUp, 0), poll(0, 0),
                ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 310, 300), Kind::MouseDown, kL),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 310, 300), Kind::MouseUp, 0)})},
        {"SDL that mended its belief by itself is left alone",
         after({resync(L, 0), poll(0, 0), poll(0, L),
                ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 310, 300), Kind::MouseDown, kL),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 310, 300), Kind::MouseUp, 0)})},
        {"SDL's own press after the polled one is not a second press",
         after({resync(L, 0), poll(L, 0), poll(L, L, Kind::MouseDown, kL),
                ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 500, 300), Kind::Ignored, kL),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 500, 300), Kind::MouseUp, 0)})},
        {"a stale left leaves the right button alone",
         after({resync(L, 0), poll(L, 0),
                ev(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 500, 300), Kind::MouseDown, kR),
                ev(motion(505, 300, L | R), Kind::MouseDrag, kR),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 505, 300), Kind::MouseUp, 0),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 505, 300), Kind::MouseUp, 0, true)})},
        {"a button really held when the pointer returns is not stale",
         after({resync(L, L), poll(L, L, Kind::Ignored, kL), ev(motion(500, 300, L), Kind::MouseDrag, kL),
                ev(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 500, 300), Kind::MouseUp, 0)})},
    };
}

TEST(EventTranslator, TheNextPressArrivesAfterAReleaseTheWindowNeverSaw) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        EventTranslator t;
        int index = 0;
        for (const Step& s : script.steps) {
            // Names the failing step by its place in the script, counting the two steps of the
            // lost release as 0 and 1.
            SCOPED_TRACE("step " + std::to_string(index++));
            kiln::TranslatedEvent out;
            switch (s.op) {
                case Step::Event:
                    out = t.translate(s.event, 0);
                    break;
                case Step::Resync:
                    t.resyncButtons(s.sdlMask, s.realMask);
                    // Goes on to the next step without the checks below, since a resync returns no
                    // event; its effect shows in the steps after it.
                    continue;
                case Step::Poll:
                    // No SDL event stands behind a polled press, so the position and the modifiers
                    // have to be handed in.
                    out = t.pollButtons(s.sdlMask, s.realMask, 500, 300, KMOD_LSHIFT);
                    break;
            }
            EXPECT_EQ(out.kind, s.kind);
            EXPECT_EQ(t.heldButtons(), s.held);
            EXPECT_EQ(out.pressFirst, s.pressFirst);
            // The polled press must carry exactly what the call was given. In these scripts it is
            // the left button each time.
            if (s.op == Step::Poll && s.kind == Kind::MouseDown) {
                EXPECT_EQ(out.mouse.getInitiator(), kL);
                EXPECT_EQ(out.mouse.getPos(), glm::ivec2(500, 300));
                EXPECT_EQ(out.mouse.getModifiers(), unsigned(kiln::kShiftDown));
            }
            // A press and release in one: the receiver has to handle `press` before the release in
            // `mouse`, and both concern the same button and place.
            if (out.pressFirst) {
                EXPECT_EQ(out.press.getInitiator(), out.mouse.getInitiator());
                // Compares the one bit only, as other buttons may be held at the time of the
                // press.
                EXPECT_EQ(out.press.getHeld() & out.mouse.getInitiator(), out.mouse.getInitiator());
                EXPECT_EQ(out.press.getPos(), out.mouse.getPos());
            }
        }
        // Each script has to end with all doubts settled, even the one that ends with a button
        // down; a leftover would swallow or invent a later press.
        EXPECT_EQ(t.staleButtons(), 0u) << "a button left stale at the end";
        EXPECT_EQ(t.suspectButtons(), 0u);
    }
}

} // namespace

// A key already held when the window first gains focus reaches the window as
// a press (the window system's repeat) followed by more repeats: it, its
// repeats and its release are dropped, and its next press counts. A fresh
// press in that first second arrives too, a little later or with its release.
// Each case: the first focus gain at 1000 ms, then events, each with what it
// must give (a Poll asks for held-back presses at its time).
TEST(EventTranslator, AKeyHeldWhenTheWindowFirstGainsFocusIsNotAPress) {
    enum Step { Focus, Down, Repeat, Up, Poll };
    struct Event {
        Step step;
        // For a poll this only says which key is expected, and for a focus gain it is not used.
        SDL_Scancode scancode;
        // Becomes the event's timestamp or the time given to the poll, so the test needs no clock
        // and no waiting.
        Uint32 at; // ms
        Kind expected;
        bool pressFirst = false; // a KeyUp that brings its press
    };
    const auto esc = SDL_SCANCODE_ESCAPE, enter = SDL_SCANCODE_RETURN;
    // Taken from the translator so that the cases at the limits follow them. Other cases have
    // fixed times that also lean on them: a poll 30 ms after a press must be too early and one 180
    // ms after it late enough; a press 500 ms after the focus gain is held back and one 1400 ms
    // after it is not.
    const Uint32 gap = EventTranslator::kRepeatGapMs, settle = EventTranslator::kSettleMs;
    // In the first case the press at 1010 is held back, and the repeat at 1050 shows that the key
    // was down before, so the release at 1300 is dropped with it. The press at 1500 is a new one,
    // but still within the first second, so it waits and arrives with its release at 1560. A fresh
    // press at 1200 with no repeat is handed over by the first poll a full gap later, and only
    // once.
    struct Case {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"held long before: repeats at once, released, pressed again",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, esc, 1010, Kind::Ignored},
          {Poll, esc, 1040, Kind::Ignored},
          {Repeat, esc, 1050, Kind::Ignored},
          {Poll, esc, 1400, Kind::Ignored},
          {Repeat, esc, 1090, Kind::Ignored},
          {Up, esc, 1300, Kind::Ignored},
          {Down, esc, 1500, Kind::Ignored}, // in the first second: held back again
          {Up, esc, 1560, Kind::KeyUp, true}}},
        {"held just before: its first repeat comes after the repeat delay",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, esc, 1360, Kind::Ignored},
          {Repeat, esc, 1400, Kind::Ignored},
          {Poll, esc, 1600, Kind::Ignored},
          {Up, esc, 1700, Kind::Ignored},
          {Down, esc, 2600, Kind::KeyDown}}},
        {"a tap in the first second: press and release together",
         {{Focus, esc, 1000, Kind::Ignored}, {Down, esc, 1200, Kind::Ignored}, {Up, esc, 1280, Kind::KeyUp, true}}},
        {"a fresh press held in the first second: handed over after the gap",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, esc, 1200, Kind::Ignored},
          {Poll, esc, 1200 + gap - 1, Kind::Ignored},
          {Poll, esc, 1200 + gap, Kind::KeyDown},
          {Poll, esc, 1200 + gap + 1, Kind::Ignored},
          {Repeat, esc, 1700, Kind::KeyDown},
          {Up, esc, 1800, Kind::KeyUp}}},
        {"after the first second a press is delivered at once",
         {{Focus, esc, 1000, Kind::Ignored}, {Down, esc, 1001 + settle, Kind::KeyDown}}},
        {"another key pressed while the held one is down counts",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, esc, 1010, Kind::Ignored},
          {Repeat, esc, 1040, Kind::Ignored},
          {Down, enter, 2400, Kind::KeyDown},
          {Repeat, esc, 2410, Kind::Ignored},
          {Up, enter, 2450, Kind::KeyUp}}},
        {"two presses held back are handed over oldest first",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, enter, 1100, Kind::Ignored},
          {Down, esc, 1120, Kind::Ignored},
          {Poll, enter, 1300, Kind::KeyDown},
          {Poll, esc, 1300, Kind::KeyDown},
          {Poll, esc, 1300, Kind::Ignored}}},
        {"a later focus gain holds nothing back",
         {{Focus, esc, 1000, Kind::Ignored},
          {Down, enter, 3000, Kind::KeyDown},
          {Focus, esc, 5000, Kind::Ignored},
          {Down, esc, 5001, Kind::KeyDown}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new translator for each case, because only its first focus gain starts the holding
        // back.
        EventTranslator t;
        int index = 0;
        for (const Event& e : c.events) {
            SCOPED_TRACE("event " + std::to_string(index++));
            const SDL_Keycode sym = e.scancode == esc ? SDLK_ESCAPE : SDLK_RETURN;
            kiln::TranslatedEvent got;
            if (e.step == Poll) {
                // A poll hands over one press at most, which is why the case with two held-back
                // presses polls three times at 1300: twice for the keys and once for nothing.
                got = t.pollKeys(e.at);
            } else if (e.step == Focus) {
                SDL_Event event = windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                // The time of the focus gain is read from the event, and the presses are measured
                // from it.
                event.window.timestamp = e.at;
                got = t.translate(event, KMOD_NONE);
            } else {
                SDL_Event event = key(e.step == Up ? SDL_KEYUP : SDL_KEYDOWN, sym, KMOD_NONE, e.step == Repeat ? 1 : 0);
                // The builder leaves the scancode at 0 for both keys; set here, it lets a case
                // follow Escape and Return separately.
                event.key.keysym.scancode = e.scancode;
                event.key.timestamp = e.at;
                got = t.translate(event, KMOD_NONE);
            }
            EXPECT_EQ(got.kind, e.expected);
            // An ignored event has no key worth comparing.
            if (got.kind == Kind::KeyDown || got.kind == Kind::KeyUp) {
                EXPECT_EQ(got.key.getCode(), int(sym));
            }
            EXPECT_EQ(got.pressFirst, e.pressFirst);
            if (e.pressFirst) {
                // The press travels beside the release in a field of its own, with the same code,
                // and must look like a first press and not a repeat.
                EXPECT_EQ(got.keyPress.getCode(), int(sym));
                EXPECT_FALSE(got.keyPress.isRepeat());
            }
        }
    }
}

// Without a focus gain (a page that never reports one) no press is held back.
TEST(EventTranslator, KeysCountWhenNoFocusGainCame) {
    EventTranslator t;
    SDL_Event down = key(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE);
    down.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    // A very early time, so a translator that took "no focus yet" for a focus gain at time 0 would
    // hold this press back.
    down.key.timestamp = 5;
    EXPECT_EQ(t.translate(down, KMOD_NONE).kind, Kind::KeyDown);
    // The press was delivered above, so a late poll must not hand it over a second time.
    EXPECT_EQ(t.pollKeys(1000).kind, Kind::Ignored);
}
