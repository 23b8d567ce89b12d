// Events: what the kit hands to an application's input and resize hooks.
#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace kiln {

// Modifier bits of mouse and key events.
enum Modifier : unsigned {
    kShiftDown = 0x08,
    kAltDown = 0x10,
    kCtrlDown = 0x20,
    kMetaDown = 0x40, // the system key
};

// Mouse buttons, as bits.
enum MouseButton : unsigned {
    kLeftButton = 0x1,
    kRightButton = 0x2,
    kMiddleButton = 0x4,
};

class MouseEvent {
public:
    MouseEvent() = default;
    // initiator: the button that caused the event (0 for motion);
    // held: the buttons down during the event; pos in window pixels;
    // touch: made from a finger on a touch screen (it plays the left button).
    MouseEvent(unsigned initiator, unsigned held, int x, int y, unsigned modifiers, float wheel = 0, bool touch = false)
        : initiator_(initiator), held_(held), x_(x), y_(y), modifiers_(modifiers), wheel_(wheel), touch_(touch) {}

    unsigned getInitiator() const { return initiator_; }
    bool isLeft() const { return initiator_ & kLeftButton; }
    bool isRight() const { return initiator_ & kRightButton; }
    bool isMiddle() const { return initiator_ & kMiddleButton; }
    bool isLeftDown() const { return held_ & kLeftButton; }
    unsigned getHeld() const { return held_; }
    int getX() const { return x_; }
    int getY() const { return y_; }
    glm::ivec2 getPos() const { return {x_, y_}; }
    unsigned getModifiers() const { return modifiers_; }
    bool isAltDown() const { return modifiers_ & kAltDown; }
    float getWheelIncrement() const { return wheel_; }
    // A finger, not a mouse: it points less exactly, and never hovers.
    bool isTouch() const { return touch_; }

private:
    unsigned initiator_ = 0;
    unsigned held_ = 0;
    int x_ = 0, y_ = 0;
    unsigned modifiers_ = 0;
    float wheel_ = 0;
    bool touch_ = false;
};

// Key codes the game reads; other keys arrive with the SDL keycode.
enum KeyCode : int {
    kKeyReturn = 13,
    kKeyEscape = 27,
};

class KeyEvent {
public:
    KeyEvent() = default;
    KeyEvent(int code, unsigned modifiers, bool repeat = false, char32_t ch = 0)
        : code_(code), modifiers_(modifiers), repeat_(repeat), char_(ch) {}

    int getCode() const { return code_; }
    unsigned getModifiers() const { return modifiers_; }
    bool isAltDown() const { return modifiers_ & kAltDown; }
    bool isShiftDown() const { return modifiers_ & kShiftDown; }
    bool isControlDown() const { return modifiers_ & kCtrlDown; }
    bool isMetaDown() const { return modifiers_ & kMetaDown; }
    // True for the auto-repeat of a held key.
    bool isRepeat() const { return repeat_; }
    char32_t getChar() const { return char_; }

private:
    int code_ = 0;
    unsigned modifiers_ = 0;
    bool repeat_ = false;
    char32_t char_ = 0;
};

class ResizeEvent {
public:
    ResizeEvent(int width, int height) : width_(width), height_(height) {}
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    glm::ivec2 getSize() const { return {width_, height_}; }

private:
    int width_, height_;
};

class FileDropEvent {
public:
    explicit FileDropEvent(std::vector<std::string> files) : files_(std::move(files)) {}
    const std::vector<std::string>& getFiles() const { return files_; }

private:
    std::vector<std::string> files_;
};

} // namespace kiln
