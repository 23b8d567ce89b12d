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
#pragma once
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

private:
    unsigned held_ = 0;
    bool inDrop_ = false;
    std::vector<std::string> dropFiles_;
};

} // namespace kiln
