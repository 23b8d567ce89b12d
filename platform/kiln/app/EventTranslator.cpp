// EventTranslator: the SDL to kit event mapping (see the header for the table).
#include "platform/kiln/app/EventTranslator.h"

#include <algorithm>

namespace kiln {

unsigned translateModifiers(Uint16 sdlMod) {
    unsigned m = 0;
    if (sdlMod & KMOD_SHIFT) m |= kShiftDown;
    if (sdlMod & KMOD_ALT) m |= kAltDown;
    if (sdlMod & KMOD_CTRL) m |= kCtrlDown;
    if (sdlMod & KMOD_GUI) m |= kMetaDown;
    return m;
}

unsigned translateButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return kLeftButton;
        case SDL_BUTTON_RIGHT:
            return kRightButton;
        case SDL_BUTTON_MIDDLE:
            return kMiddleButton;
        default:
            return 0;
    }
}

unsigned translateButtonMask(Uint32 sdlMask) {
    unsigned held = 0;
    if (sdlMask & SDL_BUTTON_LMASK) held |= kLeftButton;
    if (sdlMask & SDL_BUTTON_RMASK) held |= kRightButton;
    if (sdlMask & SDL_BUTTON_MMASK) held |= kMiddleButton;
    return held;
}

namespace {

// Printable ASCII keys carry their character; the rest carry none.
char32_t keyChar(SDL_Keycode sym) { return (sym >= 32 && sym < 127) ? char32_t(sym) : 0; }

} // namespace

TranslatedEvent EventTranslator::translate(const SDL_Event& event, Uint16 currentModifiers) {
    using Kind = TranslatedEvent::Kind;
    TranslatedEvent out;
    const unsigned mods = translateModifiers(currentModifiers);

    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const unsigned bit = translateButton(event.button.button);
            if (bit == 0) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // SDL reports this button again: nothing is in doubt. Its press
            // came from pollButtons already; the release of a stale button
            // means SDL dropped the press.
            const bool pressedAlready = down && (polled_ & bit) != 0;
            out.pressFirst = !down && (stale_ & bit) != 0;
            suspect_ &= ~bit;
            stale_ &= ~bit;
            polled_ &= ~bit;
            if (pressedAlready) break;
            held_ = down ? (held_ | bit) : (held_ & ~bit);
            out.kind = down ? Kind::MouseDown : Kind::MouseUp;
            const bool touch = event.button.which == SDL_TOUCH_MOUSEID;
            out.mouse = MouseEvent(bit, held_, event.button.x, event.button.y, mods, 0, touch);
            if (out.pressFirst)
                out.press = MouseEvent(bit, held_ | bit, event.button.x, event.button.y, mods, 0, touch);
            break;
        }
        case SDL_MOUSEMOTION:
            // The motion's own state is the truth: it also knows of buttons that
            // went down or up while the pointer was outside the window.
            held_ = translateButtonMask(event.motion.state) & ~stale_;
            out.kind = held_ ? Kind::MouseDrag : Kind::MouseMove;
            out.mouse =
                MouseEvent(0, held_, event.motion.x, event.motion.y, mods, 0, event.motion.which == SDL_TOUCH_MOUSEID);
            break;
        case SDL_MOUSEWHEEL: {
            float dy = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            out.kind = Kind::MouseWheel;
            out.mouse = MouseEvent(0, held_, event.wheel.mouseX, event.wheel.mouseY, mods, dy);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out = translateKey(event.key, event.type);
            break;
        case SDL_DROPBEGIN:
            inDrop_ = true;
            dropFiles_.clear();
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                if (inDrop_) {
                    dropFiles_.emplace_back(event.drop.file);
                } else {
                    // A drop without a begin (older video drivers): one file, at once.
                    out.kind = Kind::FileDrop;
                    out.files.emplace_back(event.drop.file);
                }
            }
            break;
        case SDL_DROPCOMPLETE:
            if (inDrop_ && !dropFiles_.empty()) {
                out.kind = Kind::FileDrop;
                out.files = std::move(dropFiles_);
            }
            inDrop_ = false;
            dropFiles_.clear();
            break;
        case SDL_QUIT:
            out.kind = Kind::Quit;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused_) {
                focused_ = true;
                focusedAt_ = event.window.timestamp;
            }
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = Kind::Quit;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    out.kind = Kind::WindowChanged;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return out;
}

TranslatedEvent EventTranslator::translateKey(const SDL_KeyboardEvent& event, Uint32 type) {
    using Kind = TranslatedEvent::Kind;
    TranslatedEvent out;
    // Enter on the keypad is Enter, as players expect.
    const SDL_Keycode sym = event.keysym.sym == SDLK_KP_ENTER ? SDLK_RETURN : event.keysym.sym;
    const bool down = type == SDL_KEYDOWN;
    out.kind = down ? Kind::KeyDown : Kind::KeyUp;
    out.key = KeyEvent(int(sym), translateModifiers(event.keysym.mod), event.repeat != 0, keyChar(sym));

    const SDL_Scancode scancode = event.keysym.scancode;
    const auto index = static_cast<std::size_t>(scancode);
    if (index >= heldBefore_.size()) return out;
    if (heldBefore_[index]) {
        if (!down) heldBefore_[index] = false; // its next press counts
        out.kind = Kind::Ignored;
        return out;
    }
    const auto end = heldBack_.begin() + heldBackCount_;
    auto* const waiting =
        std::find_if(heldBack_.begin(), end, [&](const HeldBack& h) { return h.scancode == scancode; });
    if (waiting != end) {
        const KeyEvent press = waiting->press;
        std::copy(waiting + 1, end, waiting);
        --heldBackCount_;
        if (down) { // a repeat before the gap ran out: held from before
            heldBefore_[index] = true;
            out.kind = Kind::Ignored;
        } else { // a tap: its press, then its release
            out.pressFirst = true;
            out.keyPress = press;
        }
        return out;
    }
    if (!settled_ && focused_ && event.timestamp - focusedAt_ > kSettleMs) settled_ = true;
    if (down && event.repeat == 0 && focused_ && !settled_ && heldBackCount_ < heldBack_.size()) {
        heldBack_[heldBackCount_++] = HeldBack{scancode, event.timestamp, out.key};
        out.kind = Kind::Ignored;
    }
    return out;
}

TranslatedEvent EventTranslator::pollKeys(Uint32 now) {
    TranslatedEvent out;
    if (heldBackCount_ == 0 || now - heldBack_[0].at < kRepeatGapMs) return out;
    out.kind = TranslatedEvent::Kind::KeyDown;
    out.key = heldBack_[0].press;
    std::copy(heldBack_.begin() + 1, heldBack_.begin() + heldBackCount_, heldBack_.begin());
    --heldBackCount_;
    return out;
}

void EventTranslator::resyncButtons(Uint32 sdlMask, Uint32 realMask) {
    suspect_ |= translateButtonMask(sdlMask) & ~translateButtonMask(realMask) & ~stale_;
}

TranslatedEvent EventTranslator::pollButtons(Uint32 sdlMask, Uint32 realMask, int x, int y, Uint16 currentModifiers) {
    const unsigned sdl = translateButtonMask(sdlMask), real = translateButtonMask(realMask);
    // A release on its way would have come in the round just handled.
    stale_ |= suspect_ & sdl & ~real;
    suspect_ = 0;
    // SDL's belief is the truth for what is held, as in its motion events,
    // but for the stale buttons.
    held_ &= sdl & ~stale_;
    TranslatedEvent out;
    const unsigned down = stale_ & real;
    if (down == 0) return out;
    const unsigned bit = down & (~down + 1); // the lowest: one press a call
    stale_ &= ~bit;
    polled_ |= bit;
    held_ |= bit;
    out.kind = TranslatedEvent::Kind::MouseDown;
    out.mouse = MouseEvent(bit, held_, x, y, translateModifiers(currentModifiers));
    return out;
}

} // namespace kiln
