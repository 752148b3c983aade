// The hazards of the real local scenes: their data loads cleanly, every kind drifts in from
// the edge, breaks as it should, and whatever leaves the arena is removed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "FlowTestSupport.h"
#include "arena/ArenaLinks.h"
#include "arena/AsteroidManager.h"
#include "arena/BaseAsteroid.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "platform/core/Physics.h"
#include "platform/core/Template.h"
#include "progress/PrefabManager.h"

using arena::AsteroidManager;
using arena::BaseAsteroid;

// Plays each local scene for a minute of game time on a fixed seed and tallies what its scheduler
// releases; two further tests then instantiate the hazard templates one by one and hurry the
// scheduler through the asteroid-attack bonus. In the first test an object is known by its id, so
// a hazard in play for many frames counts once and its starting place is judged on the first frame
// it is seen. Stderr is captured around loading and play alike, so a data error at a late release
// also fails the scene.
TEST(HazardScenes, EveryLocalSceneReleasesHazardsFromItsEdgesWithoutDataErrors) {
    for (const char* scene : {"Fight2Local", "Fight2AI", "Fight4Local"}) {
        auto e = flowtest::MakeGameEngine(11);
        testing::internal::CaptureStderr();
        e->LoadSceneNow(scene);
        std::set<std::string> kinds;
        std::set<std::uint64_t> seen;
        int comets = 0, hazards = 0, beyondEdge = 0;
        while (e->Time() < 60) {
            e->Tick(e->Config().frameStep);
            for (BaseAsteroid* b : e->FindAll<BaseAsteroid>())
                if (seen.insert(b->object()->Id()).second && !b->isRandom) {
                    // Objects flagged isRandom have been marked as seen but are left out of the
                    // tallies, so they do not disturb the comparison of hazards with beyondEdge.
                    ++hazards;
                    kinds.insert(b->object()->name);
                    if (std::abs(b->object()->Position().x) > 4.5f) ++beyondEdge;
                }
            // Comets are projectiles, not BaseAsteroids, hence the second search. isComet is
            // tested first, so ordinary shots never enter the set.
            for (battle::Projectile* p : e->FindAll<battle::Projectile>())
                if (p->isComet && seen.insert(p->object()->Id()).second) ++comets;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("error"), std::string::npos) << scene << ": " << err;
        ASSERT_NE(AsteroidManager::Instance(), nullptr) << scene;
        EXPECT_GE(kinds.size(), 4u) << scene;
        EXPECT_GE(hazards, 10) << scene;
        EXPECT_EQ(beyondEdge, hazards) << scene << ": hazards appear outside the view";
        EXPECT_GE(comets, 2) << scene;
        // Nothing piles up outside: the boundary removed what left. What is in view says so
        // (the online bot aims only at visible targets).
        int inView = 0;
        for (BaseAsteroid* b : e->FindAll<BaseAsteroid>()) {
            platform::Vec3 p = b->object()->Position();
            // The band between this box and 6.5 is left unjudged, since a hazard there may be
            // partly in view: one at x = 5 is held to neither answer.
            if (std::abs(p.x) < 3.5f && std::abs(p.y) < 6.5f) {
                ++inView;
                EXPECT_TRUE(b->IsVisible()) << scene;
            }
            if (std::abs(p.x) > 6.5f) {
                EXPECT_FALSE(b->IsVisible()) << scene;
            }
            EXPECT_LT(std::abs(p.x), 9.0f) << scene;
            EXPECT_LT(std::abs(p.y), 12.0f) << scene;
        }
        EXPECT_GT(inView, 0) << scene;
    }
}

TEST(HazardScenes, CatalogueHoldsEveryKindAndTheyBehave) {
    auto e = flowtest::MakeGameEngine(3);
    e->LoadSceneNow("Fight2Local");
    arena::ArenaCatalogue cat = e->Service<arena::ArenaLinks>().Catalogue();
    std::map<std::string, int> count;
    // A set, because a path may stand in both lists and should be counted once.
    std::set<std::string> all(cat.asteroidPrefabs.begin(), cat.asteroidPrefabs.end());
    all.insert(cat.smallAsteroids.begin(), cat.smallAsteroids.end());
    for (const std::string& path : all) {
        platform::Object* o = e->Templates().InstantiateOrThrow(path, {0, 0, 0}, 0, nullptr);
        auto* b = o->GetComponent<BaseAsteroid>();
        ASSERT_NE(b, nullptr) << path;
        EXPECT_EQ(o->Layer(), e->physics().NameToLayer("hazards")) << path;
        // The first flag that holds decides, in the order big, mine, ufo; "small" is what remains
        // when none is set.
        std::string kind = b->isBig ? "big" : b->isMine1 ? "mine" : b->isUfo ? "ufo" : "small";
        ++count[kind];
        EXPECT_FALSE(b->breakEffect.empty()) << path;
        EXPECT_TRUE(e->Templates().Exists(b->breakEffect)) << path;
        ASSERT_TRUE(b->audioSource) << path;
        if (b->isUfo) {
            ASSERT_TRUE(b->gunPoint && b->ufoRedSign && b->ufoGreenSign && b->upright) << path;
            // The muzzle is outside the hull, so a UFO never shoots itself.
            float r = o->GetComponent<platform::CircleCollider2D>()->radius;
            // The gap is measured from the centre: a hull of radius 0.5 needs its muzzle more than
            // 0.6 away.
            EXPECT_GT((b->gunPoint->Position().xy() - o->Position().xy()).Length(), r + 0.1f) << path;
        }
        e->Destroy(o);
    }
    EXPECT_GE(count["big"], 3);
    EXPECT_GE(count["small"], 4);
    EXPECT_GE(count["mine"], 2);
    EXPECT_GE(count["ufo"], 2);
    EXPECT_EQ(cat.smallAsteroids.size(), 4u);
    EXPECT_TRUE(e->Templates().Exists(cat.minePrj) && e->Templates().Exists(cat.minePrj1));
    EXPECT_NE(cat.minePrj, cat.minePrj1) << "the burst alternates two looks";
}

TEST(HazardScenes, AsteroidAttackBonusHurriesTheScenesScheduler) {
    auto e = flowtest::MakeGameEngine(4);
    e->LoadSceneNow("Fight2AI");
    flowtest::Frames(*e, 2);
    AsteroidManager* m = AsteroidManager::Instance();
    ASSERT_NE(m, nullptr);
    // Read before the bonus, since the pause itself changes and must come back to this very value.
    const float normal = m->PauseBetweenAsteroids();
    battle::MatchContext::AsteroidAttack(*e);
    EXPECT_FLOAT_EQ(m->PauseBetweenAsteroids(), AsteroidManager::kAttackPause);
    // A condition that never holds makes RunUntil play the full 10.5 seconds, by which time the
    // attack must be over.
    flowtest::RunUntil(
        *e, [] { return false; }, 10.5);
    EXPECT_FLOAT_EQ(m->PauseBetweenAsteroids(), normal);
}
