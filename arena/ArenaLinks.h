// What the arena needs from the layers above it (the catalogue, the campaign's kill counts)
// and the scene's hazard scheduler, kept per engine so that two peers can run in one process.
// The catalogue and the campaign install their parts when they wake; unset parts answer with
// an empty catalogue and count nothing, so the arena runs on its own in tests.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Signal.h"

namespace platform {
class Engine;
}

namespace arena {

class AsteroidManager;

/// The catalogue's entries that hazards and spawners read.
struct ArenaCatalogue {
    /// Where these lists come from, for messages about bad entries ("Managers/Persistent").
    std::string source;
    std::vector<std::string> smallAsteroids;
    std::vector<std::string> asteroidPrefabs;
    /// Visitors and other non-asteroid hazards; may be empty.
    std::vector<std::string> objects;
    std::string minePrj;
    std::string minePrj1;
    std::string rickMortyPrj;
    std::string sniperBonus;
    std::string alien1;
    float pauseBetweenAsteroids = 5;
    float pauseBetweenComets = 10;
    /// Clip played when an asteroid breaks.
    std::string hitAsteroid = "HitAsteroid";
};

class ArenaLinks {
  public:
    explicit ArenaLinks(platform::Engine&) {}

    std::function<ArenaCatalogue()> catalogue;
    /// Campaign kill counts (the campaign manager connects while it lives).
    platform::Signal<> asteroidKilled;
    platform::Signal<> ufoKilled;

    /// The scene's hazard scheduler; empty when the scene has none.
    platform::Ref<AsteroidManager> asteroidManager;

    ArenaCatalogue Catalogue() const { return catalogue ? catalogue() : ArenaCatalogue{}; }
    void AsteroidKilled() { asteroidKilled.Emit(); }
    void UfoKilled() { ufoKilled.Emit(); }
};

}  // namespace arena

namespace arena {

/// The data file of the running scene, for messages ("Scenes/Fight2Local.json").
std::string SceneFile(const platform::Engine& e);

/// Tries templates for the data checks at load: each path once, built asleep under an
/// inactive holder and thrown away, so a missing file and a bad field are both caught.
class TemplateCheck {
  public:
    explicit TemplateCheck(platform::Engine& e) : e_(e) {}
    bool Broken(const std::string& path);
    /// What is wrong with a broken path, naming the template's file and field.
    std::string Fault(const std::string& path) const;

  private:
    platform::Engine& e_;
    std::map<std::string, std::string> broken_;
    std::set<std::string> fine_;
};

}  // namespace arena
