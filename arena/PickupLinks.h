// What pickups, visitors and the skill assistants need from the layers above the arena: the
// catalogue's passengers and phrases, the floating bonus text, the random drop and two shared
// clips (campaign counts go through battle::KillReports). Kept per engine
// (engine.Service<PickupLinks>()), so two peers can run in one process; the catalogue
// installs them when it wakes. Unset parts answer with an empty catalogue, show no text and
// drop nothing, so the arena runs on its own in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Engine;
class Object;
}  // namespace platform

namespace arena {

/// The catalogue's entries that visitors read.
struct VisitorCatalogue {
    std::string astronaut1;
    std::string astronaut2;
    std::string alien1;
    std::vector<std::string> badWords;
    std::vector<std::string> badWordsAlien;
    /// Clip of a destroyed visitor and a hit astronaut.
    std::string hitAsteroid = "HitAsteroid";
    /// Clip of the shuttle's first hit.
    std::string houston = "Houston";
};

class PickupLinks {
  public:
    explicit PickupLinks(platform::Engine&) {}

    std::function<VisitorCatalogue()> catalogue;
    /// Floating text of a collected pickup at `at`, drifting toward `player` (null: it stays).
    std::function<void(platform::Object* player, platform::Object* at, const std::string& txt,
                       platform::Color clr)>
        makeBonusText;
    /// PrefabManager.RandomBonus: drops one random pickup at `at` (helpful ones twice as
    /// likely); returns it, or null when nothing was dropped.
    std::function<platform::Object*(platform::Object* at)> randomBonus;

    VisitorCatalogue Catalogue() const { return catalogue ? catalogue() : VisitorCatalogue{}; }
    void MakeBonusText(platform::Object* player, platform::Object* at, const std::string& txt,
                       platform::Color clr) const {
        if (makeBonusText) makeBonusText(player, at, txt, clr);
    }
    platform::Object* RandomBonus(platform::Object* at) const {
        return randomBonus ? randomBonus(at) : nullptr;
    }
};

}  // namespace arena
