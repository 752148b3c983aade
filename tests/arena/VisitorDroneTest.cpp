// Visitors, the drone and the absorber on the real templates: what a shot does to each
// visitor, the shuttle's delayed break-up, the astronaut's push and phrase, the drone's one
// shot per 5 s at enemy shots only, the absorber's pull, and who gets the assistants.
#include "PickupTestSupport.h"
#include "arena/Absorber.h"
#include "arena/BotDefender.h"
#include "arena/CSpawner.h"
#include "arena/RegisterPickups.h"
#include "arena/Shredable.h"
#include "arena/SkillAssistants.h"
#include "arena/Visitors.h"
#include "battle/KillReports.h"
#include "battle/RegisterBattle.h"
#include "battle/Shield.h"
#include "platform/core/Registry.h"
#include "platform/ui/Text.h"

using namespace pickuptest;
using battle::BattlePlanet;
using battle::MatchContext;

namespace {

// Each path gets its own arena, so the drop counter starts at zero and a count of 1 can only come
// from that vehicle.
TEST(Visitors, ShotDownVehiclesDropOnePickupEach) {
    for (const char* path : {"Visitors/Tesla", "Visitors/sputnik", "Visitors/RickMorty"}) {
        PickupArena a;
        BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
        auto* v = a.Make<arena::Vehicle>(path, {0, 0});
        a.Frames(2);
        battle::Projectile* shot = a.Shot(planet, {-30, 30}, 90, 6);
        shot->object()->SetPosition(v->object()->Position());
        // The contact is handed over directly and no frame runs before the checks. The vehicle is
        // therefore only marked for destruction, and reading it through the raw pointer still
        // works.
        PickupArena::Hit(shot, v->object());
        EXPECT_TRUE(v->object()->IsDestroying()) << path;
        EXPECT_EQ(a.drops, 1) << path;
    }
}

// The clock here is the sum of the runs: 0.6 s, 1.6 s at the second hit, 3.9 s, 4.2 s and finally
// 5.7 s, so the break-up has to fall between 3.9 and 4.2 s after the first hit.
TEST(Visitors, AShuttleIsCrippledAtOnceAndBreaksUpFourSecondsLater) {
    PickupArena a;
    auto* s = a.Make<arena::Shuttle>("Visitors/Shuttle", {0, 0});
    // The raw pointer is no use once the shuttle has broken up. The Ref turns null instead, which
    // is how the test sees that it has gone.
    platform::Ref<arena::Shuttle> ref = platform::MakeRef(s);
    a.Frames(2);
    s->DamageAsteroid();
    EXPECT_TRUE(s->damaged);
    EXPECT_FALSE(s->fire->ActiveSelf());
    EXPECT_FALSE(s->smoke->ActiveSelf());
    a.Run(0.6);
    EXPECT_TRUE(s->smoke->ActiveSelf()) << "smoke 0.5 s after the hit";
    a.Run(1.0);
    s->DamageAsteroid();  // a second hit: burst and sparks, no second break-up
    a.Run(2.3);
    ASSERT_TRUE(ref.get()) << "still flying 3.9 s after the first hit";
    EXPECT_EQ(a.drops, 0);
    a.Run(0.3);
    EXPECT_FALSE(ref.get());
    EXPECT_EQ(a.drops, 1);
    // A break-up timed from the second hit would come at 1.6 + 4 = 5.6 s. Running on to 5.7 s
    // would catch a second drop.
    a.Run(1.5);
    EXPECT_EQ(a.drops, 1) << "the second hit drops nothing";
}

TEST(Visitors, AnAstronautIsPushedAndSpeaksButNeverDies) {
    for (const char* path : {"Visitors/Astronaut1", "Visitors/Alien"}) {
        PickupArena a;
        BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
        auto* astro = a.Make<arena::Astronaut>(path, {0, 0});
        a.Frames(2);
        auto* rb = astro->object()->GetComponent<platform::Rigidbody2D>();
        // Stopping the body first means the speed measured below is the push alone, whatever
        // motion the first two frames gave it.
        rb->SetVelocity({0, 0});
        battle::Projectile* shot = a.Shot(planet, {-30, 30}, 0, 6);  // flying along +x
        shot->object()->SetPosition(astro->object()->Position());
        PickupArena::Hit(shot, astro->object());
        a.Frames(2);
        EXPECT_GT(rb->Velocity().x, 0.5f) << path << ": pushed along the shot";
        EXPECT_TRUE(astro->bubble->ActiveSelf());
        const std::string said = astro->message->text;
        // Compares two booleans, so it must hold both ways: the alien says its only phrase, and
        // the astronaut says one of the other two. Which of the two is picked does not matter.
        EXPECT_EQ(said == "Zorg!", astro->isAlien) << path << " said " << said;
        // Both calls are tried on the same astronaut, and two frames then pass, so neither may
        // mark it for destruction at once or shortly after.
        astro->JustDestroy();
        astro->DamageAsteroid();
        a.Frames(2);
        EXPECT_FALSE(astro->object()->IsDestroying()) << path;
        a.Run(2.5);
        EXPECT_FALSE(astro->bubble->ActiveSelf()) << "the bubble goes after a while";
    }
}

// Builds the saved skill list a test hands to the fake match context. Only the drone and absorber
// entries are set, and the rest keep their defaults.
battle::SkillList Skills(bool drone, bool absorber) {
    battle::SkillList s;
    s.droneDefence = drone;
    s.selectiveGravityBonus = absorber;
    return s;
}

// Follows one cooldown through repeated shots. Each call of the helper below also runs two frames,
// one inside Shot() and one after the contact, so the real waits are slightly longer than the sums
// of the Run() calls.
TEST(Drone, ShootsTheFirstEnemyShotThenCoolsDownForFiveSeconds) {
    PickupArena a;
    battletest::Fake(*a.e).savedSkills = [] { return Skills(true, false); };
    BattlePlanet* own = a.Planet({0, -5.6f}, 0, 6);
    BattlePlanet* enemy = a.Planet({0, 5.6f}, 180, 7, "Planets/Planet2");
    a.Frames(1);
    auto drones = a.All<arena::BotDefender>();
    ASSERT_EQ(drones.size(), 2u) << "in a two-player match both planets get the device's skills";
    // The order of the drones found is not relied on. The one whose zone is on layer 6 belongs to
    // the first planet, and the assertion that follows stops the test if neither is.
    arena::BotDefender* d = drones.front()->botCollider->layer == 6 ? drones.front() : drones.back();
    ASSERT_EQ(d->botCollider->layer, 6);
    auto* zone = d->botCollider->object()->GetComponent<platform::Collider2D>();
    // Makes a shot, moves it one unit to the right of the drone, passes its collider to the zone's
    // handler and runs a frame. The result is true if the shot no longer exists after that frame.
    auto shoot = [&](BattlePlanet* from, int layer) {
        // Inside the zone, flying away from the drone's body and shield.
        battle::Projectile* p = a.Shot(from, {-30, 30}, 0, layer);
        p->object()->SetPosition(d->object()->Position() + platform::Vec3{1.0f, 0, 0});
        // The frame below may destroy the shot, so its fate is read through a Ref and not through
        // p.
        platform::Ref<battle::Projectile> r = platform::MakeRef(p);
        d->botCollider->OnTriggerEnter2D(*p->object()->GetComponent<platform::Collider2D>());
        a.Frames(1);
        return !r.get();  // shot down
    };
    ASSERT_NE(zone, nullptr);
    EXPECT_FALSE(shoot(own, 6)) << "never its own planet's shots";
    EXPECT_TRUE(shoot(enemy, 7)) << "a fresh drone shoots at once";
    EXPECT_TRUE(d->beam->ActiveSelf());
    EXPECT_FALSE(shoot(enemy, 7)) << "cooling down";
    a.Run(1.0);
    EXPECT_FALSE(d->beam->ActiveSelf()) << "the beam shows for 0.6 s";
    a.Run(3.0);
    EXPECT_FALSE(shoot(enemy, 7)) << "still cooling down after 4 s";
    // Runs of 1, 3 and 1 s plus the frames of the shots in between add up to just over 5 s since
    // the drone fired, so this shot falls right after the cooldown.
    a.Run(1.0);
    EXPECT_TRUE(shoot(enemy, 7)) << "ready again after 5 s";
}

// The drone is given six seconds to move and is then measured against the nearest of its route
// points, so the test does not depend on which point it is heading for.
TEST(Drone, PatrolsAmongThePlanetsDronePoints) {
    PickupArena a;
    battletest::Fake(*a.e).savedSkills = [] { return Skills(true, false); };
    BattlePlanet* own = a.Planet({0, -5.6f}, 0, 6);
    auto points = arena::DroneRoutePoints(*own);
    ASSERT_FALSE(points.empty());
    a.Run(6);
    arena::BotDefender* d = a.All<arena::BotDefender>().front();
    EXPECT_EQ(d->object()->Layer(), 6);
    ASSERT_TRUE(d->_shield.get());
    EXPECT_EQ(d->_shield->object()->Layer(), 6) << "its shield takes the planet's layer too";
    // Starts far above any real distance, so the first point always replaces it. Distances are
    // taken in x and y only, and depth is left out.
    float nearest = 1e9f;
    for (platform::Object* p : points)
        nearest =
            std::min(nearest, platform::Vec2::Distance(p->Position().xy(), d->object()->Position().xy()));
    EXPECT_LT(nearest, 2.0f) << "it creeps among its points";
}

TEST(Absorber, HooksAPassingPickupAndCollectsItForThePlanet) {
    PickupArena a;
    // The skills must be in place before the planet is made, because the absorber is expected as
    // soon as Planet() returns, with no frame in between.
    battletest::Fake(*a.e).savedSkills = [] { return Skills(false, true); };
    BattlePlanet* own = a.Planet({0, -5.6f}, 0, 6);
    ASSERT_TRUE(own->_absorber.get());
    auto* absorber = own->_absorber->GetComponent<arena::Absorber>();
    EXPECT_EQ(absorber->layerToTransit, 6);
    EXPECT_TRUE(absorber->absorbArea->object()->ActiveInHierarchy());
    // A pickup drifting past the hook's edge, and a respawn-shield pickup inside it.
    a.Make<arena::Bonus>("Pickups/PierceShot", {1.9f, -4.2f}, 0);
    // This one lies about 1.8 units from the planet's centre, nearer than the other pickup at
    // about 2.4. Being left alone is therefore due to its kind and not to its distance.
    arena::Bonus* still = a.Make<arena::Bonus>("Pickups/RespawnShield", {-1.5f, -4.6f});
    a.Run(3);
    EXPECT_EQ(own->bonuses.pierceShotCount, 1) << "pulled in and collected";
    EXPECT_NEAR(still->object()->Position().x, -1.5f, 1e-4f) << "respawn-shield pickups are never caught";
}

// Both halves grant both skills, so the missing assistants can only be due to the bot flag in the
// first and the campaign level in the second.
TEST(Skills, NoAssistantsForTheComputerNorInCampaignLevels) {
    {
        PickupArena a;
        battletest::Fake(*a.e).savedSkills = [] { return Skills(true, true); };
        // Built by hand because Planet() initialises the planet before returning it, and isBot has
        // to be set before InitializeLocally() runs.
        platform::Object* o =
            a.e->Templates().InstantiateOrThrow("Planets/Planet1", {0, -5.6f, 0}, 0, nullptr);
        auto* bot = o->GetComponent<BattlePlanet>();
        bot->isBot = true;
        bot->SetLayer(7);
        bot->InitializeLocally();
        a.Frames(1);
        EXPECT_TRUE(a.All<arena::BotDefender>().empty());
        EXPECT_FALSE(bot->_absorber.get());
    }
    {
        PickupArena a;
        battletest::Fake(*a.e).savedSkills = [] { return Skills(true, true); };
        battletest::Fake(*a.e).isTraining = [] { return true; };
        BattlePlanet* p = a.Planet({0, -5.6f}, 0, 6);
        a.Frames(1);
        EXPECT_TRUE(a.All<arena::BotDefender>().empty());
        EXPECT_FALSE(p->_absorber.get());
    }
}

}  // namespace

namespace {

TEST(Visitors, CampaignCountsATeslaAndAPickup) {
    PickupArena a;
    battletest::Fake(*a.e).isTraining = [] { return true; };
    std::vector<battle::Kill> kills;
    auto life = std::make_shared<platform::LifeToken>();
    // The callback writes to the local list by reference, and the token is held to the end of the
    // test, past both hits.
    a.e->Service<battle::KillReports>().Listen(life, [&](battle::Kill k) { kills.push_back(k); });
    BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
    auto* tesla = a.Make<arena::Tesla>("Visitors/Tesla", {0, 0});
    auto* pickup = a.Make<arena::Bonus>("Pickups/Heal", {2, 0});
    a.Run(0.3);
    tesla->DamageAsteroid();
    pickup->DamageAsteroid(planet->object());
    // Vectors compare in order, so this also checks that the Tesla is reported before the pickup
    // and that neither is reported twice.
    EXPECT_EQ(kills, (std::vector<battle::Kill>{battle::Kill::Tesla, battle::Kill::Bonus}));
}

TEST(Visitors, TheBoundaryRemovesAllButTheShuttle) {
    PickupArena a;
    // Refs are held because the objects in the first list are destroyed during the test, and only
    // a Ref can be asked afterwards whether its object is still there.
    std::vector<platform::Ref<platform::Object>> gone, kept;
    for (const char* path :
         {"Visitors/Tesla", "Visitors/sputnik", "Visitors/RickMorty", "Visitors/Astronaut1", "Pickups/Ammo"})
        gone.push_back(platform::MakeRef(a.e->Templates().InstantiateOrThrow(path, {0, 0, 0}, 0, nullptr)));
    kept.push_back(
        platform::MakeRef(a.e->Templates().InstantiateOrThrow("Visitors/Shuttle", {0, 0, 0}, 0, nullptr)));
    a.Frames(2);
    for (auto& r : gone) {
        auto* s = r->GetComponent<arena::IShredable>();
        ASSERT_NE(s, nullptr) << r->name;
        s->DestroySelf();
    }
    // The shuttle does not offer the interface through which the others are removed, so there is
    // nothing to call on it.
    EXPECT_EQ(kept.front()->GetComponent<arena::IShredable>(), nullptr);
    a.Frames(1);
    for (auto& r : gone) EXPECT_FALSE(r.get());
    EXPECT_TRUE(kept.front().get());
}

TEST(Visitors, ASpawnersPickupFliesAtAsteroidSpeed) {
    PickupArena a;
    battletest::Fake(*a.e).isTraining = [] { return true; };  // spawners run in campaign levels
    platform::Object* o = a.e->CreateObject("Spawner");
    // The object stays inactive until the prefab list, pause and speed flag are set, so the
    // spawner starts work with these values and not with its defaults.
    o->SetActive(false);
    auto* sp = o->AddComponent<arena::CSpawner>();
    sp->prefabs = {"Pickups/Heal"};
    // Far longer than the half second run below, so just one pickup exists when the count is
    // checked.
    sp->pause = 100;
    sp->setNormalAsteroidSpeed = true;
    o->SetActive(true);
    a.Run(0.5);
    auto pickups = a.All<arena::Bonus>();
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_TRUE(pickups.front()->setNormalAsteroidSpeed);
    auto* rb = pickups.front()->object()->GetComponent<platform::Rigidbody2D>();
    // A force of 80 to 119 for one 0.02 s step.
    EXPECT_GT(rb->Velocity().Length(), 80 * 0.02f / rb->mass * 0.99f);
    // Speed is force times step divided by mass, with 1% of slack at each end. For a mass of 1 the
    // allowed range would be about 1.58 to 2.40.
    EXPECT_LT(rb->Velocity().Length(), 119 * 0.02f / rb->mass * 1.01f);
}

}  // namespace

namespace {

// Uses a bare engine instead of PickupArena because the faulty templates live in the test data
// folder, so the components they name have to be registered here first.
TEST(Drone, AnUnusableDroneTemplateIsNamedAndNoDroneIsMade) {
    auto& r = platform::ComponentRegistry::Get();
    platform::RegisterCoreComponents(r);
    RegisterBattleComponents(r);
    arena::RegisterPickupComponents(r);
    platform::EngineConfig cfg;
    cfg.resourceDir = SPINSHOT_TEST_DATA "/arena";
    platform::Engine e(cfg);
    // A template path and a piece of text that the message about it must contain.
    struct Case {
        const char* path;
        const char* problem;
    };
    for (const Case& c : {Case{"Drones/NoZone", "BotDefender.botCollider names no BotCollider"},
                          Case{"Drones/NoZoneCollider", "the drone's zone has no collider"},
                          Case{"Drones/ZoneOnWrongLayer", "not on the layer \"botcollider\""},
                          Case{"Drones/Missing", "names no template"}}) {
        std::string problem = arena::CheckDroneTemplate(e, c.path);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
        EXPECT_NE(problem.find(c.path), std::string::npos) << "names the template: " << problem;
    }
    // A frame passes before the search, so an object that was built for the check and marked for
    // destruction has had time to go.
    e.Tick(cfg.frameStep);
    EXPECT_TRUE(e.FindAll<arena::BotDefender>(true).empty()) << "checking builds nothing that stays";
}

}  // namespace
