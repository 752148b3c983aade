// Asteroids, mines and UFOs: what a hit, a punch, a capture and the boundary do to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ArenaTestSupport.h"

using namespace arenatest;
using arena::BaseAsteroid;
using battle::MatchContext;
using battle::ObjectType;
using platform::Object;
using platform::Vec2;

namespace {

// A shot travels along its local negative x axis, so the direction is the reversed Right(). A shot
// made with rotation -90 has Right() at (0, -1), flies toward (0, 1) and yields 90 degrees. The
// result is in atan2's range, -180 to 180.
float FlightAngle(Object* shot) {
    Vec2 d = shot->Right() * -1.0f;
    return std::atan2(d.y, d.x) * platform::kRad2Deg;
}

// The wrap lets callers pass angles beyond a full turn: 435 degrees expected against 75 measured
// gives 0, not 360.
float AngleDiff(float a, float b) { return std::fabs(platform::WrapAngle180(a - b)); }

}  // namespace

TEST(BaseAsteroid, BigOneSplitsIntoFourFragmentsThatCannotBeHitForASecond) {
    Arena a;
    BaseAsteroid* big = a.Asteroid("Asteroids/Big", {1, 2});
    a.Frames(1);
    // Read after the frame and just before the hit, because the rock may have drifted from where
    // it was placed.
    Vec2 centre = big->object()->Position().xy();
    big->DamageAsteroid();
    auto frags = a.Named("Small");
    ASSERT_EQ(frags.size(), 4u);
    // No frame has run since the hit: the pieces already exist while the big rock is merely marked
    // for removal.
    EXPECT_TRUE(big->object()->IsDestroying());
    for (Object* f : frags) {
        auto* b = f->GetComponent<BaseAsteroid>();
        EXPECT_TRUE(b->isRandom);
        Vec2 off = f->Position().xy() - centre;
        // Equal x and y offsets put the pieces on a diagonal through the centre; a draw of 0.5
        // gives centre + (0.5, 0.5).
        EXPECT_NEAR(off.x, off.y, 1e-4f) << "one draw serves both axes";
        EXPECT_LE(std::fabs(off.x), 0.8f + 1e-5f);
        EXPECT_FALSE(f->GetComponent<platform::Collider2D>()->IsEnabled());
    }
    // A shot crossing a fragment during its first second passes.
    a.Frames(2);
    // Starts 0.6 below the first fragment and flies straight up through it.
    battle::Projectile* shot = a.Make("Shots/TestShot", frags[0]->Position().xy() + Vec2{0, -0.6f}, -90)
                                   ->GetComponent<battle::Projectile>();
    a.Frames(4);
    EXPECT_EQ(a.Named("Small").size(), 4u);
    (void)shot;
    // The fragments' second began several frames ago, so 1.1 s from now is past its end.
    a.RunUntil(a.e->Time() + 1.1);
    for (Object* f : a.Named("Small")) EXPECT_TRUE(f->GetComponent<platform::Collider2D>()->IsEnabled());
}

TEST(BaseAsteroid, ShotBreaksBigAsteroidAndFragmentsLeaveNothing) {
    Arena a;
    // Standing still keeps the rock in the path of the shot fired upward from the origin.
    a.Asteroid("Asteroids/Big", {0, 2})->isMoving = false;
    a.Make("Shots/TestShot", {0, 0}, -90);
    a.RunUntil(1.0);
    EXPECT_TRUE(a.Named("Big").empty());
    auto frags = a.Named("Small");
    ASSERT_EQ(frags.size(), 4u);
    // The split happened before 1.0 s, so by 2.5 s the fragments' untouchable second is over.
    a.RunUntil(2.5);
    // Shooting a fragment leaves no further pieces.
    std::size_t before = a.e->Objects().size();
    // Looked up again because pieces may have gone during the wait, which would leave the old
    // pointers dangling.
    frags = a.Named("Small");
    ASSERT_FALSE(frags.empty());
    frags[0]->GetComponent<BaseAsteroid>()->DamageAsteroid();
    a.Frames(1);
    EXPECT_EQ(a.Named("Small").size(), frags.size() - 1);
    // The total object count catches a leftover of whatever name, not just more small rocks. It
    // may fall by more than one if something else goes in the same frame.
    EXPECT_LE(a.e->Objects().size(), before);
}

TEST(BaseAsteroid, JustDestroyRemovesWithoutConsequences) {
    for (const char* path : {"Asteroids/Big", "Asteroids/Mine", "Asteroids/Ufo"}) {
        // A fresh arena per template keeps one kind's leftovers out of the next kind's counts.
        Arena a;
        BaseAsteroid* b = a.Asteroid(path);
        a.Frames(1);
        b->JustDestroy();
        a.Frames(1);
        EXPECT_TRUE(a.Named("Small").empty()) << path;
        EXPECT_TRUE(a.Named("MinePrj").empty()) << path;
        EXPECT_TRUE(a.Named("Sniper").empty()) << path;
        EXPECT_EQ(a.e->FindAll<BaseAsteroid>().size(), 0u) << path;
    }
}

// The burst is two rings of eight, each ring stepping by 45 degrees and the second turned by 22.5,
// which together gives a shot every 22.5 degrees.
TEST(BaseAsteroid, MineBurstsIntoSixteenShotsEvenlySpaced) {
    Arena a;
    BaseAsteroid* mine = a.Asteroid("Asteroids/Mine", {0, 0}, 30);
    mine->isMoving = false;
    a.Frames(1);
    float up = 30 + 90;  // the mine's local up axis
    mine->DamageAsteroid();
    // The checks below pair index i with the i-th direction, so they depend on Named listing shots
    // in the order the mine made them.
    auto p0 = a.Named("MinePrj");
    auto p1 = a.Named("MinePrj1");
    ASSERT_EQ(p0.size(), 8u);
    ASSERT_EQ(p1.size(), 8u);
    EXPECT_LT(AngleDiff(FlightAngle(p0[0]), up), 1e-3f);
    EXPECT_LT(AngleDiff(FlightAngle(p1[0]), up + 22.5f), 1e-3f);
    // With up at 120, i = 1 expects 165 in the first ring and 187.5 in the second; the latter is
    // measured as -172.5, which AngleDiff treats as equal.
    for (int i = 0; i < 8; ++i) {
        EXPECT_LT(AngleDiff(FlightAngle(p0[i]), up + 45.0f * i), 1e-3f);
        EXPECT_LT(AngleDiff(FlightAngle(p1[i]), up + 45.0f * i + 22.5f), 1e-3f);
    }
    // They fly apart rather than shooting each other down at the mine.
    a.RunUntil(0.5);
    EXPECT_EQ(a.Named("MinePrj").size() + a.Named("MinePrj1").size(), 16u);
}

// The first block lets the delay after a punch run out, between 1.6 and 1.8 s; the second hits the
// mine during that delay.
TEST(BaseAsteroid, PunchedMineMovesAndExplodesOnceLater) {
    {
        Arena a;
        BaseAsteroid* mine = a.Asteroid("Asteroids/Mine");
        mine->isMoving = false;
        a.Frames(1);
        // The punch moves the mine even though isMoving is off.
        mine->MakePunch({50, 0});
        a.RunUntil(1.6);
        EXPECT_GT(mine->object()->Position().x, 0.5f);
        EXPECT_TRUE(a.Named("MinePrj").empty());
        a.RunUntil(1.8);
        EXPECT_EQ(a.Named("MinePrj").size(), 8u);
        EXPECT_TRUE(a.Named("Mine").empty());
    }
    {
        Arena a;
        BaseAsteroid* mine = a.Asteroid("Asteroids/Mine");
        mine->isMoving = false;
        a.Frames(1);
        mine->MakePunch({50, 0});
        a.RunUntil(0.5);
        // This hit explodes the mine at once, well before the punch's own explosion is due.
        mine->DamageAsteroid();
        EXPECT_EQ(a.Named("MinePrj").size(), 8u);
        // Runs past 1.8 s, when the pending explosion would have shown. One burst is sixteen
        // shots, so more than that means two; fewer is allowed, as shots may have gone by then.
        a.RunUntil(2.5);
        EXPECT_LE(a.Named("MinePrj").size() + a.Named("MinePrj1").size(), 16u) << "exploded a second time";
    }
}

TEST(BaseAsteroid, ShotUfoLeavesSniperBonusAndSometimesAnAlien) {
    int aliens = 0;
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        // Each round gives its arena a different number, 100 to 159, so the chance of an alien is
        // sampled over sixty separate runs.
        Arena a(100 + i);
        BaseAsteroid* ufo = a.Asteroid("Asteroids/Ufo");
        a.Frames(1);
        ufo->DamageAsteroid();
        EXPECT_EQ(a.Named("Sniper").size(), 1u);
        aliens += static_cast<int>(a.Named("Alien").size());
    }
    // The bounds are strict: 16 to 44 aliens out of 60 pass, wide enough for an even chance
    // without pinning the exact odds.
    EXPECT_GT(aliens, n / 4);
    EXPECT_LT(aliens, n * 3 / 4);
}

TEST(BaseAsteroid, FreeUfoShootsEveryOneAndAHalfSecondsStillOneNever) {
    Arena a;
    BaseAsteroid* ufo = a.Asteroid("Asteroids/Ufo");
    // Parked far below so that it stays clear of the moving one. Its shots would carry the same
    // name, so the counts below also prove that it fires none.
    BaseAsteroid* still = a.Asteroid("Asteroids/Ufo", {0, -40});
    still->isMoving = false;
    a.Frames(1);
    Vec2 stillAt = still->object()->Position().xy();
    // The samples at 1.45 and 1.55 bracket the first shot at 1.5 s; 3.05 is just after the second
    // at 3.0 s.
    a.RunUntil(1.45);
    EXPECT_TRUE(a.Named("UfoPrj").empty());
    a.RunUntil(1.55);
    EXPECT_EQ(a.Named("UfoPrj").size(), 1u);
    a.RunUntil(3.05);
    EXPECT_EQ(a.Named("UfoPrj").size(), 2u);
    EXPECT_EQ(still->object()->Position().xy(), stillAt);
    EXPECT_TRUE(ufo->object()->Position().xy() != Vec2{});
}

TEST(BaseAsteroid, CapturedUfoFliesItsTargetsRouteAndShootsAtIt) {
    Arena a;
    battle::BattlePlanet* first = a.Planet({0, -6}, 0, 6);
    battle::BattlePlanet* second = a.Planet({0, 6}, 180, 7);
    BaseAsteroid* ufo = a.Asteroid("Asteroids/Ufo", {0, 0});
    a.Frames(3);
    // No drift from the launch: only the route moves it.
    ufo->object()->GetComponent<platform::Rigidbody2D>()->SetVelocity({});
    // Back to the origin after three frames of drift, so that distance from the origin equals
    // distance flown since t0.
    ufo->object()->SetPosition({0, 0});
    double t0 = a.e->Time();
    ufo->TakeControl(first);
    // A second capture replaces the first: target and route must both be those of the later
    // planet.
    ufo->TakeControl(second);
    EXPECT_TRUE(ufo->isCaptured);
    EXPECT_EQ(ufo->_ufoTarget.get(), second);
    EXPECT_TRUE(ufo->ufoRouteUpdate.Running());
    EXPECT_TRUE(ufo->ufoGreenSign->ActiveSelf());
    EXPECT_FALSE(ufo->ufoRedSign->ActiveSelf());
    ASSERT_TRUE(ufo->_currentUfoPoint);
    // The route points belong to the second planet (turned with it: y = 6 - 2.5).
    EXPECT_NEAR(ufo->_currentUfoPoint->Position().y, 3.5f, 1e-4f);
    a.RunUntil(1.0);
    Vec2 p = ufo->object()->Position().xy();
    // Holds while the UFO is still on its first straight leg. The point is at least 3.5 units
    // away, so it cannot be reached by 1.0 s.
    EXPECT_NEAR(p.Length(), a.e->Time() - t0, 0.05f) << "one unit per second toward the point";
    // The first shot still comes 1.5 s after the start, the next ones every 2.5 s, each
    // within 10 degrees of the target.
    std::vector<double> shotTimes;
    std::vector<std::uint64_t> seen;
    // Steps one frame at a time so that a shot's angle is compared with the positions of the frame
    // in which it appears. Shots are due at 1.5, 4.0 and 6.5 s; stopping at 6.7 leaves out the
    // next, at 9.0.
    while (a.e->Time() < 6.7) {
        a.Frames(1);
        for (Object* s : a.Named("UfoPrj")) {
            // Ids are remembered rather than pointers, since a destroyed shot's address can be
            // reused by a later one.
            if (std::find(seen.begin(), seen.end(), s->Id()) != seen.end()) continue;
            seen.push_back(s->Id());
            shotTimes.push_back(a.e->Time());
            Vec2 to = second->object()->Position().xy() - ufo->object()->Position().xy();
            float want = std::atan2(to.y, to.x) * platform::kRad2Deg;
            EXPECT_LT(AngleDiff(FlightAngle(s), want), 10.01f);
        }
    }
    ASSERT_FALSE(ufo->object()->IsDestroying());
    ASSERT_EQ(shotTimes.size(), 3u);
    EXPECT_NEAR(shotTimes[0], 1.5, 0.05);
    EXPECT_NEAR(shotTimes[1], 4.0, 0.05);
    EXPECT_NEAR(shotTimes[2], 6.5, 0.05);
}

TEST(BaseAsteroid, SpawnedUfoAttacksOneOfThePlanets) {
    Arena a;
    // With a single planet the choice of target has one possible outcome.
    battle::BattlePlanet* only = a.Planet({0, -6}, 0, 6);
    BaseAsteroid* ufo = a.Asteroid("Asteroids/Ufo");
    ufo->UfoAttacksPlayer();
    EXPECT_EQ(ufo->_ufoTarget.get(), only);
    // Campaign: only the human's planet is attacked; without one the UFO stays free.
    battletest::Fake(*a.e).isTraining = [] { return true; };
    // A new UFO is needed because the first already has a target.
    BaseAsteroid* free = a.Asteroid("Asteroids/Ufo");
    free->UfoAttacksPlayer();
    EXPECT_FALSE(free->isCaptured);
    only->isCampaignPlayer = true;
    free->UfoAttacksPlayer();
    EXPECT_EQ(free->_ufoTarget.get(), only);
}

// The last two rows set two flags at once to fix the precedence: UFO wins over mine, and mine wins
// over bot defender.
TEST(BaseAsteroid, ReturnTypeFollowsTheFlagsInOrder) {
    struct Case {
        bool ufo, mine, bot;
        ObjectType want;
    };
    const Case cases[] = {
        {false, false, false, ObjectType::Asteroid}, {true, false, false, ObjectType::Ufo},
        {false, true, false, ObjectType::Mine},      {false, false, true, ObjectType::BotDefender},
        {true, true, false, ObjectType::Ufo},        {false, true, true, ObjectType::Mine}};
    Arena a;
    BaseAsteroid* b = a.Asteroid("Asteroids/Small");
    for (const Case& c : cases) {
        // All three flags are written on each pass, since the same object carries over from the
        // previous row.
        b->isUfo = c.ufo;
        b->isMine1 = c.mine;
        b->isBotDefender = c.bot;
        EXPECT_EQ(b->ReturnType(), c.want);
    }
}

TEST(BaseAsteroid, CampaignCountsKillsByKind) {
    struct Case {
        const char* path;
        int asteroids, ufos;
    };
    // A mine counts as neither kind, so its row expects zero for both.
    const Case cases[] = {{"Asteroids/Big", 1, 0},
                          {"Asteroids/Small", 1, 0},
                          {"Asteroids/Mine", 0, 0},
                          {"Asteroids/Ufo", 0, 1}};
    for (const Case& c : cases) {
        Arena a;
        battletest::Fake(*a.e).isTraining = [] { return true; };
        int asteroids = 0, ufos = 0;
        auto& links = a.e->Service<arena::ArenaLinks>();
        // The handlers hold references to counters that go out of scope before the arena does. The
        // token is declared after them and so is released first.
        auto life = std::make_shared<platform::LifeToken>();
        links.asteroidKilled.Connect(life, [&] { ++asteroids; });
        links.ufoKilled.Connect(life, [&] { ++ufos; });
        // The counts are checked with no frame in between, so the kill must be signalled inside
        // this call.
        a.Asteroid(c.path)->DamageAsteroid();
        EXPECT_EQ(asteroids, c.asteroids) << c.path;
        EXPECT_EQ(ufos, c.ufos) << c.path;
    }
}

TEST(BaseAsteroid, BotDefenderNeverMovesByItself) {
    Arena a;
    BaseAsteroid* body = a.Asteroid("Asteroids/Ufo", {1, 1});
    body->isBotDefender = true;
    // Long enough for a free UFO to have fired twice, at 1.5 and 3.0 s.
    a.RunUntil(3.2);
    EXPECT_EQ(body->object()->Position().xy(), (Vec2{1, 1}));
    EXPECT_TRUE(a.Named("UfoPrj").empty());
}

TEST(BaseAsteroid, FastShotCannotSkipASmallAsteroid) {
    Arena a;
    a.Asteroid("Asteroids/Small", {0, 3})->isMoving = false;
    battle::Projectile* shot = a.Make("Shots/TestShot", {0, 0}, -90)->GetComponent<battle::Projectile>();
    shot->speed = 2500;  // 50 units per second: 1 unit per step against a 0.4 wide target
    a.RunUntil(0.5);
    EXPECT_TRUE(a.Named("Small").empty());
}

TEST(Shreder, RemovesHazardsThatLeaveAndLeavesOthers) {
    Arena a;
    Object* wall = a.e->CreateObject("Boundary");
    wall->SetPosition({5, 0});
    auto* box = wall->AddComponent<platform::BoxCollider2D>();
    // Centred on x = 5, the box covers x 4.5 to 5.5 and y -5 to 5, so it lies across the paths of
    // both bodies below.
    box->size = {1, 10};
    // As a trigger it reports contact without blocking, so the crate can pass through.
    box->isTrigger = true;
    wall->AddComponent<arena::Shreder>();
    int bursts = 0;
    battletest::Fake(*a.e).makeBurst = [&](platform::Vec3, float, platform::Color, float) { ++bursts; };
    BaseAsteroid* rock = a.Asteroid("Asteroids/Small", {3, 0}, 180);  // heads +x
    // The rock's own motion is off and its velocity set by hand, giving it the same known speed as
    // the crate.
    rock->isMoving = false;
    rock->object()->GetComponent<platform::Rigidbody2D>()->SetVelocity({4, 0});
    Object* other = a.e->CreateObject("Crate");
    other->SetPosition({3, 2});
    other->AddComponent<platform::Rigidbody2D>()->SetVelocity({4, 0});
    other->AddComponent<platform::CircleCollider2D>()->radius = 0.2f;
    // At 4 units per second both bodies go from x = 3 to the wall's near side in under 0.4 s and
    // would be at x = 7 by the end.
    a.RunUntil(1.0);
    EXPECT_TRUE(a.Named("Small").empty());
    // Exactly one burst: the rock's removal shows once and the crate causes none.
    EXPECT_EQ(bursts, 1);
    EXPECT_FALSE(other->IsDestroying());
}

TEST(BaseAsteroid, PlayersShotsWithSkillsAndScores) {
    struct Case {
        const char* path;
        // Pointer to the skill flag that the shot is to carry; null means a shot without skills.
        bool battle::SkillList::*skill;
        std::function<void(Arena&, BaseAsteroid*, battle::BattlePlanet* opponent)> check;
    };
    const Case cases[] = {
        {"Asteroids/Ufo", &battle::SkillList::ufoControl,
         [](Arena& a, BaseAsteroid* ufo, battle::BattlePlanet* opp) {
             a.Frames(3);
             EXPECT_FALSE(ufo->object()->IsDestroying());
             // The UFO is taken over instead of destroyed, and it goes for the shooter's opponent,
             // not the shooter.
             EXPECT_EQ(ufo->_ufoTarget.get(), opp);
         }},
        {"Asteroids/Mine", &battle::SkillList::minePunch,
         [](Arena& a, BaseAsteroid* mine, battle::BattlePlanet*) {
             a.RunUntil(1.0);
             EXPECT_FALSE(mine->object()->IsDestroying());
             // The punch follows the shot's flight, which is upward here.
             EXPECT_GT(mine->object()->GetComponent<platform::Rigidbody2D>()->Velocity().y, 0.5f);
             // Late enough for the delayed explosion that follows a punch.
             a.RunUntil(2.5);
             EXPECT_TRUE(a.Named("Mine").empty());
             EXPECT_FALSE(a.Named("MinePrj").empty());
         }},
        {"Asteroids/Mine", nullptr,
         [](Arena& a, BaseAsteroid*, battle::BattlePlanet*) {
             a.Frames(3);
             EXPECT_TRUE(a.Named("Mine").empty());
             EXPECT_EQ(a.Named("MinePrj").size(), 8u);
         }},
    };
    for (const Case& c : cases) {
        Arena a;
        battle::BattlePlanet* owner = a.Planet({0, -6}, 0, 6);
        battle::BattlePlanet* opp = a.Planet({0, 6}, 180, 7);
        owner->scoreMode = true;
        // Lists both planets, so that the opponent can be found from the shot's owner.
        battletest::Fake(*a.e).localPlanets = [&] { return std::vector<battle::BattlePlanet*>{owner, opp}; };
        BaseAsteroid* target = a.Asteroid(c.path, {0, 1});
        target->isMoving = false;
        battle::Projectile* shot = a.Make("Shots/TestShot", {0, 0}, -90)->GetComponent<battle::Projectile>();
        // Layer 6 matches the number the owner's planet was made with.
        shot->object()->SetLayer(6);
        shot->localOwner = platform::MakeRef(owner);
        a.Frames(1);
        // Set after the shot's first frame but before it has covered the one unit to the target,
        // since the flag must be in place when the hit is handled.
        if (c.skill) shot->skillList.*c.skill = true;
        a.Frames(10);
        // The points are the same whether the target is captured, punched or destroyed.
        EXPECT_EQ(owner->health.scores, 100) << c.path << ": four-player points for the hit";
        c.check(a, target, opp);
    }
}
