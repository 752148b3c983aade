// Level assets as JSON and the checks that refuse unplayable levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "progress/LevelRecord.h"
#include "tests/support/SampleRecords.h"

using namespace progress;
using saved::CampaignWinCriteria;
using saved::LevelDescription;

namespace {

// Tests the way of a level from JSON text to a LevelDescription and back, and the check that
// decides whether it can be played. Reading reports a bad member by throwing LevelError with the
// member's path, while CheckLevel returns a message that is empty for a good level. The check asks
// callbacks which planets, skins and templates exist, so a small made-up world stands in for the
// game's catalogue. The later tests go through real files in temporary folders, where an asset
// path such as Levels/deep leads to Levels/deep.json.
LevelWorld World() {
    LevelWorld w;
    // Planet 10 lies just past this range and skin 0 just under the next one; the refusal cases
    // below are built on those edges.
    w.hasPlanet = [](int id) { return id >= 1 && id <= 9; };
    w.hasSkin = [](int id) { return id >= 1 && id <= 12; };
    w.hasTemplate = [](const std::string& p) { return p == "Asteroids/Big" || p == "Asteroids/Ufo"; };
    return w;
}

TEST(LevelAsset, JsonKeepsEveryMember) {
    const LevelDescription l = samples::SampleLevel();
    // Dumping to text and parsing again makes the values pass through their written form, so a
    // float that lost digits in the text would fail here.
    EXPECT_EQ(LevelFromJson(nlohmann::json::parse(LevelToJson(l).dump()), "t"), l);
    EXPECT_EQ(LevelFromJson(nlohmann::json::parse(LevelToJson(LevelDescription{}).dump()), "t"),
              LevelDescription{});
    EXPECT_EQ(LevelToJson(l)["criteria"], "KillUfo");
}

TEST(LevelAsset, HandWrittenLevelsMayLeaveMembersOutAndGiveDegrees) {
    const auto l = LevelFromJson(nlohmann::json::parse(R"({"criteria": "KillBonus", "winCount": 3,
        "planets": [{"id": 2, "rotation": 180, "position": [1, 2]}]})"),
                                 "t");
    EXPECT_EQ(l.criteria, CampaignWinCriteria::KillBonus);
    ASSERT_EQ(l.planets.size(), 1u);
    EXPECT_EQ(l.planets[0].maxHealth, 3);  // a new description's lives
    // The angle turns about z, and a quaternion holds half of it: for 180 degrees z is sin 90 = 1
    // and w is cos 90 = 0, near enough in floats.
    EXPECT_NEAR(l.planets[0].rotation.z, 1.f, 1e-6);
    EXPECT_NEAR(l.planets[0].rotation.w, 0.f, 1e-6);
    EXPECT_EQ(l.planets[0].position, (saved::PVector{1, 2, 0}));
    EXPECT_TRUE(l.spawners.empty());
}

TEST(LevelAsset, BadJsonNamesTheMember) {
    // The second text need only occur somewhere in the error. Its "lvl" is the name handed to
    // LevelFromJson, and list indexes count from 0, so the second planet is planets[1].
    const std::pair<const char*, const char*> cases[] = {
        {R"({"criteria": "KillEverything"})", "lvl.criteria"},
        {R"({"winCount": "three"})", "lvl.winCount"},
        {R"({"winCount": 1, "colour": 3})", "lvl.colour: unknown member"},
        {R"({"planets": [{"id": 1}, {"isHuman": 1}]})", "lvl.planets[1].isHuman"},
        {R"({"planets": [{"position": [1]}]})", "lvl.planets[0].position"},
        {R"({"spawners": [{"prefabs": [3]}]})", "lvl.spawners[0].prefabs[0]"},
        {R"({"asteroids": {"prefab": "x"}})", "lvl.asteroids: expected a list"},
        {R"({"winSkill": {"flying": true}})", "lvl.winSkill.flying"},
        {R"([1, 2])", "lvl: expected an object"},
    };
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(text);
        try {
            LevelFromJson(nlohmann::json::parse(text), "lvl");
            ADD_FAILURE() << "accepted";
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

TEST(LevelCheck, RefusesWhatCannotBePlayedAndNamesLevelAndField) {
    // The untouched sample has to pass first; otherwise a spoiled copy could be refused for a
    // reason that has nothing to do with its case.
    EXPECT_EQ(CheckLevel(samples::SampleLevel(), World()), "");
    // NaN compares false with every number, so a check that merely asks whether a value is too
    // small or too large would accept it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<std::function<void(LevelDescription&)>, const char*> cases[] = {
        {[](LevelDescription& l) { l.planets.clear(); }, "planets: the level has no planet"},
        {[](LevelDescription& l) { l.planets[1].id = 10; }, "planets[1].id: planet 10"},
        {[](LevelDescription& l) { l.planets[0].skinID = 0; }, "planets[0].skinID: skin 0"},
        {[](LevelDescription& l) { l.planets[0].layer = 40; }, "planets[0].layer"},
        {[](LevelDescription& l) { l.planets[1].maxHealth = 0; }, "planets[1].maxHealth"},
        {[nan](LevelDescription& l) { l.planets[0].position.x = nan; }, "planets[0].position"},
        {[](LevelDescription& l) { l.winCount = -2; }, "winCount: -2 is negative"},
        {[](LevelDescription& l) { l.criteria = static_cast<CampaignWinCriteria>(6); }, "criteria: 6"},
        {[](LevelDescription& l) { l.winShieldId = 42; }, "winShieldId: planet 42"},
        {[](LevelDescription& l) { l.spawners[0].prefabs[1] = "Asteroids/Huge"; }, "spawners[0].prefabs[1]"},
        {[](LevelDescription& l) { l.spawners[0].pause = -1; }, "spawners[0].pause"},
        {[](LevelDescription& l) { l.asteroids[0].prefab = ""; }, "asteroids[0].prefab"},
    };
    for (const auto& [spoil, expected] : cases) {
        SCOPED_TRACE(expected);
        // A fresh sample for each case keeps the damage of one from showing up in the next.
        LevelDescription l = samples::SampleLevel();
        spoil(l);
        const std::string why = CheckLevel(l, World());
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(why.rfind("level \"c2_ufo\": ", 0), 0u) << why;
        EXPECT_NE(why.find(expected), std::string::npos) << why;
    }
}

TEST(LevelAsset, ALevelNestedThousandsDeepIsRefusedNamingTheFile) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("spinshot-level-deep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Levels");
    // The brackets balance, so depth is the only thing wrong with the text. The unnamed stream
    // closes at the end of the statement, which puts the whole file on disk before it is loaded.
    std::ofstream(dir / "Levels" / "deep.json")
        << R"({"_levelDescription": )" << std::string(20000, '[') << std::string(20000, ']') << "}";
    try {
        LoadLevelAsset("Levels/deep", "/nonexistent", dir.string());
        ADD_FAILURE() << "expected an error";
    } catch (const LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("deep.json is not valid JSON: nested deeper than"),
                  std::string::npos)
            << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST(LevelAsset, AssetPathsStayInsideTheLevelFolders) {
    for (const char* bad : {"../etc/passwd", "/abs/level", "Levels\\x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(LoadLevelAsset(bad, "/nonexistent", "/nonexistent"), LevelError);
    }
}

}  // namespace

namespace {

TEST(LevelAsset, ExportWritesALevelBackAndTextThatIsNotUtf8AsReplaced) {
    // The folder is not created here, so the write below has to make it, Levels included.
    const std::string dir = ::testing::TempDir() + "spinshot-level-asset-" + std::to_string(::getpid());
    LevelDescription l = samples::SampleLevel();
    WriteLevelAsset(dir + "/Levels/c2_ufo.json", l);
    EXPECT_EQ(LoadLevelAsset("Levels/c2_ufo", "/nonexistent", dir)._levelDescription, l);
    // A level file's strings are not checked for UTF-8; exporting such a level still works.
    l.name = std::string("bad \x80\xff name");
    // The JSON library's dump throws on invalid UTF-8 unless told to replace it, and these bytes
    // are invalid: 0x80 has no lead byte before it and 0xff never occurs in UTF-8.
    ASSERT_NO_THROW(WriteLevelAsset(dir + "/Levels/c2_ufo.json", l));
    const std::string name = LoadLevelAsset("Levels/c2_ufo", "/nonexistent", dir)._levelDescription.name;
    // The readable start survives, while the inequality below shows that the bad bytes did not
    // come back as they were.
    EXPECT_EQ(name.rfind("bad ", 0), 0u);
    EXPECT_NE(name, l.name);
}

}  // namespace
