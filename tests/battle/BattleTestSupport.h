// Shared set-up of the battle tests: an engine on the battle test data, the battle
// components, a damageable stand-in that records what the hit rules told it, and planets
// created from the test template.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/BattlePlanet.h"
#include "battle/BattleServices.h"
#include "battle/IDamageable.h"
#include "battle/MatchContext.h"
#include "battle/PickupLink.h"
#include "battle/Projectile.h"
#include "battle/RegisterBattle.h"
#include "battle/Shield.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"
#include "platform/core/Template.h"
#include "platform/view/RegisterView.h"

namespace battletest {

/// Stands in for every damageable kind; remembers each call. As a Bonus it carries the
/// pickup's fields too.
class TestTarget : public platform::Component, public battle::IDamageable, public battle::BonusFields {
  public:
    // MakeTarget overwrites this for targets built in code; a target that comes from a template
    // can get it through Reflect.
    ObjectType kind = ObjectType::Asteroid;
    bool visible = true;
    // One text per call, in call order. The overloads stay apart: no argument gives
    // "DamageAsteroid()", an object gives "DamageAsteroid(tr)", and player id 4 would give
    // "DamageAsteroid(4)". Tests compare the whole list, so an extra call fails them just as a
    // missing one does.
    std::vector<std::string> calls;
    // Null both before a call and after a call that passed null, so a test expecting null must
    // look at calls as well.
    platform::Object* lastTr = nullptr;
    platform::Vec2 punch{};
    battle::BattlePlanet* controlTarget = nullptr;

    // Makes these fields available by name. bonusType and isBotTarget are inherited from
    // BonusFields; ownerSet, localOwner and damaged are left out, and tests read those as results
    // of a hit.
    static void Reflect(platform::Fields<TestTarget>& f) {
        f("kind", &TestTarget::kind);
        f("bonusType", &TestTarget::bonusType);
        f("isBotTarget", &TestTarget::isBotTarget);
    }
    void DamageAsteroid() override { calls.push_back("DamageAsteroid()"); }
    // Only records the call: it neither destroys the object nor sets damaged. If damaged is true
    // after a hit, the hit rules themselves have set it.
    void DamageAsteroid(platform::Object* tr) override {
        calls.push_back("DamageAsteroid(tr)");
        lastTr = tr;
    }
    void MakePunch(platform::Vec2 d) override {
        calls.push_back("MakePunch");
        punch = d;
    }
    void DamageAsteroid(int playerId) override {
        calls.push_back("DamageAsteroid(" + std::to_string(playerId) + ")");
    }
    ObjectType ReturnType() override { return kind; }
    platform::Object* ReturnGameObject() override { return object(); }
    void TakeControl(battle::BattlePlanet* t) override {
        calls.push_back("TakeControl");
        controlTarget = t;
    }
    void JustDestroy() override { calls.push_back("JustDestroy"); }
    // Tests flip the field between two aim attempts to change visibility without moving the
    // target.
    bool IsVisible() override { return visible; }
};

/// The battle's services as one test wants them, for one engine: an answer the test sets wins,
/// the others are the services' own (local play, nothing else there).
struct Fakes {
    std::function<void()> stopLocalGame, updateLeader, manageSlowTime;
    std::function<float()> timeSlowTimer;
    std::function<bool()> isTraining;
    std::function<std::vector<battle::BattlePlanet*>()> localPlanets;
    std::function<battle::SkillList()> savedSkills;
    std::function<void()> addYellowCrystal;
    std::function<battle::CataloguePaths()> catalogue;
    std::function<void(platform::Vec3, platform::Color)> makeSparks;
    std::function<void(platform::Vec3, float, platform::Color, float)> makeBurst;
    std::function<void(platform::Object*, platform::Object*, const std::string&, platform::Color)>
        makeScoreText;

    explicit Fakes(platform::Engine& e) {
        platform::StandIn<battle::MatchFlow>(e, std::make_shared<Flow>(*this));
        platform::StandIn<battle::LocalMatch>(e, std::make_shared<Local>(*this));
        platform::StandIn<battle::SkillStore>(e, std::make_shared<Skills>(*this));
        platform::StandIn<battle::Catalogue>(e, std::make_shared<Shop>(*this));
    }

  private:
    struct Flow final : battle::MatchFlow {
        explicit Flow(Fakes& fakes) : f(fakes) {}
        // The emptiness test has to come first, because calling an empty std::function throws
        // std::bad_function_call. The other overrides guard their calls in the same way.
        bool IsTraining() const override { return f.isTraining && f.isTraining(); }
        float TimeSlowTimer() const override { return f.timeSlowTimer ? f.timeSlowTimer() : 0.0f; }
        void StopLocalGame() override {
            if (f.stopLocalGame) f.stopLocalGame();
        }
        void UpdateLeader() override {
            if (f.updateLeader) f.updateLeader();
        }
        void ManageSlowTime() override {
            if (f.manageSlowTime) f.manageSlowTime();
        }
        Fakes& f;
    };
    struct Local final : battle::LocalMatch {
        explicit Local(Fakes& fakes) : f(fakes) {}
        std::vector<battle::BattlePlanet*> LocalPlanets() override {
            return f.localPlanets ? f.localPlanets() : std::vector<battle::BattlePlanet*>{};
        }
        Fakes& f;
    };
    struct Skills final : battle::SkillStore {
        explicit Skills(Fakes& fakes) : f(fakes) {}
        battle::SkillList SavedSkills() const override {
            return f.savedSkills ? f.savedSkills() : battle::SkillList{};
        }
        void AddYellowCrystal() override {
            if (f.addYellowCrystal) f.addYellowCrystal();
        }
        Fakes& f;
    };
    struct Shop final : battle::Catalogue {
        explicit Shop(Fakes& fakes) : f(fakes) {}
        // With no answer set, the paths are a default-constructed CataloguePaths; tests that need
        // pickups or mine shots supply their own.
        battle::CataloguePaths Paths() const override {
            return f.catalogue ? f.catalogue() : battle::CataloguePaths{};
        }
        void MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size) override {
            if (f.makeBurst) f.makeBurst(pos, rot, clr, size);
        }
        void MakeSparks(platform::Vec3 pos, platform::Color clr) override {
            if (f.makeSparks) f.makeSparks(pos, clr);
        }
        void MakeScoreText(platform::Object* player, platform::Object* at, const std::string& txt,
                           platform::Color clr) override {
            if (f.makeScoreText) f.makeScoreText(player, at, txt, clr);
        }
        Fakes& f;
    };
};

/// The engine's fakes (made, and installed, on first use).
inline Fakes& Fake(platform::Engine& e) { return e.Service<Fakes>(); }

// Registration goes to the registry behind Get(), not to the engine, so it is repeated with every
// engine a test makes. It comes before the engine is built, and TestTarget is added under its own
// name so that templates can use it. The fixed default seed gives each test the same starting
// point for random choices.
inline std::unique_ptr<platform::Engine> MakeEngine(std::uint64_t seed = 7) {
    auto& r = platform::ComponentRegistry::Get();
    platform::RegisterViewComponents(r);
    RegisterBattleComponents(r);
    r.Add<TestTarget>("TestTarget");
    platform::EngineConfig cfg;
    cfg.seed = seed;
    // The macro must expand to a string literal, since the folder is joined to it by literal
    // concatenation at compile time.
    cfg.resourceDir = SPINSHOT_TEST_DATA "/battle";
    auto e = std::make_unique<platform::Engine>(cfg);
    return e;
}

/// Creates a planet from a template, on a player's layer, set up for local play.
inline battle::BattlePlanet* MakePlanet(platform::Engine& e, platform::Vec2 pos, float rot, int layer,
                                        const char* path = "Planets/TestPlanet") {
    platform::Object* o = e.Templates().InstantiateOrThrow(path, pos, rot, nullptr);
    auto* p = o->GetComponent<battle::BattlePlanet>();
    // The layer is set before initialisation, so start-up code already sees which player the
    // planet belongs to.
    p->SetLayer(layer);
    p->InitializeLocally();
    return p;
}

/// A shot from the test template, started (it flies from the next physics step).
inline battle::Projectile* MakeShot(platform::Engine& e, platform::Vec2 pos, float rot, int layer,
                                    battle::BattlePlanet* owner = nullptr,
                                    const char* path = "Shots/TestShot") {
    platform::Object* o = e.Templates().InstantiateOrThrow(path, pos, rot, nullptr);
    o->SetLayer(layer);
    auto* p = o->GetComponent<battle::Projectile>();
    // A null owner is accepted and gives an empty reference. No tick happens in here, so the
    // caller can still change the shot before its first step.
    p->localOwner = platform::MakeRef(owner);
    return p;
}

/// A stand-in target with a trigger collider.
inline TestTarget* MakeTarget(platform::Engine& e, platform::Vec2 pos, battle::ObjectType kind,
                              int layer = 10) {
    platform::Object* o = e.CreateObject("Target");
    o->SetPosition(pos);
    o->SetLayer(layer);
    auto* c = o->AddComponent<platform::CircleCollider2D>();
    // With this radius a target at height 1 spans 0.7 to 1.3, and one at height 3 begins at 2.7,
    // within the bot's default aiming ray of 7.
    c->radius = 0.3f;
    c->isTrigger = true;
    auto* t = o->AddComponent<TestTarget>();
    t->kind = kind;
    return t;
}

// Advances by a count of frames, whereas RunUntil takes an absolute game time. Both pass the
// configured step, so results do not depend on the speed of the machine.
inline void Frames(platform::Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.Tick(e.Config().frameStep);
}

/// Runs until `seconds` of game time have passed since the engine started.
inline void RunUntil(platform::Engine& e, double seconds) {
    while (e.Time() < seconds - 1e-9) e.Tick(e.Config().frameStep);
}

}  // namespace battletest
