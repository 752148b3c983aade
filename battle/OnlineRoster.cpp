/*
 * Keeps planets in slots by player id, skipping empty slots on reading.
 */
#include "battle/OnlineRoster.h"

#include "battle/BattlePlanet.h"

namespace battle {

bool OnlineRoster::Put(int id, BattlePlanet* planet) {
    // Ids start at 1: with two slots, 1 and 2 fit while 0 and 3 are refused.
    if (id < 1 || static_cast<std::size_t>(id) > players.size()) return false;
    players[static_cast<std::size_t>(id - 1)] = platform::MakeRef(planet);
    return true;
}

BattlePlanet* OnlineRoster::Get(int id) const {
    // Matches the planet's own id, not its slot.
    for (const auto& p : players)
        if (BattlePlanet* b = p.get(); b && b->id == id) return b;
    return nullptr;
}

std::vector<BattlePlanet*> OnlineRoster::Planets() const {
    std::vector<BattlePlanet*> out;
    for (const auto& p : players)
        if (BattlePlanet* b = p.get()) out.push_back(b);
    return out;
}

}  // namespace battle
