// Shared set-up of the arena tests: an engine on the arena test data with the battle and
// arena components and a catalogue that names the test templates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arena/ArenaLinks.h"
#include "arena/AsteroidManager.h"
#include "arena/BaseAsteroid.h"
#include "arena/CSpawner.h"
#include "arena/RegisterArena.h"
#include "arena/Shreder.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "battle/RegisterBattle.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"
#include "platform/core/Template.h"
#include "platform/view/RegisterView.h"
#include "tests/battle/BattleTestSupport.h"

namespace arenatest {

// Gives arena tests a ready engine and short helpers to place objects, look them up and advance
// time. An Arena registers the view, battle and arena components, starts an engine on the test
// data with a fixed seed, and hands the engine a catalogue through ArenaLinks. Nothing moves until
// a test calls Frames or RunUntil, so a test can shape objects first.
inline arena::ArenaCatalogue TestCatalogue() {
    arena::ArenaCatalogue c;
    c.source = "TestCatalogue";
    c.smallAsteroids = {"Asteroids/Small"};
    c.asteroidPrefabs = {"Asteroids/Big", "Asteroids/Small"};
    c.minePrj = "Shots/MinePrj";
    c.minePrj1 = "Shots/MinePrj1";
    c.rickMortyPrj = "Shots/UfoPrj";
    c.sniperBonus = "Pickups/Sniper";
    c.alien1 = "Pickups/Alien";
    c.pauseBetweenAsteroids = 3;
    c.pauseBetweenComets = 4;
    return c;
}

struct Arena {
    std::unique_ptr<platform::Engine> e;
    arena::ArenaCatalogue catalogue = TestCatalogue();

    explicit Arena(std::uint64_t seed = 7) {
        auto& r = platform::ComponentRegistry::Get();
        platform::RegisterViewComponents(r);
        RegisterBattleComponents(r);
        arena::RegisterArenaComponents(r);
        platform::EngineConfig cfg;
        cfg.seed = seed;
        cfg.resourceDir = SPINSHOT_TEST_DATA "/arena";
        e = std::make_unique<platform::Engine>(cfg);
        // Reads the member at call time, so a test may edit catalogue after construction. The
        // captured pointer means an Arena must stay where it was built.
        e->Service<arena::ArenaLinks>().catalogue = [this] { return catalogue; };
    }

    platform::Object* Make(const char* path, platform::Vec2 pos = {}, float rot = 0) {
        return e->Templates().InstantiateOrThrow(path, pos, rot, nullptr);
    }
    arena::BaseAsteroid* Asteroid(const char* path, platform::Vec2 pos = {}, float rot = 0) {
        return Make(path, pos, rot)->GetComponent<arena::BaseAsteroid>();
    }
    battle::BattlePlanet* Planet(platform::Vec2 pos, float rot, int layer) {
        auto* p = Make("Planets/TestPlanet", pos, rot)->GetComponent<battle::BattlePlanet>();
        // The layer is set before InitializeLocally runs; tests use 6 for the lower planet and 7
        // for the upper.
        p->SetLayer(layer);
        p->InitializeLocally();
        return p;
    }
    /// Live objects whose name is `name`.
    std::vector<platform::Object*> Named(const std::string& name) const {
        std::vector<platform::Object*> out;
        // Skips objects already marked for destruction, so counts are right within the frame of a
        // hit.
        for (platform::Object* o : e->Objects())
            if (!o->IsDestroying() && o->name == name) out.push_back(o);
        return out;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Tick(e->Config().frameStep);
    }
    void RunUntil(double seconds) {
        while (e->Time() < seconds - 1e-9) e->Tick(e->Config().frameStep);
    }
};

}  // namespace arenatest
