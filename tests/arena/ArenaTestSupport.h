// Shared set-up of the arena tests: an engine on the game's real resources with every game
// component registered and the catalogue awake, planets made from the real planet templates,
// shots and pickups from the real templates, and helpers that run game time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../flow/FlowTestSupport.h"
#include "arena/Bonus.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Template.h"

namespace arenatest {

struct Arena {
    std::unique_ptr<platform::Engine> e;

    explicit Arena(std::uint64_t seed = 1, bool withCatalogue = true) : e(flowtest::MakeGameEngine(seed)) {
        if (withCatalogue) e->Templates().InstantiateOrThrow("Managers/Persistent", {}, 0, nullptr);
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

}  // namespace arenatest
