// The hit rules' damageable branches, through a stand-in target, and the online bot's aim.
#include <gtest/gtest.h>

#include <functional>

#include "BattleTestSupport.h"

using namespace battletest;
using battle::BattlePlanet;
using battle::MatchContext;
using battle::ObjectType;
using battle::Projectile;
using battle::SkillList;

namespace {

// The member order matters: owner's initialiser uses the engine, so e must be declared first. The
// localPlanets answer captures this, so a Scene must not be copied or moved while its engine is in
// use.
struct Scene {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    BattlePlanet* owner = MakePlanet(*e, {0, -4}, 0, 6, "Planets/Bare");
    BattlePlanet* opponent = nullptr;
    explicit Scene(bool withOpponent) {
        // Seen from the origin, where the shots hit, the opponent lies along (3, 4): distance 5,
        // direction (0.6, 0.8). The punch and toxic shot tests rely on this.
        if (withOpponent) opponent = MakePlanet(*e, {3, 4}, 180, 7, "Planets/Bare");
        // The list is built anew on each call, and without an opponent it holds just the owner.
        Fake(*e).localPlanets = [this] {
            std::vector<BattlePlanet*> v{owner};
            if (opponent) v.push_back(opponent);
            return v;
        };
        Fake(*e).catalogue = [] {
            battle::CataloguePaths c;
            // A single entry leaves nothing to chance: whatever random pick is made from the list,
            // it is the double shot.
            c.goodBonuses = {"Pickups/TestDoubleShot"};
            c.sniperBonus = "Pickups/TestSniper";
            return c;
        };
    }
    /// A started shot at the origin flying straight up, and a target just above it.
    Projectile* Shot(SkillList skills, bool noOwner) {
        // A shot travels against its Right() vector. At -90 degrees Right() is (0, -1), so the
        // shot moves along (0, 1), straight up.
        Projectile* p = MakeShot(*e, {0, 0}, -90, 6, noOwner ? nullptr : owner);
        p->hasNoOwner = noOwner;
        // This frame gets the shot started but may also move it, so it is put back at the origin
        // afterwards. The skills are assigned after the frame too, so the hit sees exactly the
        // list under test.
        Frames(*e, 1);
        p->object()->SetPosition({0, 0});
        p->skillList = skills;
        return p;
    }
};

// Takes a pointer to the flag so that a table row can name its skill as data; null gives a list
// with no flag switched on here.
SkillList With(bool SkillList::*flag) {
    SkillList s;
    if (flag) s.*flag = true;
    return s;
}

// One row of the hit table. skill may be null for a plain shot, calls is the exact list the target
// must have recorded, and check is an optional look at further effects, skipped when null.
struct Case {
    const char* name;
    ObjectType kind;
    bool SkillList::*skill;
    bool noOwner;
    bool withOpponent;
    std::vector<std::string> calls;
    std::function<void(Scene&, TestTarget&, Projectile&)> check;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DamageableBranch : public ::testing::TestWithParam<Case> {};

TEST_P(DamageableBranch, TellsTheTargetWhatHappened) {
    const Case& c = GetParam();
    Scene s(c.withOpponent);
    Projectile* p = s.Shot(With(c.skill), c.noOwner);
    // The target is made after Shot() has run its frame, so physics cannot deliver a hit of its
    // own before the direct call below.
    TestTarget* t = MakeTarget(*s.e, {0, 1}, c.kind);
    // Calling the handler directly gives exactly one hit, with the shot at the origin, whatever
    // the step size or speed.
    p->OnTriggerEnter2D(*t->object()->GetComponent<platform::Collider2D>());
    EXPECT_EQ(t->calls, c.calls);
    // This holds for each row, even where the target is told nothing, as with UFO control that has
    // no opponent to hand the UFO to.
    EXPECT_TRUE(p->object()->IsDestroying()) << "a damageable hit uses up a normal shot";
    if (c.check) c.check(s, *t, *p);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamageableBranch,
    ::testing::Values(
        Case{"Asteroid", ObjectType::Asteroid, nullptr, false, true, {"DamageAsteroid()"}, nullptr},
        Case{"AstronautGetsTheShot",
             ObjectType::Astronaut,
             nullptr,
             false,
             true,
             {"DamageAsteroid(tr)"},
             [](Scene&, TestTarget& tg, Projectile& p) { EXPECT_EQ(tg.lastTr, p.object()); }},
        Case{"UfoTakenUnderControl",
             ObjectType::Ufo,
             &SkillList::ufoControl,
             false,
             true,
             {"TakeControl"},
             [](Scene& s, TestTarget& tg, Projectile&) { EXPECT_EQ(tg.controlTarget, s.opponent); }},
        Case{"UfoControlWithoutOpponent", ObjectType::Ufo, &SkillList::ufoControl, false, false, {}, nullptr},
        Case{"MinePunchTowardTheOpponent",
             ObjectType::Mine,
             &SkillList::minePunch,
             false,
             true,
             {"MakePunch"},
             [](Scene&, TestTarget& tg, Projectile&) {
                 // The direction is measured from the shot at the origin, not from the mine at (0,
                 // 1). The punch is 80 along the shot plus 60 toward the opponent: x is 0.6 * 60 =
                 // 36, and y is 80 + 0.8 * 60 = 128.
                 platform::Vec2 d = platform::Vec2{3, 4}.Normalized();
                 EXPECT_NEAR(tg.punch.x, d.x * 60, 1e-3);
                 EXPECT_NEAR(tg.punch.y, 80 + d.y * 60, 1e-3);
             }},
        Case{"MinePunchAlongTheShotOnly",
             ObjectType::Mine,
             &SkillList::minePunch,
             false,
             false,
             {"MakePunch"},
             [](Scene&, TestTarget& tg, Projectile&) {
                 // With no opponent the sideways part drops out and only the 80 along the upward
                 // shot remains.
                 EXPECT_NEAR(tg.punch.x, 0, 1e-3);
                 EXPECT_NEAR(tg.punch.y, 80, 1e-3);
             }},
        Case{"MineWithoutSkillExplodes",
             ObjectType::Mine,
             nullptr,
             false,
             true,
             {"DamageAsteroid()"},
             nullptr},
        Case{"QuickLootingTesla",
             ObjectType::Tesla,
             &SkillList::quickLooting,
             false,
             true,
             {"JustDestroy"},
             [](Scene& s, TestTarget&, Projectile&) { EXPECT_EQ(s.owner->bonuses.doubleShotCount, 3); }},
        Case{"QuickLootingUfoGivesSniper",
             ObjectType::Ufo,
             &SkillList::quickLooting,
             false,
             true,
             {"JustDestroy"},
             [](Scene& s, TestTarget&, Projectile&) {
                 // The sniper time reaches the shooter during the hit itself, without a further
                 // frame.
                 EXPECT_FLOAT_EQ(s.owner->bonuses.sniperModeTimer, 7);
                 // The UFO that was hit is a TestTarget as well, so the spawned pickup is told
                 // apart by its kind.
                 TestTarget* b = nullptr;
                 for (auto* c : s.e->FindAll<TestTarget>())
                     if (c->kind == ObjectType::Bonus) b = c;
                 // Has to be an ASSERT, because the lines after it dereference b.
                 ASSERT_NE(b, nullptr);
                 EXPECT_TRUE(b->ownerSet);
                 EXPECT_EQ(b->localOwner.get(), s.owner);
             }},
        Case{"QuickLootingAsteroid",
             ObjectType::Asteroid,
             &SkillList::quickLooting,
             false,
             true,
             {"DamageAsteroid()"},
             nullptr},
        Case{"OwnedBonusIsCollectedForTheShooter",
             ObjectType::Bonus,
             nullptr,
             false,
             true,
             {"DamageAsteroid(tr)"},
             [](Scene& s, TestTarget& tg, Projectile&) {
                 // For a bonus, the object passed on is the shooter's planet; the astronaut row
                 // above gets the shot's own object from the same overload.
                 EXPECT_EQ(tg.lastTr, s.owner->object());
                 EXPECT_TRUE(tg.damaged);
                 // The row leaves bonusType at its default, and that default yields one pierce
                 // charge.
                 EXPECT_EQ(s.owner->bonuses.pierceShotCount, 1);
             }},
        Case{"OwnerlessShotDestroysABonusForNobody",
             ObjectType::Bonus,
             nullptr,
             true,
             true,
             {"DamageAsteroid(tr)"},
             [](Scene& s, TestTarget& tg, Projectile&) {
                 // Null is also the initial value; the row's expected call list is what proves
                 // that the overload was really called.
                 EXPECT_EQ(tg.lastTr, nullptr);
                 EXPECT_EQ(s.owner->bonuses.pierceShotCount, 0);
             }},
        Case{"OwnerlessShotOnAnAsteroid",
             ObjectType::Asteroid,
             nullptr,
             true,
             true,
             {"DamageAsteroid()"},
             nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DamageableHit, BonusHitTwiceIsGivenOnceAndTheSecondShotFliesOn) {
    Scene s(true);
    TestTarget* t = MakeTarget(*s.e, {0, 1}, ObjectType::Bonus);
    t->bonusType = battle::BonusType::DoubleShot;
    Projectile* a = s.Shot({}, false);
    Projectile* b = MakeShot(*s.e, {0.1f, 0}, -90, 6, s.owner);
    // Gives the second shot its first frame as well, so both have been started before the handlers
    // are called.
    Frames(*s.e, 1);
    auto* col = t->object()->GetComponent<platform::Collider2D>();
    a->OnTriggerEnter2D(*col);
    b->OnTriggerEnter2D(*col);
    EXPECT_EQ(s.owner->bonuses.doubleShotCount, 3);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"DamageAsteroid(tr)"}));
    EXPECT_TRUE(a->object()->IsDestroying());
    EXPECT_FALSE(b->object()->IsDestroying());
}

TEST(DamageableHit, ToxicFindSendsFiveShotsAndGivesNothing) {
    Scene s(true);
    // Replaces the whole answer set by Scene, so the good bonus and sniper paths are empty in this
    // test.
    Fake(*s.e).catalogue = [] {
        battle::CataloguePaths c;
        c.minePrj = "Shots/Mine";
        return c;
    };
    TestTarget* t = MakeTarget(*s.e, {0, 1}, ObjectType::Bonus);
    t->bonusType = battle::BonusType::DoubleShot;
    Projectile* p = s.Shot(With(&SkillList::toxicFind), false);
    p->OnTriggerEnter2D(*t->object()->GetComponent<platform::Collider2D>());
    std::vector<Projectile*> shots;
    for (auto* q : s.e->FindAll<Projectile>())
        if (q->hasNoOwner) shots.push_back(q);  // the mine shots; the hitting shot is used up
    // Stops the test here on a wrong count, since an element of shots is indexed below.
    ASSERT_EQ(shots.size(), 5u);
    std::size_t before = 0;
    // The bonus was a double shot, so a count of 0 shows that the toxic find took the place of the
    // reward.
    EXPECT_EQ(s.owner->bonuses.doubleShotCount, 0);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"DamageAsteroid(tr)"}));
    // The first flies at the opponent (within its 5 degree offset).
    platform::Vec2 first = shots[before]->object()->Right() * -1.0f;
    // The extra hundredth of a degree absorbs rounding when the random offset lands on its limit.
    EXPECT_LT(platform::Vec2::Angle(first, platform::Vec2{3, 4}), 5.01f);
}

TEST(DamageableHit, FourPlayerHitScoresAHundredWithACyanText) {
    Scene s(true);
    // Switched on after MakePlanet has initialised the planet, so the hit rules must read the flag
    // at the time of the hit.
    s.owner->scoreMode = true;
    std::string text;
    platform::Color clr{};
    // Captures the locals by reference, which works because the text is requested during the
    // handler call below, while they are alive.
    Fake(*s.e).makeScoreText = [&](platform::Object*, platform::Object*, const std::string& t,
                                   platform::Color c) {
        text = t;
        clr = c;
    };
    TestTarget* t = MakeTarget(*s.e, {0, 1}, ObjectType::Asteroid);
    s.Shot({}, false)->OnTriggerEnter2D(*t->object()->GetComponent<platform::Collider2D>());
    EXPECT_EQ(s.owner->health.scores, 100);
    EXPECT_EQ(text, "100");
    EXPECT_EQ(clr, platform::Color::Cyan());
}

// --- online bot aim ---

struct OnlineBot : ::testing::Test {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    BattlePlanet* p = MakePlanet(*e, {0, 0}, 0, 6, "Planets/Bare");
    void SetUp() override {
        // The values below are set after this start-up time, so nothing that happens during it can
        // overwrite them.
        RunUntil(*e, 0.6);
        p->SetOBValues(10, 0, 2);
        // Puts the timer well past the cool-down, so a refusal to fire in these tests comes from
        // the aim. WaitsForItsCoolDown sets it back to 0 to get the opposite.
        p->gunner.autoCoolDownTimer = 5;
        p->gunJoint->SetLocalRotation(0);  // aims straight up
    }
    // Counts the shots the planet holds in its list. The tests read it right after OnlineBotFire,
    // with no tick between, so a new shot is still there.
    int Fired() const { return static_cast<int>(p->energy._projectiles.size()); }
};

// Position, aim and timer stay the same for both calls, so visibility alone decides. The invisible
// case comes first, because a shot fired earlier would affect the timer and the count.
TEST_F(OnlineBot, ShootsAVisibleVisitorOnItsAimButNotAnInvisibleOne) {
    TestTarget* t = MakeTarget(*e, {0, 3}, ObjectType::Tesla);
    t->visible = false;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 0);
    t->visible = true;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 1);
}

// The bonus sits at the bot's own x of 0, so position is no obstacle and the first refusal comes
// from isBotTarget alone.
TEST_F(OnlineBot, ShootsABotTargetBonusOnlyNearItsOwnX) {
    TestTarget* t = MakeTarget(*e, {0, 3}, ObjectType::Bonus);
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 0) << "not a bot target";
    t->isBotTarget = true;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 1);
}

// The visitor at height 2 stands before the planet at height 5. With a pierce charge the bot waits
// at rotation speed 14 and fires at 1.5, and the shot it fires is piercing.
TEST_F(OnlineBot, WithPierceChargesItIgnoresVisitorsAndWaitsForASlowGun) {
    MakeTarget(*e, {0, 2}, ObjectType::Tesla);
    MakePlanet(*e, {0, 5}, 180, 7, "Planets/Bare");
    p->bonuses.pierceShotCount = 1;
    p->gun._rotationSpeed = 14;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 0);
    p->gun._rotationSpeed = 1.5f;
    p->OnlineBotFire();
    ASSERT_EQ(Fired(), 1);
    EXPECT_TRUE(p->energy._projectiles[0]->isPiercing);
}

TEST_F(OnlineBot, DeceleratorShootsDownAShotNearItsMuzzle) {
    p->shortDescription = "Decelerator";
    p->gunner.obBaseCoolDown = 3;
    // At 90 degrees Right() is (0, 1), so this shot heads straight down at the bot. It is on the
    // opponent's layer, and no other target is in the scene.
    Projectile* incoming = MakeShot(*e, {0, 1.4f}, 90, 7);
    (void)incoming;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 1);
    // After the shot the current cool-down equals the base value set above.
    EXPECT_FLOAT_EQ(p->gunner.obCurrentCoolDown, 3);
}

TEST_F(OnlineBot, WaitsForItsCoolDown) {
    MakeTarget(*e, {0, 3}, ObjectType::Tesla);
    // The timer at 0 has not reached the current cool-down of 1, so a visible target straight
    // ahead draws no shot.
    p->gunner.obCurrentCoolDown = 1;
    p->gunner.autoCoolDownTimer = 0;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 0);
}

TEST_F(OnlineBot, TargetMaskHoldsOtherPlayersAndHazardsButNotItsOwnLayer) {
    p->SetOBTargetMask();
    EXPECT_EQ(p->gunner.obTargetMask, (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10));
}

}  // namespace

TEST_F(OnlineBot, SeesThePlanetAcrossTheOnlineArenaOnlyWithARayThatReachesIt) {
    // The online arena puts the planets 11.2 apart: the other planet begins about 9.4 from
    // the muzzle, beyond the default ray of 7.
    MakePlanet(*e, {0, 11.2f}, 180, 7, "Planets/Bare");
    RunUntil(*e, 0.1);
    // Set again so that the cool-down cannot explain the missing shot below.
    p->gunner.autoCoolDownTimer = 5;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 0);
    // The gap of 9.4 lies between the two lengths, 7 and 12. Nothing else changes between the
    // calls, so the ray alone accounts for the shot.
    p->gunner.obAimRay = 12;
    p->OnlineBotFire();
    EXPECT_EQ(Fired(), 1);
}
