// The shot's hit rules: planets by angle, shields of each kind, shots against shots, and the
// damageable branches through a stand-in target.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleTestSupport.h"
#include "platform/view/SpriteRenderer.h"

using namespace battletest;
using battle::BattlePlanet;
using battle::ObjectType;
using battle::Projectile;
using battle::Shield;

namespace {

/// Rotation of a shot whose flight is `deg` counter-clockwise from straight up.
float FlightUpTurnedBy(float deg) { return deg - 90.0f; }

struct HitFixture : ::testing::Test {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    BattlePlanet* shooter = MakePlanet(*e, {0, -4}, 0, 6, "Planets/Bare");
    // Ask this before more frames run: once the destroyed object is gone, the pointer dangles.
    // Tests that run on hold a Ref instead.
    bool Gone(Projectile* p) const { return p->object()->IsDestroying(); }
    /// Starts a shot (one frame) and puts it back where the contact should happen.
    Projectile* Ready(Projectile* p, platform::Vec2 at) {
        // The first frame starts the shot but also moves it, so the position is set again
        // afterwards to make the contact point exact.
        Frames(*e, 1);
        p->object()->SetPosition(at);
        return p;
    }
};

// --- planets ---

struct AngleCase {
    // Degrees counter-clockwise between the shot's flight and straight up, which is head-on for a
    // target placed above.
    float off;
    int damage;
};
class DamageByAngle : public HitFixture, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(DamageByAngle, CostsHealthByHowSquarelyItHits) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7, "Planets/Bare");
    Projectile* p = Ready(MakeShot(*e, {0, 0}, FlightUpTurnedBy(GetParam().off), 6, shooter), {0, 1});
    // The contact is called directly, so the result depends only on the angle and not on where
    // physics would have found the overlap.
    p->OnTriggerEnter2D(*target->_collider2D);
    int d = GetParam().damage;
    // A lethal hit takes a life and refills the bar, so 100 damage reads as 100 points with 2
    // lives, while 65 damage reads as 35 points with all 3.
    EXPECT_EQ(target->health.healthPoints, d >= 100 ? 100 : 100 - d);
    EXPECT_EQ(target->health.curHealth, d >= 100 ? 2 : 3);
    EXPECT_TRUE(Gone(p)) << "a planet uses up a normal shot";
    EXPECT_FALSE(p->_spriteRenderer->IsEnabled());
}

// Damage falls in bands as the hit gets more oblique, and the cases at 59.9 and 60.1 pin the last
// edge at 60 degrees, beyond which a hit costs nothing. The case at -30 shows that the side
// doesn't matter.
INSTANTIATE_TEST_SUITE_P(Angles, DamageByAngle,
                         ::testing::Values(AngleCase{0, 100}, AngleCase{10, 65}, AngleCase{40, 35},
                                           AngleCase{59, 35}, AngleCase{59.9f, 35}, AngleCase{60.1f, 0},
                                           AngleCase{-30, 35}),
                         [](const auto& i) {
                             // Test names must be unique and can't hold a dot or a minus sign.
                             // Multiplying by ten keeps 59 (Off590) apart from 59.9 (Off599), and
                             // Left stands for the sign.
                             return "Off" + std::to_string(static_cast<int>(std::abs(i.param.off) * 10)) +
                                    (i.param.off < 0 ? "Left" : "");
                         });

TEST_F(HitFixture, ShotFiredByTheGunHitsTheOpponentHeadOn) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7, "Planets/Bare");
    RunUntil(*e, 0.6);
    shooter->gunJoint->SetLocalRotation(0);
    shooter->Fire(0);
    // At 16 units per second the shot needs about half a second for the 8 units between the
    // planets, so it has long landed by 2.0.
    RunUntil(*e, 2.0);
    EXPECT_EQ(target->health.curHealth, 2);
    EXPECT_EQ(target->health.healthPoints, 100);
    EXPECT_FALSE(shooter->energy._projectiles[0]) << "the shot was destroyed by the hit";
}

TEST_F(HitFixture, TwoLethalHitsInOneStepCostOneLife) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7, "Planets/Bare");
    // The two shots fly side by side, 0.1 apart and at the same height, so both reach the planet
    // in the same physics step.
    Projectile* a = MakeShot(*e, {-0.05f, 2.5f}, FlightUpTurnedBy(0), 6, shooter);
    Projectile* b = MakeShot(*e, {0.05f, 2.5f}, FlightUpTurnedBy(0), 6, shooter);
    auto ra = platform::MakeRef(a), rb = platform::MakeRef(b);
    RunUntil(*e, 1.0);
    EXPECT_FALSE(ra);
    EXPECT_EQ(target->health.curHealth, 2);
    EXPECT_EQ(target->health.healthPoints, 100);
    // The same when both hits reach the planet before its collider goes off.
    RunUntil(*e, 3.0);
    // By 3.0 s the planet has respawned with 2 lives. The first call takes one, and the second
    // finds it already dead and leaves the count alone.
    target->HitPlanet(100);
    target->HitPlanet(100);
    EXPECT_EQ(target->health.curHealth, 1);
    EXPECT_EQ(target->health.healthPoints, 100) << "the second lethal hit only refills the bar";
}

TEST_F(HitFixture, PiercingShotPassesShieldAndPlanetDamagingBoth) {
    // The default planet carries shields, unlike the bare one used above, so the shot meets a
    // segment before the planet.
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7);
    RunUntil(*e, 0.6);
    shooter->bonuses.pierceShotCount = 1;
    shooter->gunJoint->SetLocalRotation(0);
    shooter->Fire(0);
    auto shot = shooter->energy._projectiles.at(0);
    RunUntil(*e, 1.4);
    ASSERT_TRUE(shot) << "no contact destroys a piercing shot";
    // The target sits at y = 4, so a height above 6 means the shot has come out on the far side.
    EXPECT_GT(shot->object()->Position().y, 6.0f);
    EXPECT_NEAR(shot->_rigidbody->Velocity().Length(), 800 * 0.02f, 1e-3);
    EXPECT_FALSE(target->shields[0]->_alive);
    EXPECT_EQ(target->health.curHealth, 2);
}

// --- shields ---

struct ShieldCase {
    const char* name;
    const char* planet;
    bool piercing;
    bool shotDestroyed;
    bool shotSpriteHidden;
    bool shieldAlive;
    // A stopped shot keeps its velocity until it is removed, so the factor is 1 for the destroyed
    // cases too.
    float speedFactor;  // of the start velocity, after the contact
};
class ShieldContact : public HitFixture, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(ShieldContact, StopsSlowsOrPassesTheShotByItsKind) {
    const auto& c = GetParam();
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7, c.planet);
    Shield* s = target->shields.at(0).get();
    ASSERT_NE(s, nullptr);
    Projectile* p = MakeShot(*e, {0, 0}, FlightUpTurnedBy(0), 6, shooter);
    if (c.piercing) p->SetPiercing();
    Ready(p, {0, 2.7f});
    // Read after Ready, so that the shot has had its first frame before its velocity serves as the
    // reference.
    platform::Vec2 v0 = p->initialVelocity;
    p->OnTriggerEnter2D(*s->_collider2D);
    EXPECT_EQ(Gone(p), c.shotDestroyed);
    EXPECT_EQ(!p->_spriteRenderer->IsEnabled(), c.shotSpriteHidden);
    // The collider goes off together with the destruction, so a stopped shot can't touch anything
    // else while its object still exists.
    EXPECT_EQ(p->_collider2D->IsEnabled(), !c.shotDestroyed);
    EXPECT_EQ(s->_alive, c.shieldAlive);
    EXPECT_EQ(s->_collider2D->IsEnabled(), c.shieldAlive);
    EXPECT_NEAR(p->_rigidbody->Velocity().Length(), v0.Length() * c.speedFactor, 1e-3);
    EXPECT_EQ(target->health.healthPoints, 100);
}

// Only the slow-time shield lets an ordinary shot live, at 7% of its speed: 16 units per second
// becomes 1.12. Piercing saves the shot but not the breakable shield, and only the stationary kind
// hides the shot's sprite at once.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShieldContact,
    ::testing::Values(ShieldCase{"Breakable", "Planets/TestPlanet", false, true, false, false, 1},
                      ShieldCase{"Stationary", "Planets/Stationary", false, true, true, false, 1},
                      ShieldCase{"Indestructible", "Planets/Indestructible", false, true, false, true, 1},
                      ShieldCase{"SlowTime", "Planets/SlowTime", false, false, false, true, 0.07f},
                      ShieldCase{"PiercedBreakable", "Planets/TestPlanet", true, false, false, false, 1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(HitFixture, BrokenShieldHidesAfterItsOffAnimation) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7);
    Shield* s = target->shields[0].get();
    s->DamageShield();
    EXPECT_TRUE(s->spriteRenderer->IsEnabled() == false) << "the sprite follows _alive at once";
    RunUntil(*e, 3);
    EXPECT_FALSE(s->_alive) << "no regeneration without regenerateTime";
    EXPECT_FALSE(s->spriteRenderer->IsEnabled());
    target->BonusShield();
    EXPECT_TRUE(s->_alive);
    EXPECT_TRUE(s->_collider2D->IsEnabled());

    // Restored within the 0.5 s of the off animation: the late hide leaves it alone.
    const double broke = e->Time();
    s->DamageShield();
    RunUntil(*e, broke + 0.2);
    target->BonusShield();
    ASSERT_TRUE(s->spriteRenderer->IsEnabled());
    // The hide from this break was due at 0.5 s, and the restore came at 0.2 s, so by 0.7 s a
    // stale hide would already have shown itself.
    RunUntil(*e, broke + 0.7);
    EXPECT_TRUE(s->_collider2D->IsEnabled());
    EXPECT_TRUE(s->spriteRenderer->IsEnabled()) << "a segment that blocks shots is seen";

    // Broken again: still hidden once the delay of the earlier break has run out.
    s->DamageShield();
    RunUntil(*e, e->Time() + 0.6);
    EXPECT_FALSE(s->spriteRenderer->IsEnabled());
}

TEST_F(HitFixture, RespawnRestoresShieldsAndCancelsTheirRegeneration) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7, "Planets/Regen3");
    Shield* s = target->shields[0].get();
    RunUntil(*e, 1.0);
    s->DamageShield();  // would return at 4.0
    RunUntil(*e, 1.5);
    // The planet goes down with a regeneration pending for 4.0. Its respawn 1.2 s later restores
    // the segment first and has to drop that timer.
    target->HitPlanet(100);  // back at 2.7
    RunUntil(*e, 2.8);
    EXPECT_TRUE(s->_alive);
    RunUntil(*e, 2.9);
    s->DamageShield();  // returns at 5.9
    // Had the old timer survived, it would have restored the segment at 4.0, before this check;
    // only the new one, due at 5.9, may do so.
    RunUntil(*e, 4.3);
    EXPECT_FALSE(s->_alive) << "the first regeneration was cancelled by the respawn";
    RunUntil(*e, 6.0);
    EXPECT_TRUE(s->_alive);
}

TEST_F(HitFixture, LowPowerIsReplacedNotAdded) {
    BattlePlanet* target = MakePlanet(*e, {0, 4}, 180, 7);
    Shield* s = target->shields[0].get();
    s->PowerLowShield(10);
    RunUntil(*e, 1.0);
    // The second call replaces the 9 s still left with 4 s, so full power returns at 5.0. The
    // checks at 4.9 and 5.1 enclose that moment; adding the times would put it far later.
    s->PowerLowShield(4);
    // On low power the segment stays visible but its collider is off, so it blocks nothing.
    EXPECT_FALSE(s->_collider2D->IsEnabled());
    EXPECT_TRUE(s->spriteRenderer->IsEnabled()) << "visible at 30%";
    EXPECT_FLOAT_EQ(s->spriteRenderer->color.a, 0.3f);
    RunUntil(*e, 4.9);
    EXPECT_FALSE(s->_fullPower);
    RunUntil(*e, 5.1);
    EXPECT_TRUE(s->_fullPower);
    EXPECT_TRUE(s->_collider2D->IsEnabled());
    EXPECT_FLOAT_EQ(s->spriteRenderer->color.a, 1.0f);
}

TEST_F(HitFixture, SharedPowerShotPutsSharedSegmentsOnLowPowerForFourSeconds) {
    BattlePlanet* p = MakePlanet(*e, {3, 0}, 0, 8, "Planets/Shared");
    p->hasSharedPowerShield = true;
    // A larger value is set beforehand to show that the shot overwrites the timer with 4 and
    // neither adds to it nor keeps the longer time.
    p->bonuses.shieldOffTimer = 9;
    RunUntil(*e, 0.6);
    p->Fire(0);
    EXPECT_FLOAT_EQ(p->bonuses.shieldOffTimer, 4);
    EXPECT_FALSE(p->shields[0]->_fullPower);
    // The shot left at 0.6, so low power ends at 4.6.
    RunUntil(*e, 4.7);
    EXPECT_TRUE(p->shields[0]->_fullPower);
}

// --- shot against shot ---

TEST_F(HitFixture, DensePlasmaSurvivesACollisionWithAnotherShot) {
    for (bool dense : {false, true}) {
        // Both shots have the same rotation and fly in parallel 3 units apart, so physics never
        // reports a contact of its own.
        Projectile* p = MakeShot(*e, {2, 0}, 0, 6, shooter);
        Projectile* q = MakeShot(*e, {2, 3}, 0, 7);  // apart: the contact is called below
        Frames(*e, 1);
        p->skillList.densePlasma = dense;
        p->OnTriggerEnter2D(*q->_collider2D);
        EXPECT_EQ(Gone(p), !dense) << "densePlasma " << dense;
        EXPECT_EQ(p->_collider2D->IsEnabled(), dense);
    }
}

TEST_F(HitFixture, ShotsThatMeetInFlightBothResolveTheContact) {
    // Two real shots flying at each other: each hears the contact in the same step. An
    // ordinary shot is stopped by it; a dense-plasma shot flies on.
    for (bool dense : {false, true}) {
        // A new engine for each pass keeps the shots and planet of the first pass out of the
        // second.
        auto engine = MakeEngine();
        BattlePlanet* owner = MakePlanet(*engine, {0, -4}, 0, 6, "Planets/Bare");
        Projectile* p = MakeShot(*engine, {-1.5f, 0}, 180, 6, owner);  // flies to +x
        Projectile* q = MakeShot(*engine, {1.5f, 0}, 0, 7);            // flies to -x
        Frames(*engine, 1);
        p->skillList.densePlasma = dense;
        // Either shot can be destroyed while the loop runs, so both are watched through Refs,
        // which turn false once the object is gone.
        const platform::Ref<platform::Object> pr = p->object()->ref(), qr = q->object()->ref();
        // Until they have met and passed each other.
        for (int i = 0; i < 120 && qr && pr && qr->Position().x > pr->Position().x; ++i) Frames(*engine, 1);
        // A shot counts as stopped when its object is already gone or still on its way out,
        // because the loop can end in either state.
        EXPECT_TRUE(!qr || qr->IsDestroying()) << "densePlasma " << dense << ": the other shot flew on";
        EXPECT_EQ(!pr || pr->IsDestroying(), !dense) << "densePlasma " << dense;
    }
}

}  // namespace
