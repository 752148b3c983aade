// The catalogue on the game's real data: planet and skin lookups, the planet kinds it must
// offer, effects and floating texts, the singleton rule, and every template loading cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "FlowTestSupport.h"
#include "battle/BattlePlanet.h"
#include "battle/BonusText.h"
#include "battle/RotationPoint.h"
#include "battle/ScoreText.h"
#include "battle/Shield.h"
#include "battle/SoundManager.h"
#include "battle/UfoRoute.h"
#include "platform/core/DataError.h"
#include "platform/core/Installed.h"
#include "platform/core/Template.h"
#include "progress/PrefabManager.h"
#include "progress/SaveLinks.h"

using battle::BattlePlanet;
using progress::PrefabManager;

namespace {

// Gives each fixture test a new engine with "Lobby" loaded and one frame run, after which the
// PrefabManager singleton is there to be questioned through pm. A fatal failure in SetUp keeps the
// test body from running, so the bodies use pm unchecked. Catalogue entries are dormant
// descriptions: a test that needs a live planet instantiates the entry's prefabLocation, and
// effects and texts are made through pm and then watched among the engine's objects as game time
// runs. The template sweep at the end needs no catalogue and builds its own engine.
struct Catalogue : ::testing::Test {
    std::unique_ptr<platform::Engine> e = flowtest::MakeGameEngine();
    PrefabManager* pm = nullptr;
    void SetUp() override {
        e->LoadSceneNow("Lobby");
        flowtest::Frames(*e, 1);
        pm = PrefabManager::Instance.get();
        ASSERT_NE(pm, nullptr);
    }
};

TEST_F(Catalogue, PlanetIdsAreConsecutiveAndNavigationStopsAtTheEnds) {
    ASSERT_GE(pm->battlePlanets.size(), 9u);
    for (std::size_t i = 0; i < pm->battlePlanets.size(); ++i) {
        ASSERT_TRUE(pm->battlePlanets[i]);
        // Ids count from 1 while list places count from 0, so planet 1 has order 0 and the last id
        // equals the list size.
        EXPECT_EQ(pm->battlePlanets[i]->id, static_cast<int>(i) + 1);
    }
    int last = static_cast<int>(pm->battlePlanets.size());
    EXPECT_EQ(pm->NextPlanetId(3), 4);
    // Navigation does not wrap round: -1 means that there is no neighbour on that side.
    EXPECT_EQ(pm->NextPlanetId(last), -1);
    EXPECT_EQ(pm->PreviousPlanetId(1), -1);
    EXPECT_EQ(pm->PreviousPlanetId(2), 1);
    EXPECT_EQ(pm->GetPlanetOrderByID(1), 0);
    EXPECT_EQ(pm->GetPlanetOrderByID(last + 1), -1);
    EXPECT_EQ(pm->GetPlanetById(last + 1), nullptr);
    // The shield lookup hands out the same entry object as the planet lookup, not a second list.
    EXPECT_EQ(pm->GetShieldById(4), pm->GetPlanetById(4));
}

TEST_F(Catalogue, UnlockedOrderAnswersOneForAPlanetNotUnlocked) {
    struct Unlocked final : progress::SaveData {
        std::vector<int> AvailablePlanets() const override { return {3, 1, 5}; }
    };
    platform::StandIn<progress::SaveData>(*e, std::make_shared<Unlocked>());
    EXPECT_EQ(pm->GetPlanetOrder(5), 2);
    EXPECT_EQ(pm->GetPlanetOrder(3), 0);
    // With {3, 1, 5} unlocked, planet 5 has order 2 and planet 3 has order 0. The missing planet 7
    // gets 1, which is also the place of planet 1, so a caller needs HasPlanetId to tell the two
    // apart.
    EXPECT_EQ(pm->GetPlanetOrder(7), 1);
    EXPECT_TRUE(pm->HasPlanetId(1));
    EXPECT_FALSE(pm->HasPlanetId(7));
}

TEST_F(Catalogue, EntriesNameTheirOwnTemplatesAndAreNeverAwake) {
    for (auto& ref : pm->battlePlanets) {
        BattlePlanet* p = ref.get();
        EXPECT_EQ(p->prefabLocation, "Planets/Planet" + std::to_string(p->id));
        EXPECT_TRUE(e->Templates().Exists(p->prefabLocation));
        EXPECT_TRUE(e->Templates().Exists(p->projectile)) << p->shortDescription;
        EXPECT_FALSE(p->shortDescription.empty());
        EXPECT_GT(p->scoreForWin, 0);
        EXPECT_GT(p->gunner.autoCoolDown, 0);
        EXPECT_GT(p->gunner.autoRange, 0);
        // An entry that was active would take part in the scene as a planet, so it must be neither
        // active nor started.
        EXPECT_FALSE(p->object()->ActiveInHierarchy());
        EXPECT_FALSE(p->Started());
        // The three lists have to agree in length: a prefab, a place to put it and a slot for the
        // live segment.
        EXPECT_EQ(p->shieldPrefabs.size(), p->shieldSpawnPoints.size());
        EXPECT_EQ(p->shields.size(), p->shieldPrefabs.size());
        ASSERT_TRUE(p->ufoRoute) << p->shortDescription;
        EXPECT_GE(p->ufoRoute->ufoRoutePoints.size(), 2u);
        EXPECT_GE(p->ufoRoute->botRoutePoints.size(), 1u);
        // An empty reference here would mean a route point that the planet's data names but does
        // not resolve.
        for (auto& pt : p->ufoRoute->ufoRoutePoints) EXPECT_TRUE(pt) << p->shortDescription;
    }
    EXPECT_TRUE(pm->GetPlanetById(1)->showInAIChallenge);
}

TEST_F(Catalogue, EveryShieldKindAppearsOnSomePlanet) {
    // The kinds are read from live segments: each planet is made and set up as a match does.
    std::set<std::string> kinds;
    bool decelerator = false;
    for (auto& ref : pm->battlePlanets) {
        decelerator = decelerator || ref->shortDescription == "Decelerator";
        platform::Object* o = e->Instantiate(ref->prefabLocation, {0, 0, 0}, 0);
        ASSERT_NE(o, nullptr);
        auto* p = o->GetComponent<BattlePlanet>();
        // The layer is set before InitializeLocally, and the shields are read after it, because
        // the segments are not there for inspection on a dormant entry.
        p->SetLayer(6);
        p->InitializeLocally();
        for (auto& s : p->shields) {
            ASSERT_TRUE(s) << ref->shortDescription;
            // The kinds overlap on purpose: one segment can add several names, for example a
            // destructable one with a regenerateTime of 5 that also reflects adds "regenerating"
            // and "reflect".
            if (s->destructable && s->regenerateTime > 0) kinds.insert("regenerating");
            if (s->destructable && s->regenerateTime <= 0) kinds.insert("breakable");
            // A slowTime segment is kept out of this kind, so it cannot stand in for a plain
            // indestructible shield.
            if (!s->destructable && !s->slowTime) kinds.insert("indestructible");
            if (s->slowTime) kinds.insert("slowTime");
            if (s->reflect) kinds.insert("reflect");
            if (s->followRotation) kinds.insert("followGun");
            if (s->hasRespawn) kinds.insert("respawn");
            // Sharing needs both sides to agree, the segment's own flag and the planet's.
            if (s->sharedPower && p->hasSharedPowerShield) kinds.insert("sharedPower");
            // Orbiting is not a flag on the segment; it shows in the RotationPoint on the object
            // that carries it.
            platform::Object* parent = s->object()->Parent();
            if (parent && parent->GetComponent<battle::RotationPoint>()) kinds.insert("orbit");
        }
        e->Destroy(o);
    }
    EXPECT_TRUE(decelerator);
    for (const char* k : {"regenerating", "breakable", "indestructible", "slowTime", "reflect", "followGun",
                          "respawn", "sharedPower", "orbit"})
        EXPECT_TRUE(kinds.count(k)) << k;
}

TEST_F(Catalogue, SkinsHaveUniqueIdsPicturesAndSocketsWithTheFirstFree) {
    ASSERT_GE(pm->allSkins.size(), 12u);
    std::set<int> ids;
    for (auto& s : pm->allSkins) {
        // insert reports false for an id that is already in the set, which is how a duplicate is
        // caught.
        EXPECT_TRUE(ids.insert(s.id).second) << s.id;
        EXPECT_GE(s.sockets, 0);
        EXPECT_LE(s.sockets, 3);
        // The sprite is a bare name that becomes "/Shapes/<name>.json" under the resource folder,
        // so a misspelt one fails here with its name.
        EXPECT_TRUE(
            std::filesystem::exists(std::string(SPINSHOT_RESOURCE_DIR) + "/Shapes/" + s.sprite + ".json"))
            << s.sprite;
    }
    ASSERT_NE(pm->GetSkinById(1), nullptr);
    EXPECT_EQ(pm->GetSkinById(1)->cost, 0);
    EXPECT_EQ(pm->GetSkinById(9999), nullptr);
}

TEST_F(Catalogue, HelpfulBonusesAreTwiceAsLikelyAsHarmfulOnes) {
    // Both lists are replaced, so the sum does not depend on the game's data: two good names
    // entered twice and one bad name entered once make 5.
    pm->goodBonuses = {"A", "B"};
    pm->badBonuses = {"C"};
    auto pool = pm->BonusPool();
    ASSERT_EQ(pool.size(), 5u);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), "A"), 2);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), "C"), 1);
}

TEST_F(Catalogue, EffectsRemoveThemselvesAfterTheirTime) {
    platform::Object* at = e->CreateObject("At");
    at->SetPosition({1, 2, 0});
    // Counts by exact object name; each comparison adds 0 or 1.
    auto count = [&](const std::string& name) {
        int n = 0;
        for (auto* o : e->Objects()) n += o->name == name;
        return n;
    };
    pm->MakeBurst(at, platform::Color::Red(), 2);
    pm->MakeSparks(platform::Vec3{0, 0, 0}, platform::Color::Cyan());
    pm->MakeBluePlanetExplosion(at);
    EXPECT_EQ(count("WhiteBurst"), 1);
    EXPECT_EQ(count("Sparks"), 1);
    EXPECT_EQ(count("BluePlanetExplosion"), 1);
    // The checks fall at about 1.1, 2.1 and 5.1 seconds. The burst must end before the first, the
    // sparks between the first and second, and the explosion between the second and third.
    e->RunFor(1.1);
    EXPECT_EQ(count("WhiteBurst"), 0);
    EXPECT_EQ(count("Sparks"), 1);
    e->RunFor(1.0);
    EXPECT_EQ(count("Sparks"), 0);
    EXPECT_EQ(count("BluePlanetExplosion"), 1);
    e->RunFor(3.0);
    EXPECT_EQ(count("BluePlanetExplosion"), 0);
}

TEST_F(Catalogue, FloatingTextsTurnTowardsTheirTargetAndVanishAfterASecondAndAHalf) {
    platform::Object* above = e->CreateObject("Above");
    above->SetPosition({0, 6, 0});
    platform::Object* below = e->CreateObject("Below");
    below->SetPosition({0, -6, 0});
    platform::Object* at = e->CreateObject("At");
    pm->MakeScoreText(above, at, "100", platform::Color::Cyan());
    pm->MakeBonusText(below, at, "Shield", platform::Color::Yellow());
    pm->MakeBonusText(-1, at, "Lost", platform::Color::White());
    // The indexes below rely on the texts being listed in the order they were made: 0 aims above,
    // 1 aims below, 2 has no target.
    auto texts = e->FindAll<battle::FloatingText>();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NEAR(texts[0]->object()->Position().y, -0.5f, 1e-5) << "score texts start half a unit lower";
    flowtest::Frames(*e, 2);
    EXPECT_EQ(texts[0]->object()->LocalScale().x, -1) << "a target above reads upside down";
    // Turning both axes to -1 is a half turn; a single negative axis would mirror the letters
    // instead.
    EXPECT_EQ(texts[0]->object()->LocalScale().y, -1);
    EXPECT_EQ(texts[1]->object()->LocalScale().x, 1);
    EXPECT_GT(texts[0]->object()->Position().y, -0.5f) << "it glides toward its planet";
    EXPECT_EQ(texts[2]->object()->Position().y, 0.0f) << "no target: it stays";
    e->RunFor(1.6);
    EXPECT_TRUE(e->FindAll<battle::FloatingText>().empty());
}

TEST_F(Catalogue, ALaterSceneBringsCopiesThatStandDown) {
    PrefabManager* first = pm;
    battle::SoundManager* sound = battle::SoundManager::Instance.get();
    ASSERT_NE(sound, nullptr);
    e->LoadSceneNow("Fight2Local");
    flowtest::Frames(*e, 1);
    EXPECT_EQ(PrefabManager::Instance.get(), first);
    EXPECT_EQ(battle::SoundManager::Instance.get(), sound);
    // The true argument brings in inactive objects too; without it the copy that stood down would
    // be missed and the count would not be 2.
    auto all = e->FindAll<PrefabManager>(true);
    ASSERT_EQ(all.size(), 2u);
    int active = 0;
    for (auto* p : all) active += p->object()->ActiveInHierarchy();
    EXPECT_EQ(active, 1);
}

TEST(Resources, EveryTemplateInstantiatesWithoutADataError) {
    auto e = flowtest::MakeGameEngine();
    // Data files that are not object templates (pictures, sounds, keys, layers, particle
    // effect and animation definitions), and the engine demo's own templates.
    const char* notTemplates[] = {"Shapes/",    "Sounds/",     "Music/",  "Input/",
                                  "Particles/", "Animations/", "Physics", "Demo/"};
    int checked = 0;
    for (const std::string& path : e->Templates().AllTemplatePaths()) {
        bool skip = false;
        // rfind with start 0 can match only at the beginning, so this is a prefix test: "Shapes/X"
        // is skipped and "Planets/Planet1" is not.
        for (const char* p : notTemplates) skip = skip || path.rfind(p, 0) == 0;
        if (skip) continue;
        // Catching inside the loop lets the sweep go on after a bad template, so one run names all
        // that fail.
        try {
            platform::Object* o = e->Templates().InstantiateOrThrow(path, {}, 0, nullptr);
            EXPECT_NE(o, nullptr) << path;
            ++checked;
        } catch (const platform::DataError& err) {
            ADD_FAILURE() << err.what();
        }
    }
    // Guards against an empty or wrongly filtered path list, with which the loop would pass
    // without testing anything.
    EXPECT_GT(checked, 30);
    for (const char* scene : {"Lobby", "Fight2Local", "Fight4Local", "Fight2AI"})
        EXPECT_NO_THROW(e->LoadSceneNow(scene)) << scene;
}

}  // namespace
