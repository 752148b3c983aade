// The hazard scheduler (pool, visitor rule, pace, hurry, bad data) and the spawners.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ArenaTestSupport.h"

using namespace arenatest;
using arena::AsteroidManager;
using arena::CSpawner;
using battle::MatchContext;
using platform::Object;

namespace {

/// A scheduler built by hand so a test can shape its data before it wakes.
struct Scheduler {
    Arena& a;
    Object* root;
    AsteroidManager* m;
    Object* spawn;
    Object* cometSpawn;
    explicit Scheduler(Arena& arena, bool hazards = true, bool comets = false) : a(arena) {
        root = a.e->CreateObject("Hazards");
        // Inactive before the manager is added, so its wake-up code waits for Wake() and sees
        // whatever the test changed in between.
        root->SetActive(false);
        spawn = a.e->CreateObject("S0", root);
        spawn->SetPosition({-4, 0});
        // Turning by -90 degrees points the local up axis (0, 1) at (1, 0), so hazards released on
        // the left at x = -4 head towards +x.
        spawn->SetRotation(-90);
        cometSpawn = a.e->CreateObject("C0", root);
        cometSpawn->SetPosition({0, -7});
        m = root->AddComponent<AsteroidManager>();
        m->asteroidSpawns = {spawn->ref()};
        m->cometSpawns = {cometSpawn->ref()};
        // Comet templates sit on the component itself, while the asteroid pool is built from the
        // arena's catalogue at wake.
        m->cometPrefabs = {"Comets/Comet"};
        m->asteroidsActive = hazards;
        m->cometsActive = comets;
    }
    void Wake() { root->SetActive(true); }
};

/// Times at which new objects of these names appeared, while running until `until`.
std::vector<double> Appearances(Arena& a, const std::set<std::string>& names, double until) {
    std::vector<double> times;
    std::set<std::uint64_t> seen;
    // Objects that exist at the start are marked as seen, so a second call in the same test
    // reports just the newcomers.
    for (Object* o : a.e->Objects()) seen.insert(o->Id());
    while (a.e->Time() < until) {
        // Stepping a single frame at a time makes the recorded time exact to one frame, which is
        // why callers allow 0.02 s.
        a.Frames(1);
        for (Object* o : a.e->Objects())
            if (names.count(o->name) && seen.insert(o->Id()).second) times.push_back(a.e->Time());
    }
    return times;
}

// Returns what fn writes to stderr. GoogleTest permits one stderr capture at a time, so fn must
// not start another.
std::string Captured(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// Two asteroids at three entries and three visitors at two give 2 * 3 + 3 * 2 = 12 entries.
TEST(AsteroidManager, PoolWeighsAsteroidsThreeAndVisitorsTwo) {
    Arena a;
    a.catalogue.asteroidPrefabs = {"Asteroids/Big", "Asteroids/Small"};
    a.catalogue.objects = {"Visitors/Tesla", "Visitors/RickMorty", "Visitors/Shuttle"};
    Scheduler s(a);
    s.Wake();
    std::map<std::string, int> count;
    for (auto& p : s.m->asteroidPrefabs1) ++count[p];
    EXPECT_EQ(s.m->asteroidPrefabs1.size(), 12u);
    EXPECT_EQ(count["Asteroids/Big"], 3);
    EXPECT_EQ(count["Asteroids/Small"], 3);
    EXPECT_EQ(count["Visitors/Tesla"], 2);
    EXPECT_EQ(AsteroidManager::Instance(), s.m);
}

TEST(AsteroidManager, OneVisitorOfAKindAtATimeAndTheKindIsCaseSensitive) {
    // The match is on part of the name, as "V/Tesla2" shows, and the visitor is spelt with a small
    // s.
    EXPECT_EQ(AsteroidManager::Classify("Visitors/sputnik"), AsteroidManager::Kind::Sputnik);
    EXPECT_EQ(AsteroidManager::Classify("Visitors/Sputnik"), AsteroidManager::Kind::Plain);
    EXPECT_EQ(AsteroidManager::Classify("V/Tesla2"), AsteroidManager::Kind::Tesla);
    EXPECT_EQ(AsteroidManager::Classify("V/RickMorty"), AsteroidManager::Kind::RickMorty);
    EXPECT_EQ(AsteroidManager::Classify("V/Shuttle"), AsteroidManager::Kind::Shuttle);

    Arena a;
    a.catalogue.asteroidPrefabs = {"Asteroids/Small"};
    a.catalogue.objects = {"Visitors/Tesla", "Visitors/Sputnik"};
    // Timed hazards are off, so the objects counted below come from the direct ReleaseHazard calls
    // alone.
    Scheduler s(a, false);
    s.Wake();
    int teslas = 0;
    for (int i = 0; i < 60; ++i) {
        // No frame runs between these releases, so the first Tesla cannot fly off and free its
        // kind halfway through.
        Object* o = s.m->ReleaseHazard();
        ASSERT_TRUE(o);
        if (o->name == "Tesla") ++teslas;
    }
    EXPECT_EQ(teslas, 1) << "a second Tesla while the first lives";
    EXPECT_FALSE(s.m->Sputnik) << "a capital S is a plain hazard";
    EXPECT_GT(a.Named("Sputnik").size(), 1u);
    // Once it is gone the kind is free again.
    a.e->Destroy(s.m->Tesla.get());
    // The frame lets the destruction finish before the manager's reference is read.
    a.Frames(1);
    EXPECT_FALSE(s.m->Tesla);
    for (int i = 0; i < 60 && !s.m->Tesla; ++i) s.m->ReleaseHazard();
    EXPECT_TRUE(s.m->Tesla);
}

TEST(AsteroidManager, ReleasesOnePauseAfterWakeAlongTheSpawnPointsUpAxis) {
    Arena a;
    a.catalogue.asteroidPrefabs = {"Asteroids/Small"};
    Scheduler s(a, true, true);
    s.Wake();
    auto hazards = Appearances(a, {"Small"}, 3.2);
    ASSERT_EQ(hazards.size(), 1u);
    // The first release comes one full pause (3 s) after waking, not at the wake itself; the next
    // would be due at 6 s, beyond the 3.2 s window.
    EXPECT_NEAR(hazards[0], 3.0, 0.02);
    Object* rock = a.Named("Small").front();
    // Heading +x (the spawn point's up) give or take the launch's 10 degrees.
    platform::Vec2 heading = rock->Right() * -1.0f;
    // The cosine of 10 degrees is about 0.985, so 0.98 admits the whole launch spread with a
    // little room for rounding.
    EXPECT_GT(heading.x, 0.98f);
    auto comets = Appearances(a, {"Comet"}, 4.2);
    ASSERT_EQ(comets.size(), 1u);
    EXPECT_NEAR(comets[0], 4.0, 0.02);
}

TEST(AsteroidManager, AsteroidAttackHurriesForTenSecondsAfterTheRunningWait) {
    Arena a;
    a.catalogue.asteroidPrefabs = {"Asteroids/Small"};
    Scheduler s(a);
    s.Wake();
    // Traced: a release at 3 starts a wait until 6, and the bonus at 4.5 hurries until 14.5. From
    // 6 on, releases come 0.4 s apart up to 14.4 and 14.8. The wait begun at 14.8 is a normal one,
    // so the next release falls at about 17.8, just inside the 18 s window.
    a.RunUntil(4.5);
    MatchContext::AsteroidAttack(*a.e);
    EXPECT_FLOAT_EQ(s.m->PauseBetweenAsteroids(), 0.4f);
    auto t = Appearances(a, {"Small"}, 18.0);
    ASSERT_GE(t.size(), 4u);
    EXPECT_NEAR(t[0], 6.0, 0.02) << "the running wait is not shortened";
    std::size_t i = 1;
    // The pause is chosen when a wait begins, so the test goes by the time of the previous
    // release, not of the one being checked.
    for (; i < t.size() && t[i - 1] < 14.5; ++i) EXPECT_NEAR(t[i] - t[i - 1], 0.4, 0.02) << i;
    ASSERT_LT(i, t.size());
    EXPECT_NEAR(t[i] - t[i - 1], 3.0, 0.02) << "the first wait after the hurry is normal again";
    EXPECT_FLOAT_EQ(s.m->PauseBetweenAsteroids(), 3.0f);
    // A second bonus during a hurry restarts its ten seconds.
    MatchContext::AsteroidAttack(*a.e);
    a.RunUntil(a.e->Time() + 8);
    MatchContext::AsteroidAttack(*a.e);
    a.RunUntil(a.e->Time() + 8);
    // Sixteen seconds after the first of these bonuses the pause is still short; without the
    // restart it would have ended after ten.
    EXPECT_FLOAT_EQ(s.m->PauseBetweenAsteroids(), 0.4f);
}

TEST(AsteroidManager, WithoutASchedulerTheBonusDoesNothing) {
    Arena a;
    // Also shows that a scheduler from an earlier test's engine does not linger as the instance.
    EXPECT_EQ(AsteroidManager::Instance(), nullptr);
    MatchContext::AsteroidAttack(*a.e);
    a.Frames(2);
}

TEST(AsteroidManager, EmptyVisitorListStillReleasesAsteroids) {
    Arena a;
    a.catalogue.objects = {};
    Scheduler s(a);
    s.Wake();
    // With a 3 s pause, releases fall at 3, 6 and 9.
    a.RunUntil(10);
    EXPECT_GE(a.e->FindAll<arena::BaseAsteroid>().size() + a.Named("Small").size(), 3u);
}

TEST(AsteroidManager, BadDataSwitchesOffOnlyItsFeatureWithAMessage) {
    struct Case {
        const char* name;
        // Runs after the scheduler is built and before it wakes, the one moment when both
        // catalogue and component data can still be spoilt.
        std::function<void(Arena&, Scheduler&)> shape;
        std::vector<std::string> message;  // parts the message must name
        bool hazards, comets;              // still released afterwards
    };
    const Case cases[] = {
        {"pool of visitors only",
         [](Arena& a, Scheduler&) {
             a.catalogue.asteroidPrefabs = {};
             // A pool of visitors alone could run dry, as a kind is held back while one of it
             // lives; the manager therefore demands a plain hazard.
             a.catalogue.objects = {"Visitors/Tesla"};
         },
         {"TestCatalogue.json", "asteroidPrefabs", "no plain hazard"},
         false,
         true},
        {"empty spawn points",
         [](Arena&, Scheduler& s) { s.m->asteroidSpawns.clear(); },
         {"Hazards: AsteroidManager.asteroidSpawns", "empty while asteroidsActive"},
         false,
         true},
        {"missing template in the pool",
         [](Arena& a, Scheduler&) {
             // One broken entry is reported with its index and dropped; the remaining template
             // keeps the hazards going.
             a.catalogue.asteroidPrefabs = {"Asteroids/Nowhere", "Asteroids/Small"};
         },
         {"asteroidPrefabs[0]", "Asteroids/Nowhere"},
         true,
         true},
        {"template with a bad field",
         [](Arena& a, Scheduler&) {
             a.catalogue.asteroidPrefabs = {"Asteroids/BadField", "Asteroids/Small"};
         },
         {"asteroidPrefabs[0]", "BadField.json", "isBigg"},
         true,
         true},
        {"no comet templates",
         [](Arena&, Scheduler& s) { s.m->cometPrefabs = {"Comets/Gone"}; },
         {"cometPrefabs[0]", "Comets/Gone", "cometPrefabs: empty while cometsActive"},
         true,
         false},
        {"empty comet spawns",
         [](Arena&, Scheduler& s) { s.m->cometSpawns = {platform::Ref<Object>()}; },
         {"cometSpawns"},
         true,
         false},
    };
    for (const Case& c : cases) {
        Arena a;
        a.catalogue.asteroidPrefabs = {"Asteroids/Small"};
        Scheduler s(a, true, true);
        c.shape(a, s);
        std::string err = Captured([&] { s.Wake(); });
        for (const std::string& part : c.message)
            EXPECT_NE(err.find(part), std::string::npos) << c.name << ": " << err;
        // Nine seconds cover the first hazard at 3 and the first comet at 4, so a feature that is
        // still missing by then was switched off.
        a.RunUntil(9);
        EXPECT_EQ(!a.Named("Small").empty(), c.hazards) << c.name;
        EXPECT_EQ(!a.Named("Comet").empty(), c.comets) << c.name;
    }
}

TEST(CSpawner, CampaignSpawnerCreatesAtOnceThenEveryPauseAndSendsUfos) {
    Arena a;
    // The faked training flag is what puts the match in campaign mode; the default fake leaves the
    // spawner idle, as the next test checks.
    battletest::Fake(*a.e).isTraining = [] { return true; };
    battle::BattlePlanet* human = a.Planet({0, -6}, 0, 6);
    human->isCampaignPlayer = true;
    a.Make("Managers/Spawner");
    // Creations at about 0, 5 and 10 s fit the 10.5 s window, hence three.
    auto t = Appearances(a, {"Ufo"}, 10.5);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_LT(t[0], 0.05);
    EXPECT_NEAR(t[1] - t[0], 5.0, 0.02);
    EXPECT_NEAR(t[2] - t[1], 5.0, 0.02);
    for (auto* u : a.e->FindAll<arena::BaseAsteroid>()) EXPECT_EQ(u->_ufoTarget.get(), human);
}

TEST(CSpawner, IdleInLocalPlayAndWithNothingToCreate) {
    {
        Arena a;
        a.Make("Managers/Spawner");
        a.RunUntil(6);
        EXPECT_TRUE(a.Named("Ufo").empty());
    }
    {
        Arena a;
        battletest::Fake(*a.e).isTraining = [] { return true; };
        Object* o = a.e->CreateObject("EmptySpawner");
        // Kept inactive so that prefabs is filled in before the spawner wakes.
        o->SetActive(false);
        auto* sp = o->AddComponent<CSpawner>();
        // The one name has no template, so two messages follow: one for the entry, one for the
        // list that is empty once it is dropped.
        sp->prefabs = {"Asteroids/Missing"};
        std::string err = Captured([&] {
            o->SetActive(true);
            a.RunUntil(6);
        });
        EXPECT_NE(err.find("EmptySpawner: CSpawner.prefabs[0]"), std::string::npos) << err;
        EXPECT_NE(err.find("CSpawner.prefabs: no template to create"), std::string::npos) << err;
    }
}

TEST(CSpawner, SchedulerChecksSleepingSpawnersAtWake) {
    Arena a;
    Scheduler s(a);
    Object* sleeping = a.e->CreateObject("UfoSpawner");
    // The spawner stays asleep and cannot report its own empty list, so the message has to come
    // from the scheduler's check.
    sleeping->SetActive(false);
    sleeping->AddComponent<CSpawner>();
    s.m->ufoSpawners = {sleeping->ref()};
    std::string err = Captured([&] { s.Wake(); });
    EXPECT_NE(err.find("UfoSpawner: CSpawner.prefabs"), std::string::npos) << err;
}
