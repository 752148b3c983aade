// Firing, shot energy, the gun's turning and the local bot's decisions on a real planet.
#include <gtest/gtest.h>

#include <cmath>

#include "BattleTestSupport.h"

using namespace battletest;
using battle::BattlePlanet;

namespace {

// The fixture builds a fresh engine for each test, with one planet at the bottom of the arena and
// its gun's rest direction pointing up. The engine must be declared before the planet, because
// members are initialised in order and MakePlanet needs it.
struct FireFixture : ::testing::Test {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    BattlePlanet* p = MakePlanet(*e, {0, -4}, 0, 6, "Planets/Bare");
    void SetUp() override { RunUntil(*e, 0.6); }  // past the first cool-down
    // Entries stay in the list after their shot is destroyed, so this counts shots fired so far,
    // not shots still in flight.
    int ShotsFired() const { return static_cast<int>(p->energy._projectiles.size()); }
    /// Degrees the gun turns in the next physics step.
    float NextStepTurn() {
        // A frame need not contain a physics step, so the helper ticks whole frames until the step
        // counter moves and then takes the difference.
        float before = p->gunJoint->LocalRotation();
        long long step = e->StepCount();
        while (e->StepCount() == step) e->Tick(e->Config().frameStep);
        return p->gunJoint->LocalRotation() - before;
    }
};

TEST_F(FireFixture, EnergyGoesDownBy35AndEachShotComesBackThreeSecondsLater) {
    // Shots leave at first, first + 0.55 and first + 1.10, so their energy returns 3 s after each:
    // at 3.0, 3.55 and 4.10. The later checks sit just before or after those moments and see -5,
    // 30, 65 and 100.
    double first = e->Time();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // The third shot is allowed at 30 although it costs 35: firing needs energy above zero,
        // not the full price, which is how the value reaches -5.
        p->Fire(0);
        seen.push_back(p->Shots());
        // Each wait is measured from the first shot, so frame rounding doesn't add up, and 0.55 s
        // outlasts the cool-down, which leaves energy as the only reason for a refusal.
        RunUntil(*e, first + 0.55 * (i + 1));
    }
    EXPECT_EQ(seen, (std::vector<int>{65, 30, -5, -5})) << "the fourth shot is refused at -5";
    EXPECT_EQ(ShotsFired(), 3);
    RunUntil(*e, first + 2.98);
    EXPECT_EQ(p->Shots(), -5);
    RunUntil(*e, first + 3.05);
    EXPECT_EQ(p->Shots(), 30);
    RunUntil(*e, first + 3.62);
    EXPECT_EQ(p->Shots(), 65);
    RunUntil(*e, first + 4.2);
    EXPECT_EQ(p->Shots(), 100) << "energy never rises above 100";
}

TEST_F(FireFixture, TwoTapsWithinHalfASecondMakeOneShot) {
    p->Fire(0);
    RunUntil(*e, e->Time() + 0.3);
    p->Fire(0);
    EXPECT_EQ(ShotsFired(), 1);
    EXPECT_EQ(p->Shots(), 65);
    // This is 0.55 s after the first shot but only 0.25 s after the refused tap. The shot
    // succeeds, so a refused tap doesn't restart the cool-down.
    RunUntil(*e, e->Time() + 0.25);
    p->Fire(0);
    EXPECT_EQ(ShotsFired(), 2);
}

TEST_F(FireFixture, DoubleShotChargeFiresTwoProjectilesForOneCostEvenWithoutEnergy) {
    p->bonuses.doubleShotCount = 1;
    // Zero energy blocks the main shot, so the single projectile counted below is the secondary
    // one.
    p->energy._shots = 0;
    p->bonuses.pierceShotCount = 1;
    // With the gun at 0 and no tick before Fire, the angle measured at the end is the secondary
    // shot's own offset, without any turn of the gun.
    p->gunJoint->SetLocalRotation(0);
    p->Fire(0);
    ASSERT_EQ(ShotsFired(), 1) << "the secondary shot is never refused";
    EXPECT_EQ(p->Shots(), 0);
    EXPECT_EQ(p->bonuses.doubleShotCount, 0);
    EXPECT_EQ(p->bonuses.pierceShotCount, 0);
    EXPECT_TRUE(p->energy._projectiles[0]->isPiercing);
    // Turned 3 degrees clockwise of the gun's direction: flight = rotation + 180.
    EXPECT_NEAR(platform::WrapAngle180(p->energy._projectiles[0]->object()->Rotation() + 180 - 90), -3.0f,
                1e-3);
}

TEST_F(FireFixture, InfiniteAmmoFiresForFreeAtZeroEnergy) {
    // Zero energy would refuse an ordinary shot, so this shows that the bonus skips both the
    // energy check and the cost.
    p->energy._shots = 0;
    p->BonusInfiniteAmmo();
    p->Fire(0);
    EXPECT_EQ(ShotsFired(), 1);
    EXPECT_EQ(p->Shots(), 0);
}

struct SpeedCase {
    const char* name;
    bool brake;
    float after;     // seconds since the shot
    float expected;  // degrees per step
};
class GunSpeed : public FireFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(GunSpeed, FollowsTheSlowDownAfterAShot) {
    const auto& c = GetParam();
    if (c.brake) p->BonusBrakeEfficiency();
    p->Fire(0);
    // Fire restarts the slow-down curve by setting this timer to zero; the loop below relies on
    // that to count seconds since the shot.
    ASSERT_FLOAT_EQ(p->gun.rotationTimer, 0);
    while (p->gun.rotationTimer < c.after - 0.02f - 1e-4f) e->Tick(e->Config().frameStep);
    // The loop stops one 0.02 s step early because the measured step advances the timer before
    // using it. The tolerance of 0.02 is tight enough to tell 13.95 from the 14 of a step that
    // didn't.
    EXPECT_NEAR(NextStepTurn(), c.expected, 0.02f);
}

// The expected values lie on a straight line from 14 down to 1.5 degrees per step over 5 s, or 2 s
// with the brake bonus: halfway is (14 + 1.5) / 2 = 7.75, and 0.02 s in is 14 - 12.5 * 0.02 / 5 =
// 13.95. Past the end the speed stays at 1.5.
INSTANTIATE_TEST_SUITE_P(Curve, GunSpeed,
                         ::testing::Values(SpeedCase{"FirstStepAfterTheShot", false, 0.02f, 13.95f},
                                           SpeedCase{"Mean", false, 2.5f, 7.75f},
                                           SpeedCase{"SlowAtFive", false, 5.0f, 1.5f},
                                           SpeedCase{"StaysSlow", false, 7.0f, 1.5f},
                                           SpeedCase{"BrakeMean", true, 1.0f, 7.75f},
                                           SpeedCase{"BrakeSlowAtTwo", true, 2.0f, 1.5f}),
                         [](const auto& i) { return std::string(i.param.name); });

struct SniperCase {
    float angle;
    bool slowed;
};
class SniperWindow : public FireFixture, public ::testing::WithParamInterface<SniperCase> {};

TEST_P(SniperWindow, SlowsTheGunNearItsRestDirection) {
    RunUntil(*e, 6.0);  // gun at minSpeed
    p->BonusSniperMode();
    EXPECT_TRUE(p->radar->ActiveSelf());
    p->gunJoint->SetLocalRotation(GetParam().angle);
    float turn = NextStepTurn();
    // Inside the window the minimum speed is cut to a fifth, 0.3 degrees per step.
    EXPECT_NEAR(turn, GetParam().slowed ? 1.5f * 0.2f : 1.5f, 1e-4);
    EXPECT_EQ(p->gun._sniperZone, GetParam().slowed);
}

// Angles wrap, so 340 counts as 20 degrees from rest on the other side. The cases place the
// window's edge between 10 and 30 on one side and between 20 and 60 on the other.
INSTANTIATE_TEST_SUITE_P(Angles, SniperWindow,
                         ::testing::Values(SniperCase{10, true}, SniperCase{30, false}, SniperCase{340, true},
                                           SniperCase{300, false}),
                         [](const auto& i) {
                             return "At" + std::to_string(static_cast<int>(i.param.angle));
                         });

TEST_F(FireFixture, SniperModeEndsAndHidesItsIndicators) {
    p->BonusSniperMode();
    RunUntil(*e, e->Time() + 7.2);
    EXPECT_FLOAT_EQ(p->bonuses.sniperModeTimer, 0);
    EXPECT_FALSE(p->radar->ActiveSelf());
    EXPECT_FALSE(p->aim->ActiveSelf());
}

TEST_F(FireFixture, DeadPlanetTurnsSlowlyAndCannotFire) {
    p->HitPlanet(100);
    EXPECT_NEAR(NextStepTurn(), 1.5f * 0.7f, 1e-4);
    // The planet must still be dead when Fire is called: a respawn takes 1.2 s, so 0.6 s is well
    // inside it.
    RunUntil(*e, e->Time() + 0.6);
    p->Fire(0);
    EXPECT_EQ(ShotsFired(), 0);
}

TEST_F(FireFixture, RefusedShotStillSpendsAPierceChargeButNotTheCoolDown) {
    p->energy._shots = 0;
    p->bonuses.pierceShotCount = 2;
    // Fire resets the bot's timer and spends the pierce charge before it checks the energy, so
    // both change on a refusal, while the gun's own cool-down starts only with a real shot.
    p->gunner.autoCoolDownTimer = 5;
    float cool = p->energy._coolDownTimer;
    p->Fire(0);
    EXPECT_EQ(ShotsFired(), 0);
    EXPECT_EQ(p->bonuses.pierceShotCount, 1);
    EXPECT_FLOAT_EQ(p->gunner.autoCoolDownTimer, 0);
    EXPECT_FLOAT_EQ(p->energy._coolDownTimer, cool);
}

TEST_F(FireFixture, PausedGameIgnoresShotsAndFreezesTheGun) {
    e->timeScale = 0;
    float before = p->gunJoint->LocalRotation();
    p->Fire(0);
    // Frames still run at time scale 0, but no game time passes, so the gun has no step to turn
    // in.
    Frames(*e, 10);
    EXPECT_EQ(ShotsFired(), 0);
    EXPECT_FLOAT_EQ(p->gunJoint->LocalRotation(), before);
}

// --- local bot ---

struct BotCase {
    const char* name;
    float target;
    float gun;
    bool fires;
};
class LocalBot : public FireFixture, public ::testing::WithParamInterface<BotCase> {};

TEST_P(LocalBot, FiresWithinFiveDegreesOfItsTarget) {
    const auto& c = GetParam();
    p->isBot = true;
    p->gunner.autoRange = 30;
    p->gunner.autoCoolDown = 1;
    // The bot is ready once this timer has reached autoCoolDown; 2 against 1 leaves the angle as
    // the only thing that decides.
    p->gunner.autoCoolDownTimer = 2;
    p->gunner.nextAutoAngle = c.target;
    p->gunJoint->SetLocalRotation(c.gun);
    p->BotFire();
    EXPECT_EQ(ShotsFired(), c.fires ? 1 : 0);
    if (c.fires) {
        EXPECT_FLOAT_EQ(p->gunner.autoCoolDownTimer, 0);
        EXPECT_LE(std::abs(p->gunner.nextAutoAngle), 30.0f);
    } else {
        // A missed target is kept, so the bot waits for the gun to come round to it instead of
        // drawing again.
        EXPECT_FLOAT_EQ(p->gunner.nextAutoAngle, c.target);
    }
}

// A negative target is compared as 360 plus the target, so -20 matches a gun at 336 or 340. The
// gun's own angle isn't wrapped, so for target 0 a gun at 357 is 357 degrees off, not 3.
INSTANTIATE_TEST_SUITE_P(Angles, LocalBot,
                         ::testing::Values(BotCase{"RestOnTarget", 0, 3, true},
                                           BotCase{"RestJustOff", 0, 6, false},
                                           BotCase{"RestFromBelowNeverMatches", 0, 357, false},
                                           BotCase{"MinusTwentyAt340", -20, 340, true},
                                           BotCase{"MinusTwentyAt336", -20, 336, true},
                                           BotCase{"MinusTwentyAt330", -20, 330, false},
                                           BotCase{"TenAt14", 10, 14, true},
                                           BotCase{"TenAt16", 10, 16, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FireFixture, LocalBotWaitsForItsCoolDownAndDrawsANewAngleEvenWhenRefused) {
    p->isBot = true;
    p->gunner.autoRange = 0;
    p->gunner.autoCoolDown = 1;
    p->gunner.autoCoolDownTimer = 0;
    p->gunJoint->SetLocalRotation(0);
    p->BotFire();
    EXPECT_EQ(ShotsFired(), 0) << "cool-down not over";
    // A timer equal to autoCoolDown already counts as over. The gun at 1 is within 5 degrees of
    // target 2, so the bot does call Fire.
    p->gunner.autoCoolDownTimer = 1;
    p->energy._shots = 0;  // Fire refuses for lack of energy
    p->gunner.nextAutoAngle = 2;
    p->gunJoint->SetLocalRotation(1);
    p->BotFire();
    EXPECT_EQ(ShotsFired(), 0);
    EXPECT_FLOAT_EQ(p->gunner.nextAutoAngle, 0) << "a new angle is drawn from [-0, 0]";
}

TEST_F(FireFixture, BotWithRangeZeroKeepsFiringNearItsRestDirection) {
    p->isBot = true;
    p->gunner.autoRange = 0;
    p->gunner.autoCoolDown = 1;
    std::vector<float> anglesAtShots;
    std::size_t last = 0;
    while (e->Time() < 20) {
        e->Tick(e->Config().frameStep);
        // The list keeps old entries, so a change in its size marks a new shot, which is the last
        // element.
        if (p->energy._projectiles.size() != last) {
            last = p->energy._projectiles.size();
            float flight =
                platform::WrapAngle360(p->energy._projectiles.back()->object()->Rotation() + 180 - 90);
            anglesAtShots.push_back(flight);
        }
    }
    // Without a minimum count the loop below would pass on an empty list.
    ASSERT_GE(anglesAtShots.size(), 3u);
    // The smaller of a and 360 - a is the distance from straight up on either side: 357 gives 3.
    for (float a : anglesAtShots) EXPECT_LT(std::min(a, 360 - a), 5.0f) << a;
}

}  // namespace
