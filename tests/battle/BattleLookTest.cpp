// What the players see of a battle with the game's own templates: whose shot is whose, the
// damage where a shot landed, nothing of a dead planet left in the explosion.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BonusCanvas.h"
#include "battle/DamageText.h"
#include "battle/PlayerColor.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/SpriteRenderer.h"

using namespace battletest;
using battle::BattlePlanet;
using battle::Projectile;

namespace {

struct LookFixture : ::testing::Test {
    std::unique_ptr<platform::Engine> e = [] {
        auto& r = platform::ComponentRegistry::Get();
        platform::RegisterViewComponents(r);
        platform::RegisterUiComponents(r);
        RegisterBattleComponents(r);
        platform::EngineConfig cfg;
        cfg.seed = 3;
        cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
        return std::make_unique<platform::Engine>(cfg);
    }();
    BattlePlanet* p1 = MakePlanet(*e, {0, -5.6f}, 0, 6, "Planets/Planet1");
    BattlePlanet* p2 = MakePlanet(*e, {0, 5.6f}, 180, 7, "Planets/Planet1");
    void SetUp() override { RunUntil(*e, 0.6); }
    Projectile* FireStraight(BattlePlanet* p) {
        p->gunJoint->SetLocalRotation(0);
        p->Fire(0);
        return p->energy._projectiles.back().get();
    }
    static bool Shown(const platform::Renderer* r) { return r->viewOpacity > 0; }
    bool ShieldsShown(BattlePlanet* p) const {
        for (auto& s : p->shields)
            for (auto* sr : s->object()->GetComponentsInChildren<platform::SpriteRenderer>(true))
                if (!Shown(sr)) return false;
        return true;
    }
    bool BarsShown(BattlePlanet* p) const {
        return p->bonusCanvas->object()->GetComponent<platform::Canvas>()->IsEnabled();
    }
};

TEST_F(LookFixture, EachPlayersShotsTakeThatPlayersColourThoughBothPlanetsShootTheSameShot) {
    Projectile* a = FireStraight(p1);
    Projectile* b = FireStraight(p2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->_color, battle::PlayerColor(6));
    EXPECT_EQ(b->_color, battle::PlayerColor(7));
    EXPECT_NE(a->_color, b->_color);
    for (Projectile* s : {a, b}) {
        EXPECT_EQ(s->_spriteRenderer->sprite, s->tintSprite);
        EXPECT_EQ(s->_spriteRenderer->color, s->_color);
    }
    EXPECT_EQ(battle::PlayerColor(3), platform::Color::White()) << "no player: no colour of a player";
}

TEST_F(LookFixture, AHitShowsItsDamageWhereTheShotLandedInTheShootersColour) {
    Projectile* shot = FireStraight(p1);
    Frames(*e, 1);
    shot->object()->SetPosition({0.1f, 4.9f});
    shot->OnTriggerEnter2D(*p2->_collider2D);
    auto marks = e->FindAll<battle::DamageText>();
    ASSERT_EQ(marks.size(), 1u);
    const platform::Vec3 at = marks[0]->object()->Position();
    EXPECT_NEAR(at.x, 0.1f, 1e-4) << "the mark sits where the shot met the planet, not at its centre";
    EXPECT_NEAR(at.y, 4.9f, 1e-4);
    EXPECT_EQ(p2->health.healthPoints, 35) << "a hit 8 degrees off the centre";
    EXPECT_EQ(marks[0]->label->text, "-65");
    EXPECT_EQ(marks[0]->label->color.r, battle::PlayerColor(6).r);
    RunUntil(*e, e->Time() + 1.0);
    EXPECT_TRUE(e->FindAll<battle::DamageText>().empty()) << "the mark removes itself";
}

TEST_F(LookFixture, NothingOfADeadPlanetFloatsInItsExplosionAndAllComesBackWithIt) {
    ASSERT_TRUE(ShieldsShown(p2) && BarsShown(p2));
    p2->HitPlanet(100);
    EXPECT_FALSE(BarsShown(p2));
    EXPECT_FALSE(ShieldsShown(p2));
    EXPECT_FALSE(Shown(p2->planetImageRenderer.get()));
    RunUntil(*e, e->Time() + 1.3);
    EXPECT_TRUE(BarsShown(p2));
    EXPECT_TRUE(ShieldsShown(p2));
    EXPECT_TRUE(Shown(p2->gunImageRenderer.get()));
    // Out of lives: the planet's routine brings it back, but nothing of it shows.
    for (int i = 0; i < 2; ++i) {
        p2->HitPlanet(100);
        RunUntil(*e, e->Time() + 1.3);
    }
    EXPECT_EQ(p2->health.curHealth, 0);
    EXPECT_FALSE(Shown(p2->planetImageRenderer.get()));
    EXPECT_FALSE(BarsShown(p2));
}

TEST_F(LookFixture, TheComputersCrownFacesTheHumanSeatAndAPlayersCrownFacesTheirOwn) {
    p2->ShowCrown();
    EXPECT_NEAR(platform::WrapAngle360(p2->crown->Rotation()), 180, 0.01) << "player 2 sits opposite";
    p2->facesOpponentSeat = true;
    p2->ShowCrown();
    EXPECT_NEAR(platform::WrapAngle360(p2->crown->Rotation() + 0.001f), 0, 0.01);
}

}  // namespace
