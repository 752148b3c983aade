// Death, respawn after 1.2 s, the end of a lives match, score matches, and the bonus display.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BonusCanvas.h"
#include "battle/LifePanel.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/view/SpriteRenderer.h"

using namespace battletest;
using battle::BattlePlanet;
using battle::MatchContext;

namespace {

// Gives each test a planet on layer 6 from the full test template, already 0.6 s into play, and
// counts how often the match is told to stop.
struct DeathFixture : ::testing::Test {
    std::unique_ptr<platform::Engine> e = MakeEngine();
    int stops = 0;
    BattlePlanet* p = nullptr;
    void SetUp() override {
        // Installed before the planet is made, so a stop requested during its start-up would be
        // counted too.
        Fake(*e).stopLocalGame = [this] { ++stops; };
        p = MakePlanet(*e, {0, 0}, 0, 6);
        RunUntil(*e, 0.6);
    }
    // Alive and Dead are not opposites: each demands that all four parts agree, so a half-restored
    // planet is neither. DeathInTheMatchEndWindowReturnsWithoutCollider ends in such a state.
    bool Alive() const {
        return p->_isPlaying && p->_collider2D->IsEnabled() && p->planetImageRenderer->IsEnabled() &&
               p->gunImageRenderer->IsEnabled();
    }
    bool Dead() const {
        return !p->_isPlaying && !p->_collider2D->IsEnabled() && !p->planetImageRenderer->IsEnabled() &&
               !p->gunImageRenderer->IsEnabled();
    }
    // Reads each icon's own switch, in panel order, so two lives give true, true, false.
    std::vector<bool> Icons() const {
        std::vector<bool> v;
        for (auto& i : p->LifePanel->lifes) v.push_back(i->ActiveSelf());
        return v;
    }
};

TEST_F(DeathFixture, ThreeHitsOf35KillAndThePlanetReturnsAfterOnePointTwoSeconds) {
    // Health goes 100, 65, 30; the third hit of 35 exceeds what is left and costs a life.
    for (int expected : {65, 30}) {
        p->HitPlanet(35);
        EXPECT_EQ(p->health.healthPoints, expected);
    }
    // Breaks a segment first, since otherwise the restored shield at the end would prove nothing.
    p->shields[0]->DamageShield();
    double t0 = e->Time();
    p->HitPlanet(35);
    // Health is refilled at the moment of death, not at the respawn, so a full value does not mean
    // that the planet is in play.
    EXPECT_EQ(p->health.healthPoints, 100);
    EXPECT_EQ(p->health.curHealth, 2);
    EXPECT_EQ(Icons(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(Dead());
    // The two checks at 1.15 s and 1.25 s bracket the 1.2 s delay and leave room for the frame
    // step on either side.
    RunUntil(*e, t0 + 1.15);
    EXPECT_TRUE(Dead());
    RunUntil(*e, t0 + 1.25);
    EXPECT_TRUE(Alive());
    EXPECT_TRUE(p->shields[0]->_alive) << "a respawn restores every segment";
    EXPECT_EQ(stops, 0);
}

TEST_F(DeathFixture, GrazingHitOnlyShowsSparks) {
    int sparks = 0;
    Fake(*e).makeSparks = [&](platform::Vec3, platform::Color) { ++sparks; };
    p->HitPlanet(0);
    // One hit without damage asks for sparks twice, so the count is 2.
    EXPECT_EQ(sparks, 2);
    EXPECT_EQ(p->health.healthPoints, 100);
    EXPECT_EQ(p->health.curHealth, 3);
}

TEST_F(DeathFixture, LastLifeEndsALivesMatchOnce) {
    // Waiting 1.3 s outlasts the respawn delay, so each hit meets a living planet. After the
    // third, the same wait shows that no respawn follows.
    for (int i = 0; i < 3; ++i) {
        p->HitPlanet(100);
        RunUntil(*e, e->Time() + 1.3);
    }
    EXPECT_EQ(p->health.curHealth, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(Dead()) << "no lives left: the planet stays down until the menu";
    const int shotsBefore = p->Shots();
    p->Fire(0);
    EXPECT_EQ(p->Shots(), shotsBefore) << "and cannot fire";
    // Calling this on a planet that is already down must leave it down.
    p->DisablePlanetOnFinish();
    EXPECT_FALSE(p->_collider2D->IsEnabled());
    EXPECT_FALSE(p->_isPlaying);
}

TEST_F(DeathFixture, DeathInTheMatchEndWindowReturnsWithoutCollider) {
    p->HitPlanet(100);
    // The order is the point: the finish comes while the respawn is still pending. The planet
    // comes back playing and visible, but its collider stays off, so it is drawn without being
    // hittable.
    p->DisablePlanetOnFinish();
    RunUntil(*e, e->Time() + 1.3);
    EXPECT_TRUE(p->_isPlaying);
    EXPECT_TRUE(p->planetImageRenderer->IsEnabled());
    EXPECT_FALSE(p->_collider2D->IsEnabled());
}

TEST(ScoreMode, DeathCostsPointsNotTheMatchAndScoresNeverGoBelowZero) {
    auto e = MakeEngine();
    int stops = 0, leaderUpdates = 0;
    Fake(*e).stopLocalGame = [&] { ++stops; };
    Fake(*e).updateLeader = [&] { ++leaderUpdates; };
    // Built by hand instead of through MakePlanet, because the score label and scoreMode must be
    // in place before InitializeLocally, which hides the life panel and writes the first label
    // text.
    platform::Object* o = e->Templates().InstantiateOrThrow("Planets/Bare", {0, 0}, 0, nullptr);
    auto* p = o->GetComponent<BattlePlanet>();
    auto* label = e->CreateObject("Score", o)->AddComponent<platform::Text>();
    p->scoreDisplay = platform::MakeRef(label);
    p->scoreMode = true;
    p->SetLayer(6);
    p->InitializeLocally();
    EXPECT_FALSE(p->LifePanel->object()->ActiveSelf());
    EXPECT_EQ(label->text, "scr: 0");
    p->AddScores(300);
    EXPECT_EQ(label->text, "scr: 300");
    for (int i = 0; i < 3; ++i) {
        p->HitPlanet(100);
        RunUntil(*e, e->Time() + 1.3);
    }
    // Three deaths use up the 300 points and the total stops at 0.
    EXPECT_EQ(p->health.scores, 0);
    EXPECT_EQ(label->text, "scr: 0");
    // Lives still count down to 0 in this mode, but reaching 0 neither stops the match nor
    // prevents the respawn.
    EXPECT_EQ(p->health.curHealth, 0);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(p->_isPlaying) << "a four-player planet always returns";
    // AddScores and the three deaths make four score changes; further leader updates are allowed.
    EXPECT_GE(leaderUpdates, 4);
}

TEST_F(DeathFixture, ExplodeAfterDeathFiresEightProjectiles45DegreesApart) {
    // The planet was already initialised in SetUp, so the skills set here only count because they
    // are asked for later.
    Fake(*e).savedSkills = [] {
        battle::SkillList s;
        s.explodeAfterDeath = true;
        return s;
    };
    Fake(*e).catalogue = [] {
        battle::CataloguePaths c;
        c.minePrj = "Shots/Mine";
        return c;
    };
    // The new shots are taken as those from this index on, which relies on FindAll listing older
    // objects first.
    std::size_t before = e->FindAll<battle::Projectile>().size();
    p->HitPlanet(100);
    auto shots = e->FindAll<battle::Projectile>();
    ASSERT_EQ(shots.size() - before, 8u);
    std::vector<float> rots;
    for (std::size_t i = before; i < shots.size(); ++i) rots.push_back(shots[i]->object()->Rotation());
    // Eight steps of 45 degrees close the full circle. The raw differences are compared, so the
    // rotations must rise without wrapping back.
    for (std::size_t i = 1; i < rots.size(); ++i) EXPECT_NEAR(rots[i] - rots[i - 1], 45.0f, 1e-3);
    EXPECT_EQ(shots.back()->object()->Layer(), 6);
}

// --- bonus handlers and their display ---

struct CanvasFixture : DeathFixture {
    battle::BonusCanvas* bc = nullptr;
    // Image and text sit on the same child object, so label() and root() reach the same object,
    // and hiding the root hides its text.
    platform::Text* label(const char* n) {
        return e->FindObject("Canvas")->Find(n)->GetComponent<platform::Text>();
    }
    platform::Object* root(const char* n) { return e->FindObject("Canvas")->Find(n); }
    void SetUp() override {
        // Must run first, since it creates the engine's planet that the canvas is attached to at
        // the end.
        DeathFixture::SetUp();
        platform::Object* c = e->CreateObject("Canvas");
        bc = c->AddComponent<battle::BonusCanvas>();
        // Creates one display as a child of the canvas and stores its two references in the given
        // fields; the child's name is what label() and root() search for.
        auto add = [&](const char* name, platform::Ref<platform::Text>& t,
                       platform::Ref<platform::Image>& img) {
            platform::Object* r = e->CreateObject(name, c);
            img = platform::MakeRef(r->AddComponent<platform::Image>());
            t = platform::MakeRef(r->AddComponent<platform::Text>());
        };
        add("Double", bc->doubleDisplay, bc->doubleRoot);
        add("Pierce", bc->pierceDisplay, bc->pierceRoot);
        add("Ammo", bc->infiniteAmmoDisplay, bc->infiniteAmmoRoot);
        add("ShieldOff", bc->shieldOffDisplay, bc->shieldOffRoot);
        add("Slow", bc->slowTimeDisplay, bc->slowTimeRoot);
        bc->energySlider = platform::MakeRef(e->CreateObject("Energy", c)->AddComponent<platform::Bar>());
        bc->healthSlider = platform::MakeRef(e->CreateObject("Health", c)->AddComponent<platform::Bar>());
        // Attached last, when every display and bar is in place, so the planet never sees a
        // half-filled canvas.
        p->bonusCanvas = platform::MakeRef(bc);
    }
};

TEST_F(CanvasFixture, CountsAndTimersAddUpAndShowInTheirLabels) {
    // Starts above zero to show that the bonus adds: 2 + 3 = 5.
    p->bonuses.doubleShotCount = 2;
    p->BonusDoubleShot();
    EXPECT_EQ(p->bonuses.doubleShotCount, 5);
    EXPECT_EQ(label("Double")->text, "5");
    EXPECT_TRUE(root("Double")->ActiveSelf());

    p->BonusInfiniteAmmo();
    EXPECT_EQ(label("Ammo")->text, "7 sec");
    // About 6.5 s remain and the label drops the fraction, giving 6. Another 7 s makes 13.5, shown
    // as 13.
    RunUntil(*e, e->Time() + 0.5);
    EXPECT_EQ(label("Ammo")->text, "6 sec");
    p->BonusInfiniteAmmo();
    EXPECT_EQ(label("Ammo")->text, "13 sec");

    // The 2.5 s already running is kept and added to, and the label again drops the fraction.
    p->bonuses.shieldOffTimer = 2.5f;
    p->BonusShieldOff();
    EXPECT_EQ(label("ShieldOff")->text, "12 sec");
    EXPECT_FALSE(p->shields[0]->_fullPower);

    // Firing the last double shot brings the count to 0, which updates the text and also hides the
    // display.
    p->bonuses.doubleShotCount = 1;
    p->Fire(0);
    EXPECT_EQ(label("Double")->text, "0");
    EXPECT_FALSE(root("Double")->ActiveSelf());
    EXPECT_FLOAT_EQ(bc->energySlider->value, 100) << "shots are free under infinite ammo";

    p->HitPlanet(35);
    EXPECT_FLOAT_EQ(bc->healthSlider->value, 65);
}

TEST_F(CanvasFixture, SlowMotionShowsWithinHalfASecondAfterTheFirstSecond) {
    float slow = 0;
    // Reads slow by reference, so later assignments act as the match's timer changing.
    Fake(*e).timeSlowTimer = [&] { return slow; };
    RunUntil(*e, e->Time() + 1.05);
    EXPECT_FALSE(root("Slow")->ActiveSelf());
    slow = 2.6f;
    // The label is refreshed at intervals and not each frame; 0.55 s is just over the half second
    // within which a change must show. The 2.6 s is displayed as 2.
    RunUntil(*e, e->Time() + 0.55);
    EXPECT_TRUE(root("Slow")->ActiveSelf());
    EXPECT_EQ(label("Slow")->text, "2 sec");
    slow = 0;
    RunUntil(*e, e->Time() + 0.55);
    EXPECT_FALSE(root("Slow")->ActiveSelf());
}

TEST_F(DeathFixture, LifeAndCrystalBonusesRespectTheirLimits) {
    int crystals = 0;
    Fake(*e).addYellowCrystal = [&] { ++crystals; };
    p->BonusLife();
    EXPECT_EQ(p->health.curHealth, 3) << "nothing at full lives";
    // Set directly, without touching the icons, so the third icon going dark below shows that
    // BonusLife redraws the row from the new count.
    p->health.curHealth = 1;
    p->BonusLife();
    EXPECT_EQ(p->health.curHealth, 2);
    EXPECT_EQ(Icons(), (std::vector<bool>{true, true, false}));
    p->BonusYellowCrystal();
    // Only this flag changes between the two calls, so the count staying at 1 is due to it.
    p->isBot = true;
    p->BonusYellowCrystal();
    EXPECT_EQ(crystals, 1) << "the computer's planet collects no crystal";
}

}  // namespace
