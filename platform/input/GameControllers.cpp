/*
 * Gives each connected controller a numbered seat and turns its buttons into named key events.
 * HandleEvent is the entry point: a device-added event goes to Open, which takes a seat from
 * ControllerSeats and stores the handle in pads_ at seat - 1, and a removal undoes both. Button
 * events look up the seat by instance id and feed the names from KeyFor and MenuKeyFor to the
 * Input.
 */
#include "platform/input/GameControllers.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputEvent.h"

namespace platform {

// Seats are numbered from 1, so 0 can mean that none was given: the controller has one already or
// all are taken. The lowest free seat is used; if seats 1 and 2 are taken and 1 is unplugged, the
// next controller gets 1.
int ControllerSeats::Add(int instanceId) {
    if (SeatOf(instanceId) != 0) return 0;
    for (int i = 0; i < kSeats; ++i)
        if (ids_[static_cast<std::size_t>(i)] < 0) {
            ids_[static_cast<std::size_t>(i)] = instanceId;
            return i + 1;
        }
    return 0;
}

int ControllerSeats::Remove(int instanceId) {
    const int seat = SeatOf(instanceId);
    // A negative id marks a free seat. The other controllers keep their numbers, so no player
    // changes seat when someone unplugs.
    if (seat != 0) ids_[static_cast<std::size_t>(seat - 1)] = -1;
    return seat;
}

int ControllerSeats::SeatOf(int instanceId) const {
    for (int i = 0; i < kSeats; ++i)
        if (ids_[static_cast<std::size_t>(i)] == instanceId) return i + 1;
    return 0;
}

GameControllers::GameControllers() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        LogInfo(std::string("no game controllers: ") + SDL_GetError());
        return;
    }
    // Without this flag Open is not called and the destructor does not shut down a subsystem that
    // failed to start.
    started_ = true;
    // Controllers plugged in before the start arrive as device-added events too; opening them
    // there keeps one path.
}

GameControllers::~GameControllers() {
    // The handles are closed while the subsystem is still running; it is shut down after them.
    for (SDL_GameController*& pad : pads_)
        if (pad) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// All six action buttons of a seat share one key, so X or a shoulder button on seat 2 both give
// "Pad2". Start gives "Escape" from any valid seat. An empty string means the button has no key
// here.
std::string GameControllers::KeyFor(int seat, int button) {
    if (seat < 1 || seat > ControllerSeats::kSeats) return "";
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "Pad" + std::to_string(seat);
        case SDL_CONTROLLER_BUTTON_START:
            return "Escape";
        default:
            return "";
    }
}

// Here each button has its own name, such as "Pad2 Up". A and B have a key in both functions.
std::string GameControllers::MenuKeyFor(int seat, int button) {
    if (seat < 1 || seat > ControllerSeats::kSeats) return "";
    const char* name = nullptr;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            name = "A";
            break;
        case SDL_CONTROLLER_BUTTON_B:
            name = "B";
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            name = "Up";
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            name = "Down";
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            name = "Left";
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            name = "Right";
            break;
        default:
            return "";
    }
    return "Pad" + std::to_string(seat) + " " + name;
}

void GameControllers::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    // The device index shifts as controllers come and go, while the instance id stays with this
    // one and is what later events carry.
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    const int seat = seats_.Add(id);
    if (seat == 0) {
        // Every seat has a controller already (or this one sits): leave it be.
        if (seats_.SeatOf(id) == 0) SDL_GameControllerClose(pad);
        return;
    }
    pads_[static_cast<std::size_t>(seat - 1)] = pad;
    LogInfo("controller \"" + std::string(SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?") +
            "\" fires for player " + std::to_string(seat));
}

bool GameControllers::HandleEvent(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (started_) Open(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // In a removal event this field is the instance id, whereas in the added event above
            // it is a device index.
            const int seat = seats_.Remove(e.cdevice.which);
            if (seat != 0) {
                SDL_GameControllerClose(pads_[static_cast<std::size_t>(seat - 1)]);
                pads_[static_cast<std::size_t>(seat - 1)] = nullptr;
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // A controller without a seat gives 0, for which both key functions return an empty
            // string; nothing is fed, yet the event counts as handled.
            const int seat = seats_.SeatOf(e.cbutton.which);
            const auto type =
                e.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
            // One press can feed two keys: A on seat 1 sends "Pad1" and then "Pad1 A", while a
            // direction sends only its menu key. The release sends the same names as KeyUp.
            for (const std::string& key :
                 {KeyFor(seat, e.cbutton.button), MenuKeyFor(seat, e.cbutton.button)})
                if (!key.empty()) input.Feed(InputEvent::Key(type, key));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace platform
