// EventTranslator: turns SDL events into the kit's events, without a window.
//
// The frame loop feeds every SDL event through translate() and calls the hook
// the result names. The translator is pure (it calls no SDL function), so the
// whole mapping is unit-tested with hand-made SDL_Event values:
//   buttons      SDL left/right/middle -> kLeftButton 0x1 / kRightButton 0x2 /
//                kMiddleButton 0x4; other buttons are ignored
//   motion       with any of those buttons held -> MouseDrag, else MouseMove
//   wheel        MouseWheel, increment positive away from the user
//   keys         the SDL keycode (SDLK_RETURN 13, SDLK_ESCAPE 27; keypad
//                Enter is SDLK_RETURN), the
//                modifiers Shift 0x08, Alt 0x10, Ctrl 0x20, GUI 0x40, and
//                KeyEvent::isRepeat() for auto-repeat
//   drops        the files of one drop (SDL_DROPBEGIN .. SDL_DROPCOMPLETE)
//                arrive as one FileDrop
//   close, quit  Quit
//   window size  WindowChanged: the loop then reads the client size itself
// Mouse events carry no modifiers in SDL: the caller passes the current ones.
//
//
// Stale buttons. A release outside the window can go unseen (a press that
// reached the window without the pointer grab a real press makes, then a
// release over another window): SDL then believes the button is still held
// and drops the next press as a repeat, so the next click would be lost.
// When focus or the pointer comes back, the loop hands resyncButtons() what
// SDL believes and what the pointer really holds; a button SDL holds that is
// really up is suspect. The loop then calls pollButtons() after each round of
// events while staleButtons() or suspectButtons() are not 0: a suspect
// button SDL still holds after that round (no release was on its way) is
// stale. A stale button no longer counts as held, and its next press still
// arrives: from pollButtons() as soon as the button is really down, or, when
// the press came and went between two looks, with the release (a MouseUp
// with pressFirst set: the loop delivers `press` just before it).
//
// Keys held from before. A key already held when the window first gains
// focus (the Escape that closed whatever was in front of the game) is not the
// player's press at the game, but the window system's key repeat brings it
// to the new window, and SDL reports its first repeat as a press (on focus it
// takes only the modifier keys from the keyboard's state). A repeat follows
// such a press within a repeat's step (25 to 30 a second), a fresh press only
// after the repeat delay (a quarter to one second) or not at all. So during
// kSettleMs after the first focus gain a press is held back, for up to
// kRepeatGapMs: when a repeat of it comes first, the key was held from before,
// and neither it, its repeats nor its release reach the App (its next press
// does); when its release comes first, the release arrives with pressFirst
// set and the press in `keyPress`; else pollKeys() hands the press over once
// it is kRepeatGapMs old. The loop calls pollKeys() after each round of
// events.

#pragma once
#include <array>
#include <bitset>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/kiln/app/Events.h"

namespace kiln {

struct TranslatedEvent {
    enum class Kind {
        Ignored,
        MouseDown,
        MouseUp,
        MouseMove,
        MouseDrag,
        MouseWheel,
        KeyDown,
        KeyUp,
        FileDrop,
        Quit,
        WindowChanged, // size, minimised or restored: re-read the client size
    };
    Kind kind = Kind::Ignored;
    MouseEvent mouse;               // the mouse kinds
    KeyEvent key;                   // KeyDown, KeyUp
    std::vector<std::string> files; // FileDrop
    // A MouseUp whose press SDL dropped, or a KeyUp whose press was held
    // back: `press` or `keyPress` goes to the App before it.
    bool pressFirst = false;
    MouseEvent press;
    KeyEvent keyPress;
};

// The kit's modifier bits for SDL's modifier state.
unsigned translateModifiers(Uint16 sdlMod);
// The kit's button bit for an SDL button number; 0 for buttons the kit ignores.
unsigned translateButton(Uint8 sdlButton);
// The kit's button bits for an SDL button-state mask (SDL_BUTTON_LMASK etc.).
unsigned translateButtonMask(Uint32 sdlMask);

class EventTranslator {
public:
    // currentModifiers: SDL_GetModState() when the event is handled, used for
    // mouse events. Does not free the file name of SDL_DROPFILE (the caller does).
    TranslatedEvent translate(const SDL_Event& event, Uint16 currentModifiers);

    // The kit's bits of the buttons the events so far have left held.
    unsigned heldButtons() const { return held_; }

    // Focus or the pointer came back: sdlMask is SDL's belief
    // (SDL_GetMouseState), realMask the pointer's buttons as the window
    // system has them now (SDL_GetGlobalMouseState).
    void resyncButtons(Uint32 sdlMask, Uint32 realMask);
    unsigned suspectButtons() const { return suspect_; }
    // Buttons whose next press SDL will drop.
    unsigned staleButtons() const { return stale_; }
    // After a round of events, with the masks as above: settles the suspect
    // buttons, and returns the press of a stale button that is really down
    // now, at the pointer's window position (Ignored when there is none).
    TranslatedEvent pollButtons(Uint32 sdlMask, Uint32 realMask, int x, int y, Uint16 currentModifiers);

    // After a round of events, with SDL's tick count now: the oldest press
    // held back for kRepeatGapMs or more, as a KeyDown (Ignored when there is
    // none; call again until then). See "Keys held from before".
    TranslatedEvent pollKeys(Uint32 now);
    // How long after the window's first focus gain presses are held back,
    // and for how long each one, in SDL's event milliseconds.
    static constexpr Uint32 kSettleMs = 1000;
    static constexpr Uint32 kRepeatGapMs = 150;

private:
    TranslatedEvent translateKey(const SDL_KeyboardEvent& event, Uint32 type);

    unsigned held_ = 0;
    unsigned suspect_ = 0;
    unsigned stale_ = 0;
    unsigned polled_ = 0; // stale presses pollButtons delivered, SDL's own press may follow
    bool inDrop_ = false;
    std::vector<std::string> dropFiles_;

    struct HeldBack {
        SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
        Uint32 at = 0; // the press's timestamp
        KeyEvent press;
    };
    bool focused_ = false;             // the window has had the focus
    bool settled_ = false;             // and kSettleMs have passed since
    Uint32 focusedAt_ = 0;             // the first focus gain's timestamp
    std::array<HeldBack, 4> heldBack_; // oldest first
    std::size_t heldBackCount_ = 0;
    std::bitset<SDL_NUM_SCANCODES> heldBefore_; // keys held from before, until released
};

} // namespace kiln
