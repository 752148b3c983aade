// What the players see of a battle with the game's own templates: whose shot is whose, the
// damage where a shot landed, nothing of a dead planet left in the explosion.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BonusCanvas.h"
#include "battle/BonusText.h"
#include "battle/DamageText.h"
#include "battle/PlayerColor.h"
#include "platform/core/Camera.h"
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

TEST_F(LookFixture, AFloatingTextBornAtTheScreensEdgeIsHeldInsideTheView) {
    platform::Object* camObj = e->CreateObject("Main Camera");
    auto* cam = camObj->AddComponent<platform::Camera>();
    cam->orthographicSize = 5;
    cam->aspect = 540.0f / 960.0f;  // half width 2.81
    struct Case {
        platform::Vec2 at;
        BattlePlanet* target;
    };
    // Beside a planet at the right edge gliding to it; at the top edge; a corner with no target.
    for (const Case& c : {Case{{2.7f, -4.6f}, p1}, Case{{0, 4.95f}, p2}, Case{{-2.8f, 4.9f}, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        platform::Object* o = e->Instantiate("Texts/BonusText", {c.at.x, c.at.y, 0}, 0);
        ASSERT_NE(o, nullptr);
        auto* text = o->GetComponent<battle::BonusText>();
        if (c.target) text->StartText(c.target->object());
        text->SetText("SNIPER MODE", platform::Color::White());
        for (int i = 0; i < 20; ++i) {
            e->Tick(e->Config().frameStep);
            // The label box is 3.2 x 0.7 world units about the text's centre, turned with it.
            const platform::Vec3 p = o->Position();
            const float a = o->Rotation() * 0.01745329f;
            const float ex = std::abs(std::cos(a)) * 1.6f + std::abs(std::sin(a)) * 0.35f;
            const float ey = std::abs(std::sin(a)) * 1.6f + std::abs(std::cos(a)) * 0.35f;
            ASSERT_LE(std::abs(p.x) + ex, cam->HalfWidth() + 1e-3f) << "frame " << i;
            ASSERT_LE(std::abs(p.y) + ey, cam->HalfHeight() + 1e-3f) << "frame " << i;
        }
        e->Destroy(o);
    }
}

}  // namespace
