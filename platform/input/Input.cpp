/*
 * Turns SDL events and replayed events into per-frame touch and key state. Input passes through
 * Take, which checks it against what is down or held at feed time, queues it and tells the
 * listener. BeginFrame then drains those queues into the published state, which the query methods
 * read until EndFrame clears it. Feed-time state and published state are kept apart, so events may
 * arrive at any moment without changing a frame in progress. Touch positions stay normalised to
 * the window until BeginFrame turns them into drawing pixels.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input/KeyNames.h"

namespace platform {
namespace {

// Positions outside the window (a mouse dragged off it while captured) are
// held at the edge, so every touch lies inside the window.
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Shared by EndFrame and FingersDown, so a touch stops counting as a finger in the same frame that
// leads to its removal.
bool IsEnd(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    return "?";
}

Input::Input(int windowWidth, int windowHeight) : width_(1), height_(1), bindings_(KeyBindings::Defaults()) {
    SetWindowSize(windowWidth, windowHeight);
    DisableSdlSynthesis();
}

void Input::DisableSdlSynthesis() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// The floor of 1 keeps the divisions by width and height in HandleEvent valid, even when a window
// reports a size of 0.
void Input::SetWindowSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// Translates one SDL event into at most one Take call, except that focus loss may cause many. The
// result is false for events that are filtered out here or refused by Take.
bool Input::HandleEvent(const SDL_Event& e) {
    // Held as doubles so that dividing SDL's integer mouse positions keeps the fraction: x 270 in
    // a 540 wide window gives 0.5, not 0.
    const double w = width_;
    const double h = height_;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Mouse events SDL made from a touch carry SDL_TOUCH_MOUSEID; the touch
            // itself arrives as a finger event.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            const InputEventType t =
                e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::TouchDown : InputEventType::TouchUp;
            return Take(InputEvent::Touch(t, kMouseTouchId, e.button.x / w, e.button.y / h));
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            // Motion with no button held is also sent on; Take refuses it because the mouse touch
            // is not down.
            return Take(
                InputEvent::Touch(InputEventType::TouchMove, kMouseTouchId, e.motion.x / w, e.motion.y / h));
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger events SDL made from the mouse carry SDL_MOUSE_TOUCHID.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            // Only a down may create an id. For motion or a lift, kMouseTouchId comes back as the
            // "unknown" marker, which no finger can own because finger ids start at 0.
            const int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id == kMouseTouchId) return false;  // motion or lift of an unknown finger
            InputEventType t = InputEventType::TouchMove;
            if (e.type == SDL_FINGERDOWN) t = InputEventType::TouchDown;
            if (e.type == SDL_FINGERUP) {
                t = InputEventType::TouchUp;
                // The mapping goes at the lift, so SDL's next down of this finger looks up a new
                // id. The local id still serves the Take below.
                fingerIds_.erase({e.tfinger.touchId, e.tfinger.fingerId});
            }
            // Finger positions arrive from SDL already normalised, so unlike the mouse ones they
            // are not divided by the window size.
            const bool taken = Take(InputEvent::Touch(t, id, e.tfinger.x, e.tfinger.y));
            // A down that was refused must not keep its id reserved.
            if (!taken && t == InputEventType::TouchDown && downAtFeed_.count(id) == 0) {
                fingerIds_.erase({e.tfinger.touchId, e.tfinger.fingerId});
            }
            return taken;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            std::string name = KeyNameFromCode(e.key.keysym.sym);
            if (name.empty()) return false;
            const InputEventType t = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
            return Take(InputEvent::Key(t, std::move(name), e.type == SDL_KEYDOWN && e.key.repeat != 0));
        }
        case SDL_TEXTINPUT:
            return Take(InputEvent::Typed(std::string(e.text.text)));
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                SetWindowSize(e.window.data1, e.window.data2);
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                CancelEverything();
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool Input::Feed(const InputEvent& event) { return Take(event); }

// Maps SDL's device and finger pair to a small id. With fingers 0 and 1 down, lifting 0 lets the
// next new finger take 0 again while the other keeps 1.
int Input::FingerId(std::int64_t device, std::int64_t finger, bool create) {
    const auto key = std::make_pair(device, finger);
    if (auto it = fingerIds_.find(key); it != fingerIds_.end()) return it->second;
    if (!create) return kMouseTouchId;
    // Smallest id that no finger down uses, so ids stay small and repeatable.
    int id = 0;
    for (;;) {
        // Ids down through Feed have no entry in fingerIds_, so both containers are checked;
        // otherwise a live finger could share an id with a replayed touch.
        bool used = downAtFeed_.count(id) > 0;
        for (const auto& [k, v] : fingerIds_) used = used || v == id;
        if (!used) break;
        ++id;
    }
    fingerIds_[key] = id;
    return id;
}

// The gate for input events: it returns false and changes nothing for an event that does not fit
// the current down or held state. It works on a copy because positions and the repeat flag may be
// corrected, and the queue and the listener both get the corrected form.
bool Input::Take(const InputEvent& in) {
    InputEvent ev = in;
    switch (ev.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
        case InputEventType::TouchUp: {
            // Checked before clamping, since clamping would not bring a NaN into range.
            if (!std::isfinite(ev.x) || !std::isfinite(ev.y)) return false;
            ev.x = Clamp01(ev.x);
            ev.y = Clamp01(ev.y);
            const bool down = downAtFeed_.count(ev.id) > 0;
            if (ev.type == InputEventType::TouchDown) {
                if (down) return false;
                downAtFeed_.insert(ev.id);
            } else {
                if (!down) return false;
                if (ev.type == InputEventType::TouchUp) downAtFeed_.erase(ev.id);
            }
            break;
        }
        case InputEventType::TouchCancel:
            // A cancel carries no position: BeginFrame leaves the touch where it was, and the
            // script format has no x or y for it. Zeroing gives cancels one uniform form.
            ev.x = ev.y = 0.0;
            if (downAtFeed_.erase(ev.id) == 0) return false;
            break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp: {
            if (ev.key.empty()) return false;
            // Matching uses the normalised name, while the event keeps its own spelling for the
            // listener.
            const std::string norm = NormaliseKeyName(ev.key);
            const bool held = heldAtFeed_.count(norm) > 0;
            if (ev.type == InputEventType::KeyDown) {
                if (held != ev.repeat) return false;  // a repeat needs a held key, a fresh press a free one
                // On a repeat the entry already exists and emplace leaves it alone, so the name
                // from the first press is the one CancelEverything releases.
                heldAtFeed_.emplace(norm, ev.key);
            } else {
                if (!held) return false;
                ev.repeat = false;
                heldAtFeed_.erase(norm);
            }
            break;
        }
        case InputEventType::Text:
            if (ev.text.empty()) return false;
            break;
    }

    if (ev.type == InputEventType::KeyDown || ev.type == InputEventType::KeyUp ||
        ev.type == InputEventType::Text) {
        pendingKeys_.push_back(ev);
    } else {
        // One queue per touch id lets BeginFrame stop at a lift for one touch without holding back
        // others. The sequence number preserves the feed order across queues.
        pendingTouches_[ev.id].push_back(Pending{ev, seq_++});
    }
    // Refused events have returned by now, so a recorder attached here writes just what was
    // queued.
    if (listener_) listener_(ev);
    return true;
}

// Ends all touches and keys through Take, so the listener sees the cancels and releases as well
// and a recording replays them. Both containers are copied first because Take erases from the
// originals during the loops. With fingerIds_ cleared, later motion of a finger still on the
// screen is ignored until its next down.
void Input::CancelEverything() {
    const std::set<int> down = downAtFeed_;
    for (int id : down) Take(InputEvent::Touch(InputEventType::TouchCancel, id, 0.0, 0.0));
    fingerIds_.clear();
    const auto held = heldAtFeed_;
    for (const auto& [norm, name] : held) Take(InputEvent::Key(InputEventType::KeyUp, name));
}

void Input::BeginFrame() {
    // A caller that skipped EndFrame would otherwise see old key presses and text again, and ended
    // touches would stay active.
    if (inFrame_) EndFrame();
    inFrame_ = true;
    touches_.clear();

    // Touches already known: apply their moves up to a lift or cancel. A down
    // after that lift belongs to a new touch with the same id, next frame.
    for (Active& a : active_) {
        const double px = a.nx;
        const double py = a.ny;
        TouchPhase phase = TouchPhase::Stationary;
        auto it = pendingTouches_.find(a.id);
        if (it != pendingTouches_.end()) {
            auto& q = it->second;
            // Several moves fed since the last frame collapse into the final position. A lift or
            // cancel ends the loop, and a queued down stops it, so one frame reports at most one
            // phase per touch.
            while (!q.empty() && q.front().event.type != InputEventType::TouchDown) {
                const InputEvent ev = q.front().event;
                q.pop_front();
                if (ev.type == InputEventType::TouchCancel) {
                    phase = TouchPhase::Canceled;
                    break;
                }
                a.nx = ev.x;
                a.ny = ev.y;
                if (ev.type == InputEventType::TouchUp) {
                    phase = TouchPhase::Ended;
                    break;
                }
            }
        }
        // Compared with the position at frame start: a touch that moved away and back between
        // frames is Stationary. Ended and Canceled take precedence over Moved.
        if (phase == TouchPhase::Stationary && (a.nx != px || a.ny != py)) phase = TouchPhase::Moved;
        a.phase = phase;
        // Both ends are converted with the current size, so a resize alone produces no movement.
        // At width 540 and scale 1, going from 0.5 to 0.6 gives x 324 and dx 54.
        touches_.push_back(Touch{a.id, phase, PixelX(a.nx), PixelY(a.ny), PixelX(a.nx) - PixelX(px),
                                 PixelY(a.ny) - PixelY(py)});
    }

    // New touches, in the order their downs were fed. A touch that was lifted
    // in the same frame is still reported as Began; its lift waits in the queue.
    std::vector<std::pair<std::uint64_t, int>> fresh;
    for (const auto& [id, q] : pendingTouches_) {
        if (q.empty() || q.front().event.type != InputEventType::TouchDown) continue;
        // A touch that ended in this frame is still in active_, so a new down with its id waits
        // until EndFrame has removed the old one.
        const bool known =
            std::any_of(active_.begin(), active_.end(), [id = id](const Active& a) { return a.id == id; });
        if (!known) fresh.emplace_back(q.front().seq, id);
    }
    // The map iterates by id; sorting by sequence number restores feed order. If id 1 went down
    // before id 0, id 1 is listed first.
    std::sort(fresh.begin(), fresh.end());
    for (const auto& [seq, id] : fresh) {
        auto& q = pendingTouches_[id];
        Active a;
        a.id = id;
        a.nx = q.front().event.x;
        a.ny = q.front().event.y;
        a.phase = TouchPhase::Began;
        q.pop_front();
        active_.push_back(a);
        touches_.push_back(Touch{id, TouchPhase::Began, PixelX(a.nx), PixelY(a.ny), 0.0f, 0.0f});
    }
    for (auto it = pendingTouches_.begin(); it != pendingTouches_.end();) {
        it = it->second.empty() ? pendingTouches_.erase(it) : std::next(it);
    }

    // Keys are applied all at once, in feed order. A press and release between two frames leaves
    // the key in pressed_ but not in held_, so a quick tap still registers.
    for (const InputEvent& ev : pendingKeys_) {
        if (ev.type == InputEventType::Text) {
            text_ += ev.text;
            continue;
        }
        const std::string norm = NormaliseKeyName(ev.key);
        if (ev.type == InputEventType::KeyUp) {
            held_.erase(norm);
            continue;
        }
        // Counted before the repeat check, so holding the key keeps deleting while pressed_
        // records just the first press.
        if (norm == "backspace") ++backspaces_;
        if (ev.repeat) continue;
        held_.insert(norm);
        // pressed_ filters duplicates: a key pressed twice in one frame appears once in
        // pressedOrder_, at its first position.
        if (pressed_.insert(norm).second) pressedOrder_.push_back(norm);
    }
    pendingKeys_.clear();
}

// held_ and the pending queues survive on purpose: keys stay down across frames, and events fed
// during this frame belong to the next one.
void Input::EndFrame() {
    inFrame_ = false;
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [](const Active& a) { return IsEnd(a.phase); }),
        active_.end());
    touches_.clear();
    pressed_.clear();
    pressedOrder_.clear();
    text_.clear();
    backspaces_ = 0;
}

int Input::FingersDown() const {
    return static_cast<int>(
        std::count_if(touches_.begin(), touches_.end(), [](const Touch& t) { return !IsEnd(t.phase); }));
}

// Asked every frame for every seat's keys: a frame without keys answers without spelling the name.
bool Input::KeyPressed(std::string_view name) const {
    return !pressed_.empty() && pressed_.count(NormaliseKeyName(name)) > 0;
}

void Input::ConsumeKey(std::string_view name) {
    const std::string norm = NormaliseKeyName(name);
    if (pressed_.erase(norm) == 0) return;
    // Both containers hold normalised names and must change together, or PressedKeys would still
    // list a key that KeyPressed denies.
    pressedOrder_.erase(std::remove(pressedOrder_.begin(), pressedOrder_.end(), norm), pressedOrder_.end());
}

bool Input::KeyHeld(std::string_view name) const {
    return !held_.empty() && held_.count(NormaliseKeyName(name)) > 0;
}

// Goes through KeyPressed, so a fire key taken back with ConsumeKey no longer fires.
bool Input::FirePressed(int player) const {
    for (const std::string& k : bindings_.Keys(player)) {
        if (KeyPressed(k)) return true;
    }
    return false;
}

}  // namespace platform
