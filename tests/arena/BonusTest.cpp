// Bonus pickups on the real templates: every one of the twelve effects reaches the shooter
// with its show, a pickup is collected once, launches follow their kind, pre-owned pickups
// collect themselves, and the catalogue's drops are real pickups.
#include <functional>
#include <map>

#include "PickupTestSupport.h"
#include "battle/BonusCanvas.h"
#include "battle/Shield.h"
#include "platform/core/Installed.h"
#include "platform/ui/Text.h"

using namespace pickuptest;
using arena::Bonus;
using battle::BattlePlanet;
using battle::BonusType;
using battle::MatchContext;

namespace {

// One row of the table below. The test body calls `before` on the shooter's planet just ahead of
// the hit and `check` one frame after it; either may be null, and the body tests for that before
// calling.
struct EffectCase {
    const char* path;
    BonusType type;
    std::function<void(BattlePlanet&)> before;
    std::function<void(PickupArena&, BattlePlanet&)> check;
};
// GoogleTest finds this by argument-dependent lookup and prints the template path for a parameter
// instead of its raw bytes. It has to stay in the same namespace as EffectCase.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.path; }

class BonusEffect : public ::testing::TestWithParam<EffectCase> {};

// Runs once per table row. The hits go in by direct calls to Hit, so no frame passes between the
// first shot and the second, and the outcome does not hang on flight or physics timing.
TEST_P(BonusEffect, ReachesTheShooterWithItsShow) {
    const EffectCase& c = GetParam();
    PickupArena a;
    // These three effects act on the arena rather than on the planet, so counters stand in for
    // planet fields. Every row compares all three, which also catches an effect that sets off
    // another one's call.
    int slowTimes = 0, attacks = 0, crystals = 0;
    battletest::Fake(*a.e).manageSlowTime = [&] { ++slowTimes; };
    battletest::Fake(*a.e).addYellowCrystal = [&] { ++crystals; };
    struct Attacks final : battle::Hazards {
        int& n;
        explicit Attacks(int& count) : n(count) {}
        void AsteroidAttack() override { ++n; }
    };
    platform::StandIn<battle::Hazards>(*a.e, std::make_shared<Attacks>(attacks));
    // The RespawnShield row needs a planet that has respawn shields, so all rows share this
    // template.
    BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6, "Planets/Planet7");
    Bonus* b = a.Make<Bonus>(c.path, {0, 0});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bonusType, c.type);
    EXPECT_FALSE(b->bonusText.empty());
    // Outlasts the fifth of a second for which a new pickup keeps its collider off.
    a.Run(0.3);
    // Both shots are made far from the pickup at the origin and moved onto it only when the hit is
    // due.
    battle::Projectile* shot = a.Shot(planet, {-30, 30}, 90, 6);
    battle::Projectile* second = a.Shot(planet, {-30, 30}, 90, 6);
    // Comes after the wait above, so a timer set here has not run down by the time of the hit.
    if (c.before) c.before(*planet);
    shot->object()->SetPosition(b->object()->Position());
    second->object()->SetPosition(b->object()->Position());
    PickupArena::Hit(shot, b->object());
    EXPECT_TRUE(b->damaged);
    // Destruction is only marked at this point; the object lives on until a frame runs, which is
    // why `b` can still be used for the second hit.
    EXPECT_TRUE(b->object()->IsDestroying());
    // A second shot in the same step gives nothing more.
    PickupArena::Hit(second, b->object());
    a.Frames(1);
    // An ASSERT, since the next line indexes the first text.
    ASSERT_EQ(a.texts.size(), 1u) << "one floating text per collection";
    EXPECT_TRUE(a.texts[0].second) << "the text drifts toward the shooter";
    EXPECT_EQ(slowTimes, c.type == BonusType::SlowTime ? 1 : 0);
    EXPECT_EQ(attacks, c.type == BonusType::AsteroidAttack ? 1 : 0);
    EXPECT_EQ(crystals, c.type == BonusType::YellowCrystal ? 1 : 0);
    if (c.check) c.check(a, *planet);
}

// Empty slots and broken shields are skipped; with onlyRespawn set, so are shields without a
// respawn.
int AliveShields(BattlePlanet& p, bool onlyRespawn) {
    int n = 0;
    for (auto& s : p.shields)
        if (s && s->_alive && (!onlyRespawn || s->hasRespawn)) ++n;
    return n;
}

// Gives the two shield rows something to bring back: with the shields left up, their counts could
// pass without any effect.
void BreakShields(BattlePlanet& p) {
    for (auto& s : p.shields)
        if (s) s->DamageShield();
}

// Non-zero starting values show that an effect adds instead of overwriting: double shots go from 2
// to 5, the shield-off timer from 2.5 to 12.5. The 0.05 tolerance on timers allows for the frame
// run between hit and check. Rows with a null check rely on the counters in the test body.
INSTANTIATE_TEST_SUITE_P(
    Twelve, BonusEffect,
    ::testing::Values(
        EffectCase{"Pickups/PierceShot", BonusType::PierceShot, nullptr,
                   [](PickupArena&, BattlePlanet& p) { EXPECT_EQ(p.bonuses.pierceShotCount, 1); }},
        EffectCase{"Pickups/DoubleShot", BonusType::DoubleShot,
                   [](BattlePlanet& p) { p.bonuses.doubleShotCount = 2; },
                   [](PickupArena&, BattlePlanet& p) { EXPECT_EQ(p.bonuses.doubleShotCount, 5); }},
        EffectCase{"Pickups/ShieldRestore", BonusType::ShieldRestore, BreakShields,
                   [](PickupArena&, BattlePlanet& p) {
                       // Compared with the number of slots, so an empty slot would fail this as
                       // well as a broken shield.
                       EXPECT_EQ(AliveShields(p, false), static_cast<int>(p.shields.size()));
                   }},
        EffectCase{
            "Pickups/ShieldOff", BonusType::ShieldOff,
            [](BattlePlanet& p) { p.bonuses.shieldOffTimer = 2.5f; },
            [](PickupArena&, BattlePlanet& p) { EXPECT_NEAR(p.bonuses.shieldOffTimer, 12.5f, 0.05f); }},
        EffectCase{"Pickups/Heal", BonusType::Heal, [](BattlePlanet& p) { p.health.curHealth = 1; },
                   [](PickupArena&, BattlePlanet& p) { EXPECT_EQ(p.health.curHealth, 2); }},
        EffectCase{
            "Pickups/Ammo", BonusType::Ammo, nullptr,
            [](PickupArena&, BattlePlanet& p) { EXPECT_NEAR(p.bonuses.infiniteAmmoTimer, 7.0f, 0.05f); }},
        EffectCase{"Pickups/SlowTime", BonusType::SlowTime, nullptr, nullptr},
        EffectCase{"Pickups/AsteroidAttack", BonusType::AsteroidAttack, nullptr, nullptr},
        EffectCase{"Pickups/SniperMode", BonusType::SniperMode, nullptr,
                   [](PickupArena&, BattlePlanet& p) {
                       EXPECT_NEAR(p.bonuses.sniperModeTimer, 7.0f, 0.05f);
                       EXPECT_TRUE(p.aim->ActiveSelf());
                   }},
        EffectCase{"Pickups/RespawnShield", BonusType::RespawnShield, BreakShields,
                   [](PickupArena&, BattlePlanet& p) {
                       ASSERT_TRUE(p.hasRespawnShield) << "Planet7 has respawn shields";
                       EXPECT_GT(AliveShields(p, true), 0);
                   }},
        EffectCase{"Pickups/YellowCrystal", BonusType::YellowCrystal, nullptr, nullptr},
        EffectCase{"Pickups/BrakeEfficiency", BonusType::BrakeEfficiency, nullptr,
                   [](PickupArena&, BattlePlanet& p) { EXPECT_NEAR(p.bonuses.brakeTimer, 12.0f, 0.05f); }}));

// The two Heal pickups share a template and a rotation, so the SetNormalAsteroidSpeed call is what
// sets their speeds apart.
TEST(Bonus, LaunchFollowsItsKind) {
    PickupArena a(3);
    Bonus* still = a.Make<Bonus>("Pickups/RespawnShield", {1, 1});
    Bonus* drift = a.Make<Bonus>("Pickups/Heal", {-1, 1}, 90);
    Bonus* fast = a.Make<Bonus>("Pickups/Heal", {-1, -1}, 90);
    fast->SetNormalAsteroidSpeed();
    a.Run(1.0);
    EXPECT_NEAR(still->object()->Position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(still->object()->Position().y, 1.0f, 1e-4f);
    // Rotation 90 heads along -y; only the look spins afterwards.
    float driftSpeed = 1.0f - drift->object()->Position().y;
    // After a run of one second the distance fallen equals the mean speed. This one started at y =
    // -1, so ending at -1.8 would give 0.8.
    float fastSpeed = -1.0f - fast->object()->Position().y;
    // Forces of 2 to 10 on a pickup as heavy as an asteroid: a slow drift.
    EXPECT_GT(driftSpeed, 0.04f);
    EXPECT_LT(driftSpeed, 0.3f);
    EXPECT_NEAR(drift->object()->Position().x, -1.0f, 0.01f);
    EXPECT_GT(fastSpeed, 4 * driftSpeed) << "a spawner's pickup flies at asteroid speed";
}

// Two frames fall well inside the wait, and the further 0.25 seconds carry the pickup past it.
TEST(Bonus, ColliderWaitsAFifthOfASecond) {
    PickupArena a;
    Bonus* b = a.Make<Bonus>("Pickups/Ammo", {0, 0});
    auto* c = b->object()->GetComponent<platform::Collider2D>();
    a.Frames(2);
    EXPECT_FALSE(c->IsEnabled());
    a.Run(0.25);
    EXPECT_TRUE(c->IsEnabled());
}

TEST(Bonus, PreOwnedPickupCollectsItselfAtStart) {
    PickupArena a;
    BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
    Bonus* b = a.Make<Bonus>("Pickups/PierceShot", {0, 0});
    // Both fields are set before the first frame, because the pickup looks at its owner when it
    // starts.
    b->ownerSet = true;
    b->localOwner = platform::MakeRef(planet);
    a.Frames(2);
    // Counted through the arena, as `b` no longer points to a live object here.
    EXPECT_EQ(a.Count<Bonus>(), 0);
    EXPECT_EQ(planet->bonuses.pierceShotCount, 0) << "its creator applies the effect, not the pickup";
    EXPECT_EQ(a.texts.size(), 1u);
}

TEST(Bonus, OwnerlessShotCollectsForNobody) {
    PickupArena a;
    BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
    Bonus* b = a.Make<Bonus>("Pickups/PierceShot", {0, 0});
    a.Run(0.3);
    battle::Projectile* shot = a.Shot(nullptr, b->object()->Position().xy(), 90, 10);
    shot->hasNoOwner = true;
    PickupArena::Hit(shot, b->object());
    EXPECT_TRUE(b->object()->IsDestroying());
    EXPECT_EQ(planet->bonuses.pierceShotCount, 0);
}

TEST(Bonus, FlyingShotCollectsThroughPhysics) {
    PickupArena a;
    BattlePlanet* planet = a.Planet({0, -5.6f}, 0, 6);
    Bonus* b = a.Make<Bonus>("Pickups/DoubleShot", {0, 0});
    // Forces do not move a kinematic body, so the launch cannot carry the pickup out of the shot's
    // path.
    b->object()->GetComponent<platform::Rigidbody2D>()->bodyType = platform::RigidbodyType2D::Kinematic;
    a.Run(0.3);
    platform::Vec2 at = b->object()->Position().xy();
    a.Shot(planet, at + platform::Vec2{0, -1.5f}, 90, 6);
    a.Run(1.0);
    // The same gain of three as in the table, this time from a planet with no double shots to
    // begin with.
    EXPECT_EQ(planet->bonuses.doubleShotCount, 3);
    EXPECT_EQ(a.Count<Bonus>(), 0);
}

}  // namespace
