// SDL game controllers: one a seat, in the order they are plugged in (the first is player 1's).
// A face or shoulder button is that seat's fire key "Pad1" to "Pad4" (bound like any key in
// resources/Input/Keys.json, recorded and replayed like one); Start is Escape (pause). For the
// menus A, B and the D-pad are also the keys "PadN A", "PadN B", "PadN Up" ... "PadN Right"
// (A and B come after the fire key, in the same frame; the interface takes both when it acts).
#pragma once

#include <SDL.h>

#include <array>
#include <string>

namespace platform {

class Input;

/// Which controller sits at which seat; no SDL calls, so it can be tested on its own.
class ControllerSeats {
  public:
    static constexpr int kSeats = 4;
    /// Seats a new controller at the first free seat (1 to 4); 0 when all are taken or it sits already.
    int Add(int instanceId);
    /// Frees the controller's seat; returns it, or 0 for an unknown controller.
    int Remove(int instanceId);
    /// The seat of a controller, 0 when it has none.
    int SeatOf(int instanceId) const;

  private:
    std::array<int, kSeats> ids_{-1, -1, -1, -1};
};

class GameControllers {
  public:
    /// Starts SDL's controller support and seats the controllers already plugged in. Fails
    /// quietly: without it there are just no controllers.
    GameControllers();
    ~GameControllers();
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    /// Takes controller events (plug, unplug, buttons) and turns buttons into keys of `input`;
    /// returns whether the event was a controller's.
    bool HandleEvent(const SDL_Event& e, Input& input);

    /// The key a button of the controller at `seat` stands for ("" for none).
    static std::string KeyFor(int seat, int button);
    /// The menu key a button of the controller at `seat` stands for ("" for none).
    static std::string MenuKeyFor(int seat, int button);

  private:
    void Open(int deviceIndex);
    ControllerSeats seats_;
    std::array<SDL_GameController*, ControllerSeats::kSeats> pads_{};
    bool started_ = false;
};

}  // namespace platform
