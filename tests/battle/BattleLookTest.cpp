// What the players see of a battle with the game's own templates: whose shot is whose, the
// damage where a shot landed, nothing of a dead planet left in the explosion.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "battle/BonusCanvas.h"
#include "battle/BonusText.h"
#include "battle/DamageText.h"
#include "battle/HudRoom.h"
#include "battle/LifePanel.h"
#include "battle/PlayerColor.h"
#include "battle/ScoreText.h"
#include "battle/Shield.h"
#include "platform/core/Camera.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/ParticleEmitter.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/ViewResources.h"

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
    // A turned rectangle: its four corners.
    struct Box {
        platform::Vec2 corner[4];
        // Apart when the corners of one lie beyond an edge of the other, on some edge's axis.
        bool Overlaps(const Box& o) const {
            for (const Box* b : {this, &o})
                for (int i = 0; i < 2; ++i) {
                    const platform::Vec2 axis = b->corner[i + 1] - b->corner[i];
                    auto span = [&](const Box& x) {
                        float lo = 1e9f, hi = -1e9f;
                        for (const platform::Vec2& c : x.corner) {
                            const float d = c.x * axis.x + c.y * axis.y;
                            lo = std::min(lo, d);
                            hi = std::max(hi, d);
                        }
                        return std::pair{lo, hi};
                    };
                    const auto [alo, ahi] = span(*this);
                    const auto [blo, bhi] = span(o);
                    if (ahi <= blo || bhi <= alo) return false;
                }
            return true;
        }
    };
    // A box of half size (hw, hh) about o, turned with o.
    static Box Around(platform::Object* o, float hw, float hh) {
        const platform::Vec2 p = o->Position().xy();
        const float r = o->Rotation();
        return {{p + platform::Vec2{-hw, -hh}.Rotated(r), p + platform::Vec2{hw, -hh}.Rotated(r),
                 p + platform::Vec2{hw, hh}.Rotated(r), p + platform::Vec2{-hw, hh}.Rotated(r)}};
    }
    // The planet's health and energy bars where the interface places them.
    static std::vector<Box> Bars(BattlePlanet* p) {
        platform::SyncUiTransforms(p->object());
        const platform::Object* canvas = p->bonusCanvas->object();
        const float k = 0.01f * std::abs(canvas->LossyScale().x);
        std::vector<Box> out;
        for (auto* bar : p->bonusCanvas->object()->GetComponentsInChildren<platform::Bar>()) {
            const platform::Vec2 size = bar->object()->GetComponent<platform::RectTransform>()->sizeDelta;
            out.push_back(Around(bar->object(), 0.5f * size.x * k, 0.5f * size.y * k));
        }
        return out;
    }
    // The letters of a floating text as the renderer sets them: its label's line, measured.
    static Box TextBox(platform::Object* o) {
        static std::unique_ptr<platform::Renderer2D> r = [] {
            platform::RendererOptions opt;
            opt.headless = true;
            std::string err;
            auto made = platform::Renderer2D::Create(opt, &err);
            EXPECT_TRUE(made) << err;
            return made;
        }();
        const platform::Text* label = o->GetComponentInChildren<platform::Text>();
        const float k = o->GetComponent<platform::Canvas>()->worldUnitsPerPixel;
        platform::TextStyle style;
        style.size = label->fontSize;
        style.bold = label->bold;
        const platform::Float2 m = r ? r->MeasureScreenText(label->text, style) : platform::Float2{};
        EXPECT_GT(m.x, 0) << label->text;
        return Around(o, 0.5f * m.x * k, 0.5f * m.y * k);
    }
    static bool OnAny(const Box& b, const std::vector<Box>& boxes) {
        for (const Box& x : boxes)
            if (b.Overlaps(x)) return true;
        return false;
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

TEST_F(LookFixture, EachSeatAlsoHasAShapeOfItsOwnOnItsShotsAndBesideItsBars) {
    Projectile* a = FireStraight(p1);
    Projectile* b = FireStraight(p2);
    ASSERT_TRUE(a && b);
    for (auto [planet, shot] : {std::pair{p1, a}, std::pair{p2, b}}) {
        const std::string shape = battle::SeatMarker(planet->layer);
        platform::Image* bars = planet->seatMarker.get();
        ASSERT_NE(bars, nullptr);
        EXPECT_TRUE(bars->object()->ActiveInHierarchy());
        EXPECT_EQ(bars->sprite, shape);
        EXPECT_EQ(bars->color, battle::PlayerColor(planet->layer));
        // Beside the bars, not over them: the bars stay readable.
        platform::SyncUiTransforms(planet->object());
        const float k = 0.01f * std::abs(planet->bonusCanvas->object()->LossyScale().x);
        const platform::Vec2 size = bars->object()->GetComponent<platform::RectTransform>()->sizeDelta;
        EXPECT_FALSE(OnAny(Around(bars->object(), 0.5f * size.x * k, 0.5f * size.y * k), Bars(planet)));
        platform::SpriteRenderer* mark = shot->seatMark.get();
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->object()->ActiveInHierarchy());
        EXPECT_EQ(mark->sprite, shape);
        EXPECT_EQ(mark->color, battle::PlayerColor(planet->layer));
    }
    EXPECT_NE(a->seatMark->sprite, b->seatMark->sprite);

    // Four seats, four shapes, each a picture the game has; no seat, no shape.
    std::set<std::string> shapes;
    for (int layer = 6; layer <= 9; ++layer) {
        shapes.insert(battle::SeatMarker(layer));
        EXPECT_NE(platform::ViewResources::Get(*e).FindShape(battle::SeatMarker(layer)), nullptr) << layer;
    }
    EXPECT_EQ(shapes.size(), 4u);
    EXPECT_STREQ(battle::SeatMarker(3), "");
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
    EXPECT_EQ(marks[0]->label->text, "HIT -65");
    EXPECT_EQ(marks[0]->label->color.r, battle::PlayerColor(6).r);
    // No local match lists the planets here (as in a campaign level): the shooter is still
    // found, and the mark reads from the shooter's seat, not from the seat of the planet hit.
    EXPECT_NEAR(platform::WrapAngle360(marks[0]->object()->Rotation() + 0.001f), 0, 0.01);
    RunUntil(*e, e->Time() + 1.0);
    EXPECT_TRUE(e->FindAll<battle::DamageText>().empty()) << "the mark removes itself";
}

TEST_F(LookFixture, AShotAShieldStopsSaysBlockedInTheShootersColourAndAGrazeSaysSo) {
    Projectile* shot = FireStraight(p1);
    Frames(*e, 1);
    battle::Shield* seg = p2->shields[0].get();
    ASSERT_TRUE(seg && seg->_collider2D.get());
    shot->object()->SetPosition(seg->object()->Position());
    shot->OnTriggerEnter2D(*seg->_collider2D);
    auto marks = e->FindAll<battle::DamageText>();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->label->text, "BLOCKED");
    EXPECT_EQ(marks[0]->label->color.b, battle::PlayerColor(6).b);
    EXPECT_EQ(p2->health.healthPoints, 100);
    EXPECT_EQ(BattlePlanet::HitMark(0), "GRAZED") << "a hit that costs nothing still says why";
    EXPECT_EQ(BattlePlanet::HitMark(100), "HIT -100");
}

TEST_F(LookFixture, ALifeBonusSaysSoOnThePlanetThatGotItAndSaysWhenItGaveNothing) {
    struct Case {
        int lives;
        const char* mark;
        int after;
    };
    for (const Case c : {Case{1, "+1 LIFE", 2}, Case{3, "LIVES FULL", 3}}) {
        for (auto* m : e->FindAll<battle::DamageText>()) e->Destroy(m->object());
        Frames(*e, 1);
        p2->health.curHealth = c.lives;
        p2->BonusLife();
        EXPECT_EQ(p2->health.curHealth, c.after);
        auto marks = e->FindAll<battle::DamageText>();
        ASSERT_EQ(marks.size(), 1u) << c.mark;
        EXPECT_EQ(marks[0]->label->text, c.mark);
        EXPECT_EQ(marks[0]->clearOf.get(), p2->object());
        // The top planet's mark sits below it, toward the arena, and reads from its seat.
        EXPECT_LT(marks[0]->object()->Position().y, p2->object()->Position().y - 1.0f);
        EXPECT_NEAR(platform::WrapAngle360(marks[0]->object()->Rotation()), 180, 0.01);
    }
}

TEST_F(LookFixture, EveryEffectBadgeCarriesThePictureOfThePickupThatGivesIt) {
    battle::BonusCanvas* bc = p1->bonusCanvas.get();
    ASSERT_NE(bc, nullptr);
    const std::pair<platform::Image*, const char*> badges[] = {
        {bc->pierceRoot.get(), "Pickups/PierceShot"},
        {bc->doubleRoot.get(), "Pickups/DoubleShot"},
        {bc->shieldOffRoot.get(), "Pickups/ShieldOff"},
        {bc->infiniteAmmoRoot.get(), "Pickups/Ammo"},
        {bc->slowTimeRoot.get(), "Pickups/SlowTime"},
        {bc->brakeEffectivenessRoot.get(), "Pickups/BrakeEfficiency"},
        {bc->sniperModeRoot.get(), "Pickups/SniperMode"},
    };
    for (const auto& [root, pickup] : badges) {
        ASSERT_NE(root, nullptr) << pickup;
        // The pickup's own look, as its template draws it.
        std::ifstream in(std::string(SPINSHOT_RESOURCE_DIR) + "/" + pickup + ".json");
        std::string picture;
        const nlohmann::json t = nlohmann::json::parse(in);
        for (const auto& c : t["components"])
            if (c.value("type", "") == "SpriteRenderer") picture = c.value("sprite", "");
        ASSERT_FALSE(picture.empty()) << pickup;
        bool carried = false;
        for (auto* img : root->object()->GetComponentsInChildren<platform::Image>(true))
            carried = carried || (img != root && img->sprite == picture);
        EXPECT_TRUE(carried) << pickup << "'s badge lacks its picture " << picture;
    }
}

TEST_F(LookFixture, ASegmentRestoredDuringItsFadeIsSeenWholeWhileItBlocks) {
    battle::Shield* seg = p2->shields[1].get();
    ASSERT_NE(seg, nullptr);
    auto* sr = seg->spriteRenderer.get();
    ASSERT_NE(sr, nullptr);
    seg->DamageShield();
    RunUntil(*e, e->Time() + 0.2);
    ASSERT_LT(sr->animationOpacity, 1.0f) << "the segment is fading out";
    seg->RestoreShield();
    ASSERT_TRUE(seg->_collider2D->IsEnabled());
    float least = 1;
    for (double end = e->Time() + 0.6; e->Time() < end;) {
        Frames(*e, 1);
        if (e->Time() > end - 0.4) least = std::min(least, sr->animationOpacity);
        ASSERT_TRUE(sr->IsEnabled());
    }
    EXPECT_GT(least, 0.95f) << "a blocking segment faded out";
}

// The sparks of a hit fly where its damage shows; the number must read over them, and over
// every other effect, like the points and bonus texts.
TEST_F(LookFixture, FloatingTextsAreDrawnOverTheSparksAndExplosionsOfTheArena) {
    Projectile* shot = FireStraight(p1);
    Frames(*e, 1);
    shot->object()->SetPosition({0.1f, 4.9f});
    shot->OnTriggerEnter2D(*p2->_collider2D);
    for (const char* path : {"Effects/Sparks", "Effects/BluePlanetExplosion", "Effects/RedPlanetExplosion",
                             "Effects/MineFlash", "Effects/WhiteBurst"})
        ASSERT_NE(e->Instantiate(path, {0, 4.9f, 0}, 0), nullptr) << path;
    auto effects = e->FindAll<platform::ParticleEmitter>();
    ASSERT_GE(effects.size(), 5u);
    int topEffect = INT_MIN;
    for (auto* pe : effects) topEffect = std::max(topEffect, pe->sortingOrder);
    int topSprite = INT_MIN;
    for (auto* sr : e->FindAll<platform::SpriteRenderer>()) topSprite = std::max(topSprite, sr->sortingOrder);
    EXPECT_LT(topSprite, topEffect) << "effects show over the planets, shields and shots";
    auto marks = e->FindAll<battle::DamageText>();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_GT(marks[0]->object()->GetComponent<platform::Canvas>()->sortingOrder, topEffect);
    for (const char* path : {"Texts/ScoreText", "Texts/BonusText"}) {
        platform::Object* o = e->Instantiate(path, {0, 0, 0}, 0);
        ASSERT_NE(o, nullptr) << path;
        EXPECT_GT(o->GetComponent<platform::Canvas>()->sortingOrder, topEffect) << path;
    }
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

// A computer planet of a campaign level may sit anywhere, turned any way: whatever its turn,
// what it shows of itself reads upright from the human's seat at the bottom, its bars toward
// the screen edge it is nearer and its lives toward the middle.
TEST_F(LookFixture, AComputerPlanetTurnedAnyWayShowsItsCrownBarsAndTextsUprightToTheHuman) {
    struct Case {
        platform::Vec2 at;
        float rot;
        bool barsAbove;
        bool livesLeft;
    };
    const Case cases[] = {{{3.f, 0.f}, 90, true, true},
                          {{-3.f, -1.f}, -90, false, false},
                          {{2.6f, 3.4f}, 164, true, true},
                          {{0.f, 5.6f}, 180, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "planet at " << c.at.x << ", " << c.at.y << " turned " << c.rot);
        BattlePlanet* cpu = MakePlanet(*e, c.at, c.rot, 8, "Planets/Planet1");
        cpu->facesOpponentSeat = true;
        cpu->readerSeat = p1->object()->Rotation();
        cpu->FaceHudToReader();
        cpu->FaceHudToReader();  // once only
        platform::Object* hud = cpu->bonusCanvas->object();
        EXPECT_NEAR(platform::WrapAngle180(hud->Rotation()), 0, 0.01);
        EXPECT_NEAR(hud->Position().x, c.at.x, 1e-3);
        EXPECT_EQ(hud->Position().y > c.at.y + 0.9f, c.barsAbove);
        EXPECT_EQ(hud->Position().y < c.at.y - 0.9f, !c.barsAbove);
        for (auto& l : cpu->LifePanel->lifes) {
            EXPECT_NEAR(platform::WrapAngle180(l->Rotation()), 0, 0.01);
            EXPECT_EQ(l->Position().x < c.at.x - 1, c.livesLeft);
            EXPECT_NEAR(l->Position().y, hud->Position().y, 0.1) << "beside the bars";
        }
        cpu->ShowCrown();
        EXPECT_NEAR(platform::WrapAngle180(cpu->crown->Rotation()), 0, 0.01);
        // Its hit on the human reads from the human's seat, and so does the human's on it.
        for (auto [shooter, target] : {std::pair{cpu, p1}, std::pair{p1, cpu}}) {
            const platform::Vec3 at = target->object()->Position();
            Projectile* shot =
                MakeShot(*e, {at.x + 0.1f, at.y + 0.5f}, 0, shooter->layer, shooter, "Shots/BlueShot");
            target->ShowHit(shot->object(), 35, platform::Color::White());
            auto marks = e->FindAll<battle::DamageText>();
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_NEAR(platform::WrapAngle180(marks[0]->object()->Rotation()), 0, 0.01)
                << (shooter == cpu ? "the computer's hit" : "the human's hit");
            e->Destroy(marks[0]->object());
            e->Destroy(shot->object());
            e->Tick(e->Config().frameStep);
        }
        e->Destroy(cpu->object());
        e->Tick(e->Config().frameStep);
    }
}

// The badges of running effects sit in a row by the bars: each holds its longest label ("88 sec",
// wrapped as the interface wraps it) inside its pill, and no badge covers a bar or another badge.
TEST_F(LookFixture, EachEffectBadgeHoldsItsLongestLabelClearOfTheBarsAndTheOtherBadges) {
    battle::BonusCanvas& bc = *p1->bonusCanvas;
    bc.PierceShot(9);
    bc.DoubleShot(9);
    bc.ShieldOff(88.5f);
    bc.SniperMode(88.5f);
    bc.BrakeEffectiveness(88.5f);
    bc.InfiniteAmmo(88.5f);
    bc.slowTimeDisplay->text = battle::BonusCanvas::SecondsText(88.5f);
    const std::vector<platform::Ref<platform::Image>*> roots = {
        &bc.pierceRoot,   &bc.doubleRoot,     &bc.shieldOffRoot,         &bc.infiniteAmmoRoot,
        &bc.slowTimeRoot, &bc.sniperModeRoot, &bc.brakeEffectivenessRoot};
    platform::RendererOptions opt;
    opt.headless = true;
    std::string err;
    auto r = platform::Renderer2D::Create(opt, &err);
    ASSERT_TRUE(r) << err;
    auto within = [](const platform::UiRect& a, const platform::UiRect& b) {
        return !(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y);
    };
    std::vector<platform::UiRect> pills, bars;
    for (auto* bar : bc.object()->GetComponentsInChildren<platform::Bar>())
        bars.push_back(bar->object()->GetComponent<platform::RectTransform>()->Rect());
    ASSERT_EQ(bars.size(), 2u);
    for (auto* root : roots) {
        platform::Object* o = root->get()->object();
        SCOPED_TRACE(o->name);
        o->SetActive(true);  // slow time shows only while the match runs slowly
        const platform::UiRect pill = o->GetComponent<platform::RectTransform>()->Rect();
        const platform::Text* label = o->GetComponentInChildren<platform::Text>();
        ASSERT_NE(label, nullptr);
        platform::TextStyle style;
        style.size = label->fontSize;
        style.bold = label->bold;
        // Word by word into the label's width, as the interface wraps.
        const float room = label->object()->GetComponent<platform::RectTransform>()->Rect().w;
        std::istringstream words(label->text);
        std::string word, line;
        float widest = 0;
        int lines = 0;
        while (words >> word) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && r->MeasureScreenText(longer, style).x > room) {
                widest = std::max(widest, r->MeasureScreenText(line, style).x);
                ++lines;
                line = word;
            } else {
                line = longer;
            }
        }
        widest = std::max(widest, r->MeasureScreenText(line, style).x);
        ++lines;
        const float lineH = r->MeasureScreenText("Ag", style).y;
        EXPECT_LE(widest, pill.w) << "\"" << label->text << "\" is wider than its pill";
        EXPECT_LE(lineH * static_cast<float>(lines), pill.h + 1)
            << "\"" << label->text << "\" on " << lines << " lines in a pill " << pill.h << " high";
        for (const platform::UiRect& b : bars) EXPECT_FALSE(within(pill, b)) << "covers a bar";
        for (const platform::UiRect& other : pills)
            EXPECT_FALSE(within(pill, other)) << "covers another badge";
        pills.push_back(pill);
    }
}

// Points and bonus texts glide to the planet that earned them but stop short of its bars, from
// wherever they start and whichever way the bars lie (below the planet with two players, over
// it toward the arena with four); one born on the bars steps off them first.
TEST_F(LookFixture, FloatingTextsGlideToTheirPlanetButNeverOntoItsBars) {
    struct Case {
        bool barsBeside;
        bool top;
        platform::Vec2 from;  // in the planet's own frame: y toward the arena
        const char* path;
    };
    const Case cases[] = {
        {false, false, {0, 5}, "Texts/ScoreText"},      {false, false, {2.2f, 2}, "Texts/BonusText"},
        {false, true, {-1.5f, 4}, "Texts/ScoreText"},   {false, false, {0.3f, -1.1f}, "Texts/ScoreText"},
        {true, false, {0, 5}, "Texts/ScoreText"},       {true, false, {-2.4f, 3}, "Texts/BonusText"},
        {true, true, {1, 6}, "Texts/ScoreText"},        {true, false, {0.2f, 1.4f}, "Texts/ScoreText"},
        {true, true, {-0.4f, 1.3f}, "Texts/BonusText"}, {true, false, {2.6f, 0.5f}, "Texts/ScoreText"},
    };
    for (const Case& c : cases) {
        BattlePlanet* p = c.top ? p2 : p1;
        SCOPED_TRACE(testing::Message()
                     << c.path << (c.barsBeside ? ", bars beside" : ", bars below") << " from " << c.from.x
                     << ", " << c.from.y << (c.top ? " of the top planet" : ""));
        if (c.barsBeside) p->ArrangeHudBeside(1);
        const std::vector<Box> bars = Bars(p);
        ASSERT_EQ(bars.size(), 2u);
        const platform::Vec2 at = p->object()->Position().xy() + c.from.Rotated(p->object()->Rotation());
        platform::Object* o = e->Instantiate(c.path, {at.x, at.y, 0}, 0);
        ASSERT_NE(o, nullptr);
        auto* text = o->GetComponent<battle::FloatingText>();
        ASSERT_NE(text, nullptr);
        text->StartText(p->object());
        text->SetText(c.path[6] == 'S' ? "100" : "SNIPER MODE", platform::Color::Cyan());
        const float start = (o->Position() - p->object()->Position()).xy().Length();
        for (int i = 0; i < 80 && o->ActiveInHierarchy(); ++i) {
            e->Tick(e->Config().frameStep);
            ASSERT_FALSE(OnAny(TextBox(o), bars)) << "frame " << i;
        }
        if (start > 3) {
            EXPECT_LT((o->Position() - p->object()->Position()).xy().Length(), start - 0.3f)
                << "it glides to its planet";
        }
        e->Destroy(o);
        e->Tick(e->Config().frameStep);
    }
}

// What a planet shows is looked up from the parts its subtree had when last asked: a part
// added, switched off or destroyed since counts at once.
TEST_F(LookFixture, TheBoxesTextsKeepClearOfFollowThePartsThePlanetHasNow) {
    platform::Object& planet = *p1->object();
    const platform::Vec2 at = planet.Position().xy() + platform::Vec2{3.5f, 0}.Rotated(planet.Rotation());
    const battle::WorldBox probe{at, {0.2f, 0.2f}, 0};
    ASSERT_FALSE(battle::OverlapsHud(probe, planet, 0)) << "nothing of the planet is there yet";
    const std::size_t before = battle::HudBoxes(planet, 0).size();
    platform::Object* badge = e->CreateObject("Badge", &planet);
    badge->SetPosition({at.x, at.y, 0});
    auto* canvas = badge->AddComponent<platform::Canvas>();
    canvas->worldSpace = true;
    canvas->referenceSize = {100, 100};
    badge->AddComponent<platform::RectTransform>();
    badge->AddComponent<platform::Image>();
    EXPECT_TRUE(battle::OverlapsHud(probe, planet, 0)) << "a part added";
    EXPECT_EQ(battle::HudBoxes(planet, 0).size(), before + 1);
    badge->SetActive(false);
    EXPECT_FALSE(battle::OverlapsHud(probe, planet, 0)) << "a part switched off";
    badge->SetActive(true);
    EXPECT_TRUE(battle::OverlapsHud(probe, planet, 0));
    e->Destroy(badge);
    e->Tick(e->Config().frameStep);
    EXPECT_FALSE(battle::OverlapsHud(probe, planet, 0)) << "a part destroyed";
    EXPECT_EQ(battle::HudBoxes(planet, 0).size(), before);
}

// A pickup's text and its points are made together, half a unit apart, and glide to the same
// planet: they queue up one behind the other instead of running into each other.
TEST_F(LookFixture, TheTextsOfOneHitQueueUpOnTheWayToTheirPlanet) {
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "bars beside" : "bars below");
        if (beside) p1->ArrangeHudBeside(1);
        const std::vector<Box> bars = Bars(p1);
        platform::Object* bonus = e->Instantiate("Texts/BonusText", {1.2f, 1.0f, 0}, 0);
        platform::Object* points = e->Instantiate("Texts/ScoreText", {1.2f, 0.5f, 0}, 0);
        ASSERT_TRUE(bonus && points);
        bonus->GetComponent<battle::FloatingText>()->StartText(p1->object());
        bonus->GetComponent<battle::FloatingText>()->SetText("SNIPER MODE", platform::Color::Red());
        points->GetComponent<battle::FloatingText>()->StartText(p1->object());
        points->GetComponent<battle::FloatingText>()->SetText("100", platform::Color::Cyan());
        for (int i = 0; i < 80; ++i) {
            e->Tick(e->Config().frameStep);
            ASSERT_FALSE(TextBox(bonus).Overlaps(TextBox(points))) << "frame " << i;
            ASSERT_FALSE(OnAny(TextBox(bonus), bars) || OnAny(TextBox(points), bars)) << "frame " << i;
        }
        EXPECT_LT(points->Position().y, -2.5f) << "both glided toward the planet";
        EXPECT_LT(bonus->Position().y, -2.0f);
        e->Destroy(bonus);
        e->Destroy(points);
        e->Tick(e->Config().frameStep);
    }
}

// The damage of a hit is written where the shot landed, unless that is on the bars of the
// planet hit (four players: the bars lie over the planet, where the shots come in); then just
// beyond them, and it does not rise back onto them.
TEST_F(LookFixture, TheDamageOfAHitNeverCoversTheBarsOfThePlanetHit) {
    platform::Object* landed = e->CreateObject("Landed");
    for (BattlePlanet* p : {p1, p2}) {
        p->ArrangeHudBeside(1);
        const std::vector<Box> bars = Bars(p);
        ASSERT_EQ(bars.size(), 2u);
        for (float deg : {-50.f, -20.f, 0.f, 15.f, 40.f, 120.f}) {
            SCOPED_TRACE(testing::Message() << "player " << p->layer - 5 << ", a shot landing " << deg
                                            << " degrees off the planet's top");
            const platform::Vec2 at = p->object()->Position().xy() +
                                      platform::Vec2{0, 1.05f}.Rotated(p->object()->Rotation() + deg);
            landed->SetPosition({at.x, at.y, 0});
            p->ShowHit(landed, 30, platform::Color::White());
            auto marks = e->FindAll<battle::DamageText>();
            ASSERT_EQ(marks.size(), 1u);
            platform::Object* o = marks[0]->object();
            for (int i = 0; i < 60; ++i) {
                e->Tick(e->Config().frameStep);
                if (e->FindAll<battle::DamageText>().empty()) break;
                ASSERT_FALSE(OnAny(TextBox(o), bars)) << "frame " << i;
                ASSERT_LT((o->Position().xy() - at).Length(), 1.6f)
                    << "it stays by the place the shot landed";
            }
            RunUntil(*e, e->Time() + 1.0);
        }
    }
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
            // The text's canvas is 4.4 x 0.84 world units about its centre, turned with it.
            const platform::Vec3 p = o->Position();
            const float a = o->Rotation() * 0.01745329f;
            const float ex = std::abs(std::cos(a)) * 2.2f + std::abs(std::sin(a)) * 0.42f;
            const float ey = std::abs(std::sin(a)) * 2.2f + std::abs(std::cos(a)) * 0.42f;
            ASSERT_LE(std::abs(p.x) + ex, cam->HalfWidth() + 1e-3f) << "frame " << i;
            ASSERT_LE(std::abs(p.y) + ey, cam->HalfHeight() + 1e-3f) << "frame " << i;
        }
        e->Destroy(o);
    }
    // A shot's mark at the edge (a planet in a corner, read upside down) is read whole too.
    platform::Object* o = e->Instantiate("Texts/DamageText", {2.75f, 4.0f, 0}, 180);
    ASSERT_NE(o, nullptr);
    o->GetComponent<battle::DamageText>()->Show("BLOCKED", platform::Color::White());
    e->Tick(e->Config().frameStep);
    const battle::WorldBox box = battle::LabelBox(*o);
    EXPECT_LE(std::abs(box.center.x) + box.half.x, cam->HalfWidth() + 1e-3f);
}

}  // namespace
