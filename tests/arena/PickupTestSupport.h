// Shared set-up of the pickup, visitor and drone tests: an engine on the game's real resources with every
// game component registered and the catalogue awake, planets made from the real planet templates, shots and
// pickups from the real templates, and helpers that run game time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arena/Bonus.h"
#include "arena/PickupLinks.h"
#include "arena/RegisterArena.h"
#include "arena/RegisterPickups.h"
#include "arena/SkillAssistants.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "battle/RegisterBattle.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"
#include "platform/core/Template.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/RegisterView.h"
#include "tests/battle/BattleTestSupport.h"

namespace pickuptest {

/// The catalogue as the game's data has it, for an arena without the catalogue component.
inline battle::CataloguePaths Catalogue() {
    battle::CataloguePaths c;
    c.goodBonuses = {"Pickups/PierceShot",    "Pickups/DoubleShot",     "Pickups/ShieldRestore",
                     "Pickups/Heal",          "Pickups/Ammo",           "Pickups/SniperMode",
                     "Pickups/YellowCrystal", "Pickups/BrakeEfficiency"};
    c.badBonuses = {"Pickups/ShieldOff", "Pickups/AsteroidAttack", "Pickups/SlowTime"};
    c.sniperBonus = "Pickups/SniperMode";
    c.shieldRespawnBonus = "Pickups/RespawnShield";
    return c;
}

struct PickupArena {
    std::unique_ptr<platform::Engine> e;
    /// Floating bonus texts asked for: text and whether it had a planet to drift to.
    std::vector<std::pair<std::string, bool>> texts;
    /// Pickups dropped through the catalogue's random drop.
    int drops = 0;

    explicit PickupArena(std::uint64_t seed = 1) {
        auto& r = platform::ComponentRegistry::Get();
        arena::RegisterArenaComponents(r);  // and the battle's and the engine's below it
        platform::EngineConfig cfg;
        cfg.seed = seed;
        cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
        e = std::make_unique<platform::Engine>(cfg);
        arena::InstallSkillAssistants(*e);
        battletest::Fake(*e).catalogue = [] { return Catalogue(); };
        auto& links = e->Service<arena::PickupLinks>();
        links.catalogue = [] {
            arena::VisitorCatalogue c;
            c.astronaut1 = "Visitors/Astronaut1";
            c.astronaut2 = "Visitors/Astronaut2";
            c.alien1 = "Visitors/Alien";
            c.badWords = {"Hey!", "Ouch!"};
            c.badWordsAlien = {"Zorg!"};
            return c;
        };
        links.makeBonusText = [this](platform::Object* player, platform::Object*, const std::string& txt,
                                     platform::Color) { texts.emplace_back(txt, player != nullptr); };
        platform::Engine* eng = e.get();
        links.randomBonus = [this, eng](platform::Object* at) -> platform::Object* {
            ++drops;
            auto c = Catalogue();
            return eng->Instantiate(c.goodBonuses[static_cast<std::size_t>(drops) % c.goodBonuses.size()],
                                    at->Position(), 0);
        };
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) e->Tick(e->Config().frameStep);
    }
    void Run(double seconds) {
        double end = e->Time() + seconds;
        while (e->Time() < end - 1e-9) e->Tick(e->Config().frameStep);
    }

    battle::BattlePlanet* Planet(platform::Vec2 pos, float rot, int layer,
                                 const char* path = "Planets/Planet1") {
        platform::Object* o = e->Templates().InstantiateOrThrow(path, {pos.x, pos.y, 0}, rot, nullptr);
        auto* p = o->GetComponent<battle::BattlePlanet>();
        p->SetLayer(layer);
        p->InitializeLocally();
        return p;
    }

    template <class T>
    T* Make(const std::string& path, platform::Vec2 pos, float rot = 0) {
        platform::Object* o = e->Templates().InstantiateOrThrow(path, {pos.x, pos.y, 0}, rot, nullptr);
        return o->GetComponent<T>();
    }

    /// A started shot of `owner` at pos, flying along `heading` degrees (0 = +x).
    battle::Projectile* Shot(battle::BattlePlanet* owner, platform::Vec2 pos, float heading, int layer) {
        // Started in a far corner, so its first frame meets nothing; then put in place.
        auto* p = Make<battle::Projectile>("Shots/BlueShot", {-30, 30}, heading + 180.0f);
        p->object()->SetLayer(layer);
        p->localOwner = platform::MakeRef(owner);
        platform::Ref<battle::Projectile> keep = platform::MakeRef(p);
        Frames(1);
        EXPECT_TRUE(keep.get()) << "the shot met something in its first frame";
        p->object()->SetPosition({pos.x, pos.y, 0});
        return p;
    }

    /// The hit rule of shot p against the object o, as a trigger contact delivers it.
    static void Hit(battle::Projectile* p, platform::Object* o) {
        p->OnTriggerEnter2D(*o->GetComponent<platform::Collider2D>());
    }

    template <class T>
    std::vector<T*> All() const {
        return e->FindAll<T>();
    }
    /// Live objects carrying a T (not marked for destruction).
    template <class T>
    int Count() const {
        int n = 0;
        for (T* t : e->FindAll<T>(true))
            if (!t->object()->IsDestroying()) ++n;
        return n;
    }
};

}  // namespace pickuptest
