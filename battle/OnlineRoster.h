// The planets of the running online match by player id (players[id - 1]), one per engine
// (Engine::Service<OnlineRoster>()). A planet enters it when its "Initialize" arrives; the
// online match manager clears it when "Fight" starts.
#pragma once

#include <vector>

#include "platform/core/Ref.h"

namespace platform {
class Engine;
}

namespace battle {

class BattlePlanet;

struct OnlineRoster {
    explicit OnlineRoster(platform::Engine&) {}
    std::vector<platform::Ref<BattlePlanet>> players;

    /// Sizes the table for a room of n players and empties it.
    void Reset(int n) { players.assign(n > 0 ? static_cast<std::size_t>(n) : 0, {}); }
    /// Puts planet at id - 1; false for an id outside the table.
    bool Put(int id, BattlePlanet* planet);
    /// The planet with that id, or null.
    BattlePlanet* Get(int id) const;
    /// The planets present, in id order.
    std::vector<BattlePlanet*> Planets() const;
};

}  // namespace battle
