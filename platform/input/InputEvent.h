#pragma once
// One raw input event in the form the game records and replays. Touch
// positions are normalised to the window (0..1, origin top-left), so a
// script plays back at any window size.

#include <string>
#include <utility>

namespace platform {

enum class InputEventType { TouchDown, TouchMove, TouchUp, TouchCancel, KeyDown, KeyUp, Text };

// The mouse acts as the touch with this id; fingers get ids 0, 1, 2, ...
inline constexpr int kMouseTouchId = -1;

struct InputEvent {
    InputEventType type = InputEventType::TouchDown;
    int id = 0;      // touch events: the touch id
    double x = 0.0;  // touch down/move/up: normalised window position
    double y = 0.0;
    std::string key;      // key events: key name as SDL_GetKeyName spells it
    bool repeat = false;  // key down: auto-repeat of a held key
    std::string text;     // text events: UTF-8 text typed

    static InputEvent Touch(InputEventType type, int id, double x, double y) {
        InputEvent e;
        e.type = type;
        e.id = id;
        e.x = x;
        e.y = y;
        return e;
    }
    static InputEvent Key(InputEventType type, std::string name, bool isRepeat = false) {
        InputEvent e;
        e.type = type;
        e.key = std::move(name);
        e.repeat = isRepeat;
        return e;
    }
    static InputEvent Typed(std::string utf8) {
        InputEvent e;
        e.type = InputEventType::Text;
        e.text = std::move(utf8);
        return e;
    }

    bool operator==(const InputEvent&) const = default;
};

// An event scheduled at a game time (seconds).
struct TimedInputEvent {
    double time = 0.0;
    InputEvent event;
    bool operator==(const TimedInputEvent&) const = default;
};

}  // namespace platform
