#pragma once
// Touches, mouse and keys of one frame. The frame loop feeds SDL events with
// HandleEvent (or recorded events with Feed) at any time, then calls
// BeginFrame, reads the frame's state, and calls EndFrame. Events fed after
// BeginFrame belong to the next frame. Nothing here needs SDL_Init.
//
// A touch shows up in the frame after it was fed, with phase Began even when
// it was lifted again before that frame; its Ended phase then comes one frame
// later, so no tap is ever lost. The mouse with the left button held acts as
// touch kMouseTouchId. Mouse events that SDL makes from touches and touch
// events it makes from the mouse are dropped, so a tap counts once.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/InputEvent.h"
#include "platform/input/KeyBindings.h"

union SDL_Event;

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

const char* TouchPhaseName(TouchPhase phase);

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    float x = 0.0f;  // window pixels, origin top-left
    float y = 0.0f;
    float dx = 0.0f;  // movement since the previous frame, window pixels
    float dy = 0.0f;
    bool operator==(const Touch&) const = default;
};

class Input {
  public:
    // Window size in the units of SDL mouse events (SDL_GetWindowSize).
    explicit Input(int windowWidth = 540, int windowHeight = 960);

    // Turns off SDL's touch<->mouse synthesis. Call before SDL_Init; the
    // constructor calls it as well.
    static void DisableSdlSynthesis();

    void SetWindowSize(int width, int height);
    // Drawing pixels per window unit (1 unless the window draws at a screen's pixel density,
    // as a phone's page does): touch positions are in drawing pixels.
    void SetPixelScale(float scale) { pixelScale_ = scale > 0 ? scale : 1.0f; }
    int WindowWidth() const { return width_; }
    int WindowHeight() const { return height_; }

    // Takes one SDL event; returns true when it was used. Window resize events
    // update the size; focus loss cancels all touches and releases all keys.
    bool HandleEvent(const SDL_Event& event);

    // Takes one event in recorded form (used by the script player and tests).
    // Moves and lifts of touches that are not down, a second down of a touch
    // that is down, and key ups of keys not held are ignored; returns whether
    // the event was taken. Taken events go to the listener.
    bool Feed(const InputEvent& event);

    // Called with every event taken by HandleEvent or Feed, in order.
    void SetListener(std::function<void(const InputEvent&)> listener) { listener_ = std::move(listener); }

    // Publishes the touches and keys of the events fed since the last frame.
    void BeginFrame();
    // Retires ended touches and clears this frame's key presses and text.
    void EndFrame();

    // --- State of the current frame (between BeginFrame and EndFrame) ---
    const std::vector<Touch>& Touches() const { return touches_; }
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // Touches of this frame that are not Ended or Canceled.
    int FingersDown() const;

    // Key names are matched case-insensitively ("space" == "Space").
    bool KeyPressed(std::string_view name) const;                                  // went down this frame
    bool KeyHeld(std::string_view name) const;                                     // down at this frame
    const std::vector<std::string>& PressedKeys() const { return pressedOrder_; }  // lower case
    const std::string& TextTyped() const { return text_; }                         // UTF-8
    int Backspaces() const { return backspaces_; }                                 // presses incl. repeats
    // Takes back a press of this frame: KeyPressed and PressedKeys no longer show it (the
    // interface used the key, so nothing else acts on it too). The key stays held.
    void ConsumeKey(std::string_view name);

    void SetKeyBindings(KeyBindings bindings) { bindings_ = std::move(bindings); }
    const KeyBindings& Bindings() const { return bindings_; }
    // True when one of the player's fire keys (players 1 to 4) went down this frame.
    bool FirePressed(int player) const;

  private:
    struct Pending {
        InputEvent event;
        std::uint64_t seq = 0;
    };
    struct Active {
        int id = 0;
        double nx = 0.0, ny = 0.0;  // normalised position at the last frame
        TouchPhase phase = TouchPhase::Began;
    };

    bool Take(const InputEvent& event);
    int FingerId(std::int64_t device, std::int64_t finger, bool create);
    void CancelEverything();
    void Retire();
    float PixelX(double nx) const { return static_cast<float>(nx * width_ * pixelScale_); }
    float PixelY(double ny) const { return static_cast<float>(ny * height_ * pixelScale_); }

    int width_;
    int height_;
    float pixelScale_ = 1.0f;
    std::function<void(const InputEvent&)> listener_;
    KeyBindings bindings_;

    // Feed-time state, so that only consistent events are queued.
    std::set<int> downAtFeed_;
    std::map<std::string, std::string> heldAtFeed_;  // lower-case name -> name as fed
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingerIds_;
    bool mouseDown_ = false;

    std::map<int, std::deque<Pending>> pendingTouches_;
    std::vector<InputEvent> pendingKeys_;
    std::uint64_t seq_ = 0;

    std::vector<Active> active_;  // in the order the touches began
    bool inFrame_ = false;

    // Published state of the current frame.
    std::vector<Touch> touches_;
    std::set<std::string> held_;
    std::set<std::string> pressed_;
    std::vector<std::string> pressedOrder_;
    std::string text_;
    int backspaces_ = 0;
};

}  // namespace platform
