// Campaign levels in "FightTraining": the set-up from a description, the kill counts and win
// criteria, the lost level, first-win rewards recorded once, refused levels, and the capture
// and load of the level file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FlowTestSupport.h"
#include "arena/BaseAsteroid.h"
#include "arena/CSpawner.h"
#include "battle/BattlePlanet.h"
#include "battle/KillReports.h"
#include "battle/TapZone.h"
#include "flow/NetworkManager.h"
#include "flow/TrainingManager.h"
#include "platform/core/Storage.h"
#include "platform/ui/Text.h"
#include "progress/LevelRecord.h"
#include "progress/RecordMapping.h"
#include "progress/SaveManager.h"

using battle::BattlePlanet;
using flow::NetworkManager;
using flow::TrainingManager;
using progress::SaveManager;
using progress::saved::CampaignWinCriteria;
using progress::saved::LevelDescription;
using progress::saved::PlanetDescription;

namespace {

// Builds one planet entry. The lives go into maxHealth, from which the planet starts. The rotation
// is a quaternion about z: (0, 0, 0, 1) leaves the human unturned, while (0, 0, 1, 0) turns a bot
// by 180 degrees.
PlanetDescription Planet(int id, bool human, float y, int lives, int layer) {
    PlanetDescription p;
    p.id = id;
    p.skinID = human ? 1 : 2;
    p.isHuman = human;
    p.isCampaignPlayer = human;
    p.autoCoolDown = 1;
    p.autoRange = 10;
    p.layer = layer;
    p.position = {0, y, 0};
    p.rotation = {0, 0, human ? 0.f : 1.f, human ? 1.f : 0.f};
    p.maxHealth = lives;
    return p;
}

// Builds a valid level that tests then vary. planets[0] is the campaign player with three lives on
// layer 6, and the bots follow from planets[1] with one life each on layer 7. Bots stand 2 units
// apart going down: with three of them, y is 5.6, 3.6 and 1.6. The rewards 7, 3 and 4 differ from
// each other so that a mix-up would show.
LevelDescription Level(CampaignWinCriteria c, int winCount, int bots) {
    LevelDescription l;
    l.criteria = c;
    l.winCount = winCount;
    l.id = "test_level";
    l.name = "Test";
    l.winBlueCrystals = 7;
    l.winYellowCrystals = 3;
    l.winShieldId = 4;
    l.planets.push_back(Planet(1, true, -5.6f, 3, 6));
    for (int i = 0; i < bots; ++i)
        l.planets.push_back(Planet(2, false, 5.6f - 2.f * static_cast<float>(i), 1, 7));
    return l;
}

/// "FightTraining" with a chosen level, after its first frames.
struct Level1 {
    // Each instance brings up its own engine, so a test that loops over cases starts every case
    // afresh.
    std::unique_ptr<platform::Engine> e = flowtest::MakeGameEngine();
    // The order is fixed: the scene is loaded first, then the level is handed to NetworkManager,
    // and only then do frames run, because the set-up reads the level in the first frames. It can
    // be called again on the same engine to play another level, with the save data carried over.
    void Start(const LevelDescription& l) {
        e->LoadSceneNow("FightTraining");
        auto rec = std::make_shared<progress::LevelRecord>();
        rec->_levelDescription = l;
        NetworkManager::Instance->currentCampaignLevel = rec;
        NetworkManager::Instance->trainingReturnScene = "Lobby";
        flowtest::Frames(*e, 2);
    }
    TrainingManager& tm() { return *TrainingManager::Instance.get(); }
    std::vector<BattlePlanet*> planets() { return e->FindAll<BattlePlanet>(); }
    // Counts only planets that are not the campaign player, in the order FindAll gives them, and
    // returns null past the last one. A bot that is out of lives is still counted, so bot(1)
    // remains the second bot after the first has fallen.
    BattlePlanet* bot(int i) {
        int n = 0;
        for (BattlePlanet* p : planets())
            if (!p->isCampaignPlayer && n++ == i) return p;
        return nullptr;
    }
    BattlePlanet* player() {
        for (BattlePlanet* p : planets())
            if (p->isCampaignPlayer) return p;
        return nullptr;
    }
    // Cuts the planet to its last life before the hit, so one call finishes it however many lives
    // it had left.
    void Kill(BattlePlanet* p) {
        p->health.curHealth = 1;
        p->HitPlanet(100);
    }
    // Runs frames until the menu scene is open or the time is up. Tests use it as the sign that
    // the level has ended, whether won or lost; which of the two it was is read from RestartValue.
    bool InLobby(double seconds = 3) {
        return flowtest::RunUntil(
            *e, [&] { return e->SceneName() == "Lobby"; }, seconds);
    }
    // Sends kills straight to the engine's service, so no asteroid, bonus or ufo has to be built
    // and shot. Each kill is a separate report, so a counter passes through each value on the way.
    void Report(battle::Kill k, int times) {
        for (int i = 0; i < times; ++i) e->Service<battle::KillReports>().Report(k);
    }
};

TEST(CampaignLevel, SetUpBuildsThePlanetsFromTheDescriptionInOrder) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillBot, 2, 2));
    // The player and two bots.
    ASSERT_EQ(m.planets().size(), 3u);
    BattlePlanet* me = m.player();
    ASSERT_NE(me, nullptr);
    EXPECT_FALSE(me->isBot);
    EXPECT_EQ(me->layer, 6);
    EXPECT_EQ(me->health.curHealth, 3);
    EXPECT_NEAR(me->object()->Position().y, -5.6f, 1e-4);
    BattlePlanet* bot = m.bot(0);
    EXPECT_TRUE(bot->isBot);
    EXPECT_EQ(bot->id, 2);
    EXPECT_EQ(bot->skinId, 2);
    EXPECT_EQ(bot->layer, 7);
    // The quaternion (0, 0, 1, 0) gives 2 * atan2(1, 0), which is 180 degrees.
    EXPECT_NEAR(bot->object()->Rotation(), 180.f, 1e-3);
    // A campaign level runs as local training, so both answers must be true.
    EXPECT_TRUE(NetworkManager::Instance->IsTraining());
    EXPECT_TRUE(NetworkManager::Instance->IsLocalPlay());
    // The scene's touch zone fires the human planet.
    EXPECT_EQ(m.e->FindFirst<battle::TapZone>()->battlePlanet.get(), me);
}

// With winCount 2 the first kill must only count. The wait after it is long enough to show that
// the fallen bot neither respawns nor is counted twice.
TEST(CampaignLevel, KillBotLevelGoesOnAfterTheFirstBotAndIsWonAtTheSecond) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillBot, 2, 2));
    m.Kill(m.bot(0));
    flowtest::Frames(*m.e, 120);  // past the respawn delay
    EXPECT_EQ(m.tm().botKilled, 1);
    EXPECT_EQ(m.e->SceneName(), "FightTraining");
    // The lookup still finds the fallen bot, since its planet stays in the scene and only stops
    // playing.
    BattlePlanet* first = m.bot(0);
    EXPECT_FALSE(first->_isPlaying);  // out of lives: it stays out
    m.Kill(m.bot(1));
    ASSERT_TRUE(m.InLobby());
    EXPECT_TRUE(SaveManager::RestartValue->isCampaignLevelWin);
    EXPECT_EQ(SaveManager::RestartValue->StartScreen, progress::StartScreen::Campaign);
    EXPECT_TRUE(NetworkManager::Instance->lastResult.won);
    EXPECT_EQ(NetworkManager::Instance->lastResult.level, "test_level");
    // The text is matched with both fields side by side, so their order in the JSON matters as
    // well as their values.
    EXPECT_NE(NetworkManager::Instance->lastResult.ToJson().find("\"level\":\"test_level\",\"won\":true"),
              std::string::npos);
}

TEST(CampaignLevel, CountedCriteriaShowTheirCounterAndWinAtTheCount) {
    struct Case {
        CampaignWinCriteria criteria;
        battle::Kill kill;
        const char* caption;
    };
    for (const Case c : {Case{CampaignWinCriteria::KillAsteroid, battle::Kill::Asteroid, "Asteroids"},
                         Case{CampaignWinCriteria::KillBonus, battle::Kill::Bonus, "Bonuses"}}) {
        SCOPED_TRACE(c.caption);
        Level1 m;
        m.Start(Level(c.criteria, 5, 1));
        platform::Text* caption = m.tm().countCaption.get();
        platform::Text* counter = m.tm().countCounter.get();
        ASSERT_TRUE(caption && counter);
        EXPECT_TRUE(caption->object()->ActiveSelf());
        EXPECT_EQ(caption->text, c.caption);
        EXPECT_EQ(counter->text, "0/5");
        // The counter is read right after the reports with no frame in between, so it must be
        // updated by the report itself.
        m.Report(c.kill, 3);
        EXPECT_EQ(counter->text, "3/5");
        // Kills of other kinds change nothing here.
        m.Report(battle::Kill::Ufo, 6);
        // Six is above the target of 5, so if another kind were counted, the level would be won
        // during the frames run below.
        m.Report(battle::Kill::Tesla, 6);
        EXPECT_EQ(counter->text, "3/5");
        flowtest::Frames(*m.e, 2);
        EXPECT_EQ(m.e->SceneName(), "FightTraining");
        // 3 + 2 reaches the target of 5 exactly.
        m.Report(c.kill, 2);
        EXPECT_EQ(counter->text, "5/5");
        ASSERT_TRUE(m.InLobby(0.5));
        EXPECT_TRUE(SaveManager::RestartValue->isCampaignLevelWin);
    }
}

// These two criteria are counted too, but the counter object stays inactive. One report of the two
// needed must leave the level running, and the second ends it.
TEST(CampaignLevel, UfoAndTeslaLevelsWinAtTheirCountWithoutACounter) {
    for (auto [criteria, kill] : {std::pair{CampaignWinCriteria::KillUfo, battle::Kill::Ufo},
                                  std::pair{CampaignWinCriteria::KillTesla, battle::Kill::Tesla}}) {
        Level1 m;
        m.Start(Level(criteria, 2, 1));
        EXPECT_FALSE(m.tm().countCounter->object()->ActiveSelf());
        m.Report(kill, 1);
        flowtest::Frames(*m.e, 2);
        EXPECT_EQ(m.e->SceneName(), "FightTraining");
        m.Report(kill, 1);
        EXPECT_TRUE(m.InLobby(0.5));
    }
}

// A win count of 1 would be met by the first matching kill. Ten reports of each of five kinds, and
// time to react to them, still leave the level open because none of them stands for a crystal.
TEST(CampaignLevel, AKillCrystalLevelIsNeverWon) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillCrystal, 1, 1));
    for (battle::Kill k : {battle::Kill::Bot, battle::Kill::Tesla, battle::Kill::Ufo, battle::Kill::Asteroid,
                           battle::Kill::Bonus})
        m.Report(k, 10);
    flowtest::Frames(*m.e, 30);
    EXPECT_EQ(m.e->SceneName(), "FightTraining");
}

TEST(CampaignLevel, TheCampaignPlayersLastLifeLosesTheLevelWhateverTheCounts) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillAsteroid, 5, 1));
    // Four of five leaves the level one kill short of a win, the closest it can come while a loss
    // is still possible.
    m.Report(battle::Kill::Asteroid, 4);
    m.Kill(m.player());
    m.Kill(m.player());
    m.player()->health.curHealth = 1;
    m.Kill(m.player());
    ASSERT_TRUE(m.InLobby());
    EXPECT_FALSE(SaveManager::RestartValue->isCampaignLevelWin);
    EXPECT_FALSE(NetworkManager::Instance->lastResult.won);
    // A lost level must leave no completion record, or its first-win rewards would be gone.
    EXPECT_TRUE(SaveManager::Instance->completedCampaignLevels.empty());
}

TEST(CampaignLevel, AFirstWinRecordsCreditsAndUnlocksOnceAndASecondWinGivesNothing) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillBot, 1, 1));
    // The reference is used across the second Start below, which relies on the same save manager
    // living on through the scene changes of one engine.
    SaveManager& sm = *SaveManager::Instance.get();
    // The balances are taken before the win because rewards are added to whatever the save already
    // holds.
    const int blue = sm.crystalsCount, yellow = sm.yellowCrystalsCount;
    m.Kill(m.bot(0));
    ASSERT_TRUE(m.InLobby());
    // RestartValue carries this win's rewards to the menu, while the save manager holds the new
    // totals, so both are checked.
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 7);
    EXPECT_EQ(SaveManager::RestartValue->YellowCrystalsCount, 3);
    EXPECT_EQ(SaveManager::RestartValue->winShieldId, 4);
    EXPECT_EQ(sm.crystalsCount, blue + 7);
    EXPECT_EQ(sm.yellowCrystalsCount, yellow + 3);
    // The shield's id joins the available planets exactly once; the same count after the second
    // win shows that no duplicate is added.
    EXPECT_EQ(std::count(sm.availablePlanetsId.begin(), sm.availablePlanetsId.end(), 4), 1);
    EXPECT_TRUE(sm.HasLevelCompleteRecord("test_level"));
    // Saved at once: a fresh load sees the record and the crystals.
    progress::saved::GameSave onDisk;
    // Reads the file into a separate record, so the check does not lean on the live manager's
    // memory.
    progress::saved::loadRecordFile(SaveManager::FilePath(), onDisk);
    EXPECT_EQ(onDisk.completedCampaignLevels, std::vector<std::string>{"test_level"});
    EXPECT_EQ(onDisk.crystalsCount, blue + 7);

    m.Start(Level(CampaignWinCriteria::KillBot, 1, 1));
    m.Kill(m.bot(0));
    ASSERT_TRUE(m.InLobby());
    EXPECT_TRUE(SaveManager::RestartValue->isCampaignLevelWin);
    // The second win still counts as a win, but it reports zero rewards to the menu and leaves the
    // totals as they were.
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 0);
    EXPECT_EQ(SaveManager::RestartValue->winShieldId, 0);
    EXPECT_EQ(sm.crystalsCount, blue + 7);
    EXPECT_EQ(sm.completedCampaignLevels.size(), 1u);
    EXPECT_EQ(std::count(sm.availablePlanetsId.begin(), sm.availablePlanetsId.end(), 4), 1);
}

TEST(CampaignLevel, ABadLevelIsRefusedWithItsFieldAndTheMenuReopens) {
    // Each case damages one field of an otherwise valid level; field is the path that the refusal
    // message must give right after the level's id.
    struct Case {
        const char* what;
        std::function<void(LevelDescription&)> spoil;
        const char* field;
    };
    const Case cases[] = {
        {"planet id", [](LevelDescription& l) { l.planets[1].id = 77; }, "planets[1].id"},
        {"skin", [](LevelDescription& l) { l.planets[0].skinID = 99; }, "planets[0].skinID"},
        {"negative win count", [](LevelDescription& l) { l.winCount = -1; }, "winCount"},
        {"no planets", [](LevelDescription& l) { l.planets.clear(); }, "planets"},
        {"template",
         [](LevelDescription& l) {
             // The entry is otherwise default, and its template name matches nothing that can be
             // built.
             l.asteroids.emplace_back();
             l.asteroids[0].prefab = "Asteroids\\Nowhere";
         },
         "asteroids[0].prefab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level1 m;
        LevelDescription l = Level(CampaignWinCriteria::KillBot, 1, 1);
        // The damage is done before Start, since the level is checked when the set-up frame runs.
        c.spoil(l);
        m.Start(l);
        // The set-up frame already went back to the menu, without building a planet.
        EXPECT_EQ(m.e->SceneName(), "Lobby");
        // The check must cover the whole level before anything is built. With a bad planets[1],
        // for example, the valid planets[0] must not appear either.
        EXPECT_TRUE(m.planets().empty());
        EXPECT_EQ(SaveManager::RestartValue->StartScreen, progress::StartScreen::Campaign);
        const std::string& why = SaveManager::RestartValue->campaignMessage;
        // For the first case the message must contain "test_level": planets[1].id, with the quotes
        // around the level id.
        EXPECT_NE(why.find(std::string("\"test_level\": ") + c.field), std::string::npos) << why;
        EXPECT_TRUE(SaveManager::Instance->completedCampaignLevels.empty());
    }
}

TEST(LevelFile, CaptureWritesTheWholeFileAndLoadRebuildsTheArena) {
    Level1 m;
    LevelDescription big = Level(CampaignWinCriteria::KillBot, 3, 3);
    // The long name and the three bots make the first file clearly longer than the second, so
    // leftover bytes at its end would be noticed.
    big.name = std::string(300, 'x');
    m.Start(big);
    ASSERT_TRUE(m.tm().SaveLevel());
    const std::string file = TrainingManager::LevelFilePath();
    const auto bigSize = std::filesystem::file_size(file);

    // A shorter level over a longer file: the file holds exactly the new stream.
    m.Start(Level(CampaignWinCriteria::KillBot, 1, 1));
    // Moves the live planet away from its described place, which shows that the capture reads the
    // arena and not the level it was built from.
    m.player()->object()->SetPosition({1.5f, -4.f, 0});
    ASSERT_TRUE(m.tm().SaveLevel());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadFile(file, bytes));
    EXPECT_LT(bytes.size(), bigSize);
    // Equal bytes also rule out a tail left from the longer file, which a decoder might pass over.
    EXPECT_EQ(bytes, progress::saved::encode(m.tm().Level));
    // The capture updates the level record too, so a replay of that record would use the captured
    // arena.
    EXPECT_EQ(m.tm().levelRecord->_levelDescription, m.tm().Level);

    LevelDescription captured;
    progress::DecodeLevelFile(bytes, captured);
    ASSERT_EQ(captured.planets.size(), 2u);
    EXPECT_FLOAT_EQ(captured.planets[0].position.x, 1.5f);
    EXPECT_TRUE(captured.planets[0].isHuman);
    EXPECT_TRUE(captured.asteroids.empty());

    // Back in a fresh level, LoadLevel brings the captured arena back.
    m.Start(Level(CampaignWinCriteria::KillBot, 2, 2));
    // The running level has three planets and a win count of 2. Two planets, x at 1.5 and a win
    // count of 1 can therefore come only from the file.
    ASSERT_TRUE(m.tm().LoadLevel());
    flowtest::Frames(*m.e, 1);
    EXPECT_EQ(m.planets().size(), 2u);
    EXPECT_FLOAT_EQ(m.player()->object()->Position().x, 1.5f);
    EXPECT_EQ(m.tm().Level.winCount, 1);
}

TEST(LevelFile, AnUnreadableFileLeavesTheLevelAndIsKeptAside) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillBot, 2, 2));
    // A copy by value, so a failed load that had partly changed the level would differ from it.
    const LevelDescription before = m.tm().Level;
    const std::string file = TrainingManager::LevelFilePath();
    // A broken stream, and a good stream of another program.
    LevelDescription other = Level(CampaignWinCriteria::KillBot, 1, 1);
    std::vector<uint8_t> foreign = progress::saved::encode(other);
    const std::string ours = "Spinshot, Version=1.0.0.0";
    // The stream spells out the name and version of the program that wrote it; finding that text
    // gives the place to alter.
    auto at = std::search(foreign.begin(), foreign.end(), ours.begin(), ours.end());
    ASSERT_NE(at, foreign.end());
    // Both texts have the same length, so the rest of the stream keeps its layout and only the
    // version differs. The temporary string lives until the end of the statement, which keeps its
    // iterator valid for the copy.
    std::copy_n(std::string("Spinshot, Version=9.0.0.0").begin(), ours.size(), at);
    for (const std::vector<uint8_t>& content : {std::vector<uint8_t>{0, 1, 2, 3, 4}, foreign}) {
        ASSERT_TRUE(platform::WriteFileAtomic(file, content.data(), content.size()));
        EXPECT_FALSE(m.tm().LoadLevel());
        EXPECT_EQ(m.tm().Level, before);
        EXPECT_FALSE(std::filesystem::exists(file));
        std::vector<uint8_t> kept;
        ASSERT_TRUE(platform::ReadFile(file + ".unreadable-1", kept));
        EXPECT_EQ(kept, content);
        // Frees the number 1, so the second content is put aside under the same name as the first.
        std::filesystem::remove(file + ".unreadable-1");
    }
    // The player and two bots are still there: a refused file must not clear the arena.
    EXPECT_EQ(m.planets().size(), 3u);
}

TEST(LevelFile, CaptureTurnsEachAsteroidAnewAndLeavesThemOutWhenAsked) {
    Level1 m;
    m.Start(Level(CampaignWinCriteria::KillBot, 1, 1));
    platform::Object* rock = m.e->CreateObject("Rock(Clone)");
    // A rock that does not move stays at y 2, which each capture below compares.
    rock->AddComponent<arena::BaseAsteroid>()->isMoving = false;
    rock->SetPosition({1, 2, 0});
    m.tm().saveAsteroids = false;
    ASSERT_TRUE(m.tm().SaveLevel());
    EXPECT_TRUE(m.tm().Level.asteroids.empty());
    m.tm().saveAsteroids = true;
    std::vector<float> turns;
    for (int i = 0; i < 4; ++i) {
        // Nothing turns the rock between captures, so a difference in the stored angle comes from
        // the capture itself.
        ASSERT_TRUE(m.tm().SaveLevel());
        ASSERT_EQ(m.tm().Level.asteroids.size(), 1u);
        const auto& a = m.tm().Level.asteroids[0];
        EXPECT_FALSE(a.isMoving);
        EXPECT_FLOAT_EQ(a.position.y, 2.f);
        // This rock was made by hand and has no template, so its stored name is built from the
        // object's name with "(Clone)" cut off.
        EXPECT_EQ(a.prefab, "Asteroids\\Rock");
        turns.push_back(platform::Quat{a.rotation.x, a.rotation.y, a.rotation.z, a.rotation.w}.AngleZ());
    }
    std::sort(turns.begin(), turns.end());
    // After sorting, unequal ends mean that at least two of the four angles differ; equal
    // neighbours are allowed.
    EXPECT_NE(turns.front(), turns.back());
    EXPECT_EQ(TrainingManager::AsteroidPrefabName("Rock"), "Asteroids\\Rock");
    // A real asteroid is stored under the template it came from, so the level plays back.
    m.e->Instantiate("Hazards/AsteroidBig1", {0, 1, 0}, 0)->GetComponent<arena::BaseAsteroid>()->isMoving =
        false;
    // The handmade rock has to go so that the next capture holds just the real asteroid. The frame
    // lets the destruction take effect before SaveLevel looks.
    m.e->Destroy(rock);
    flowtest::Frames(*m.e, 1);
    ASSERT_TRUE(m.tm().SaveLevel());
    ASSERT_EQ(m.tm().Level.asteroids.size(), 1u);
    EXPECT_EQ(m.tm().Level.asteroids[0].prefab, "Hazards/AsteroidBig1");
    // Loading succeeds only if the stored name leads back to a template, unlike the unknown one
    // refused in the bad level test.
    ASSERT_TRUE(m.tm().LoadLevel());
}

TEST(LevelFile, SpawnersAreBuiltFromTheLevelAndCapturedBack) {
    Level1 m;
    LevelDescription l = Level(CampaignWinCriteria::KillBot, 1, 1);
    progress::saved::SpawnerDescription s;
    s.pause = 3.5f;
    // The level file separates folders with a backslash, while the built spawner holds the same
    // name with a forward slash, "Demo/Wall".
    s.prefabs = {"Demo\\Wall"};
    s.isActive = false;
    s.position = {-3, 6, 0};
    s.rotation = {0, 0, 1, 0};
    s.ufoAttacksPlayer = true;
    // Two copies of one description, of which the second is then changed, so a mix-up of their
    // order or flags would show.
    l.spawners = {s, s};
    l.spawners[1].isActive = true;
    l.spawners[1].setNormalAsteroidSpeed = true;
    m.Start(l);
    // The argument true takes in inactive objects; without it the first spawner, which is switched
    // off, would be missed.
    const auto spawners = m.e->FindAll<arena::CSpawner>(true);
    ASSERT_EQ(spawners.size(), 2u);
    EXPECT_FALSE(spawners[0]->object()->ActiveSelf());
    EXPECT_TRUE(spawners[1]->object()->ActiveSelf());
    EXPECT_FLOAT_EQ(spawners[0]->pause, 3.5f);
    EXPECT_EQ(spawners[0]->prefabs, std::vector<std::string>{"Demo/Wall"});
    EXPECT_TRUE(spawners[0]->ufoAttackPlayer);
    EXPECT_NEAR(spawners[0]->object()->Rotation(), 180.f, 1e-3);
    ASSERT_TRUE(m.tm().SaveLevel());
    // The capture must include the inactive spawner as well, and keep the order, so that index 0
    // is still the one switched off.
    ASSERT_EQ(m.tm().Level.spawners.size(), 2u);
    EXPECT_FALSE(m.tm().Level.spawners[0].isActive);
    EXPECT_TRUE(m.tm().Level.spawners[1].setNormalAsteroidSpeed);
    EXPECT_FLOAT_EQ(m.tm().Level.spawners[0].position.y, 6.f);
}

}  // namespace
