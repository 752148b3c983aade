// The catalogue's pickup and visitor lists on the game's real data, and what it reports at
// load when a list names something unusable: the file and the field, and the match plays on
// without that entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "FlowTestSupport.h"
#include "arena/Bonus.h"
#include "arena/PickupLinks.h"
#include "arena/SkillAssistants.h"
#include "arena/Visitors.h"
#include "platform/core/Template.h"
#include "progress/PrefabManager.h"

using arena::Bonus;
using battle::BonusType;
using progress::PrefabManager;

namespace {

// Draws from the shipped lists through the Lobby scene, so a change to the game's data can fail
// this test without any code changing. The engine gets a fixed argument of 5, and the totals below
// are tied to the current lists.
TEST(PickupCatalogue, DropsAndPassengersAreRealTemplates) {
    auto e = flowtest::MakeGameEngine(5);
    e->LoadSceneNow("Lobby");
    flowtest::Frames(*e, 1);
    // The instance is read only after the scene is loaded and one frame has run, and the assertion
    // ends the test before a null catalogue is used.
    PrefabManager* pm = PrefabManager::Instance.get();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->goodBonuses.size() + pm->badBonuses.size(), 11u)
        << "every kind but the respawn shield drops";
    platform::Object* at = e->CreateObject("at");
    std::map<BonusType, int> seen;
    // Draws are random, so the loop needs enough of them for every kind to turn up. With 11
    // equally likely kinds, the chance that a given one is missed in 200 draws is about 5 in a
    // billion; rarer kinds would need a longer loop.
    for (int i = 0; i < 200; ++i) {
        platform::Object* o = PrefabManager::RandomBonus(at);
        ASSERT_NE(o, nullptr);
        Bonus* b = o->GetComponent<Bonus>();
        ASSERT_NE(b, nullptr) << o->name;
        ++seen[b->bonusType];
        EXPECT_TRUE(
            std::filesystem::exists(std::string(SPINSHOT_RESOURCE_DIR) + "/Sounds/" + b->bonusSFX + ".json"))
            << o->name << " plays a sound that has no recipe: " << b->bonusSFX;
        EXPECT_FALSE(b->bonusText.empty()) << o->name;
        // Each pickup is destroyed once checked, so 200 of them don't pile up in the scene.
        e->Destroy(o);
    }
    // Eleven different kinds from eleven list entries means that no two entries share a kind and
    // that each one can be drawn.
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen.count(BonusType::RespawnShield), 0u);
    // The kind is stored on the component, not in the path, so the template has to be instantiated
    // to read it. A path that names no template throws and fails the test.
    auto kind = [&](const std::string& path) {
        platform::Object* o = e->Templates().InstantiateOrThrow(path, {}, 0, nullptr);
        return o->GetComponent<Bonus>()->bonusType;
    };
    EXPECT_EQ(kind(pm->sniperBonus), BonusType::SniperMode);
    EXPECT_EQ(kind(pm->shieldRespawnBonus), BonusType::RespawnShield);
    for (const std::string& path : {pm->astronaut1, pm->astronaut2, pm->alien1}) {
        platform::Object* o = e->Templates().InstantiateOrThrow(path, {}, 0, nullptr);
        auto* a = o->GetComponent<arena::Astronaut>();
        ASSERT_NE(a, nullptr) << path;
        // The flag must agree with the field the path came from: false for both astronauts, true
        // for the alien.
        EXPECT_EQ(a->isAlien, path == pm->alien1) << path;
        EXPECT_TRUE(
            std::filesystem::exists(std::string(SPINSHOT_RESOURCE_DIR) + "/Sounds/" + a->voiceClip + ".json"))
            << path << " speaks with a voice that has no recipe";
    }
    // The hazard pool's visitor entries, classified as the scheduler does (case-sensitive).
    ASSERT_EQ(pm->objects.size(), 4u);
    // The entry is checked by position, so reordering the pool breaks this line even when its
    // contents are unchanged.
    EXPECT_NE(pm->objects[1].find("sputnik"), std::string::npos);
    // What the visitors read through the links comes from the catalogue.
    arena::VisitorCatalogue vc = e->Service<arena::PickupLinks>().Catalogue();
    EXPECT_EQ(vc.astronaut1, pm->astronaut1);
    EXPECT_FALSE(vc.badWords.empty());
    EXPECT_FALSE(vc.badWordsAlien.empty());
}

/// Wakes a catalogue with the given lists; returns what it printed.
std::string WakeCatalogue(platform::Engine& e, const std::function<void(PrefabManager&)>& set,
                          PrefabManager** out) {
    // The object is switched off before the component is added, so the catalogue can't wake with
    // its lists still empty. It wakes at the later SetActive(true), once the fields are filled.
    platform::Object* o = e.CreateObject("Catalogue");
    o->SetActive(false);
    auto* pm = o->AddComponent<PrefabManager>();
    // These defaults are all usable, so a complaint in the log comes from what the caller's
    // function changed.
    pm->planetTemplates = {"Planets/Planet1"};
    pm->goodBonuses = {"Pickups/Heal"};
    pm->badBonuses = {"Pickups/ShieldOff"};
    pm->sniperBonus = "Pickups/SniperMode";
    pm->shieldRespawnBonus = "Pickups/RespawnShield";
    pm->astronaut1 = pm->astronaut2 = "Visitors/Astronaut1";
    pm->alien1 = "Visitors/Alien";
    pm->badWords = {"Hey!"};
    pm->badWordsAlien = {"Zorg!"};
    set(*pm);
    ::testing::internal::CaptureStderr();
    // Capture begins just before this call, so the returned text holds what waking printed and
    // nothing from the setup.
    o->SetActive(true);
    *out = pm;
    return ::testing::internal::GetCapturedStderr();
}

TEST(PickupCatalogue, BadEntriesAreReportedWithFileAndFieldAndLeftOut) {
    auto e = flowtest::MakeGameEngine();
    PrefabManager* pm = nullptr;
    std::string log = WakeCatalogue(
        *e,
        [](PrefabManager& p) {
            // One good entry is followed by two bad ones of different sorts: a path with no
            // template, and a real template without the needed component. The reported indexes, 1
            // and 2, are positions in the list as written, not after removal.
            p.goodBonuses = {"Pickups/Heal", "Pickups/Nowhere", "Visitors/Tesla"};
            p.sniperBonus = "Visitors/Alien";
        },
        &pm);
    EXPECT_NE(
        log.find(
            "Managers/Persistent.json: PrefabManager.goodBonuses[1]: \"Pickups/Nowhere\" names no template"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("PrefabManager.goodBonuses[2]: \"Visitors/Tesla\" carries no Bonus"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("PrefabManager.sniperBonus: \"Visitors/Alien\" carries no Bonus"), std::string::npos)
        << log;
    EXPECT_EQ(pm->goodBonuses, std::vector<std::string>{"Pickups/Heal"});
    // A single field can't drop an entry as a list does, so a rejected path is left as an empty
    // string.
    EXPECT_TRUE(pm->sniperBonus.empty());
    // The match plays on: drops come from what is left.
    platform::Object* at = e->CreateObject("at");
    // Two entries remain, Heal and the default ShieldOff, so repeated draws would show up a
    // rejected path still in use.
    for (int i = 0; i < 20; ++i) {
        platform::Object* o = PrefabManager::RandomBonus(at);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->GetComponent<Bonus>(), nullptr);
    }
}

TEST(PickupCatalogue, EmptyDropListsAreReported) {
    auto e = flowtest::MakeGameEngine();
    PrefabManager* pm = nullptr;
    std::string log = WakeCatalogue(
        *e,
        [](PrefabManager& p) {
            p.goodBonuses.clear();
            p.badBonuses.clear();
        },
        &pm);
    EXPECT_NE(log.find("PrefabManager.goodBonuses, badBonuses: both empty"), std::string::npos) << log;
    // With nothing to draw from, the result is null rather than an exception, so code that asks
    // for a drop must allow for it.
    EXPECT_EQ(PrefabManager::RandomBonus(e->CreateObject("at")), nullptr);
}

TEST(PickupCatalogue, ThePlanetsDroneTemplateIsCheckedAtLoad) {
    auto e = flowtest::MakeGameEngine();
    PrefabManager* pm = nullptr;
    std::string log = WakeCatalogue(
        *e, [](PrefabManager&) {}, &pm);
    EXPECT_EQ(log.find("botDefender"), std::string::npos) << "the real planets' drone is fine: " << log;
    // The helper never fills this list, so finding planets here shows that waking did. Without
    // planets, the silence about the drone would prove nothing.
    ASSERT_FALSE(pm->battlePlanets.empty());
    EXPECT_EQ(arena::CheckDroneTemplate(*e, "Pickups/Heal"), "\"Pickups/Heal\" carries no BotDefender");
    EXPECT_EQ(arena::CheckDroneTemplate(*e, "Drones/Nowhere"), "\"Drones/Nowhere\" names no template");
    // An empty string means the template is usable; otherwise the result is the reason, without
    // the file and field.
    EXPECT_EQ(arena::CheckDroneTemplate(*e, "Drones/BotDefender"), "");
}

}  // namespace
