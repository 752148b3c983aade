// Our saved files against the runtime's own binary formatter: the checker in
// tools/nrbf-check (compiled here with mcs, run with mono) reads what we
// write and writes streams that we read. Needs the Debian packages mono-mcs
// and mono-runtime; without them these tests fail rather than pass unseen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "nrbf/NrbfReader.h"
#include "nrbf/NrbfWriter.h"
#include "progress/LevelRecord.h"
#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"
#include "tests/support/SampleRecords.h"

using namespace progress;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// ---- Our records as the checker prints them --------------------------------
// Members by name (order does not matter to json ==), floats as numbers,
// the enumeration as its integer.

json toJson(const saved::SkillList& s) {
    // Each inner pair starts with a string, so the braces build a json object. Objects are equal
    // only when their key sets match too, so this list and the checker's printout must name the
    // same members.
    return {{"obsoletePlasma", s.obsoletePlasma},
            {"densePlasma", s.densePlasma},
            {"selectiveGravityBonus", s.selectiveGravityBonus},
            {"toxicFind", s.toxicFind},
            {"droneDefence", s.droneDefence},
            {"explodeAfterDeath", s.explodeAfterDeath},
            {"minePunch", s.minePunch},
            {"ufoControl", s.ufoControl},
            {"quickLooting", s.quickLooting}};
}

// Both skill lists go through the overload above. The vectors become json arrays, where order does
// count, and an empty vector gives [] rather than null.
json toJson(const saved::GameSave& g) {
    return {{"availablePlanetsId", g.availablePlanetsId},
            {"acquiredSkins", g.acquiredSkins},
            {"crystalsCount", g.crystalsCount},
            {"yellowCrystalsCount", g.yellowCrystalsCount},
            {"skillList", toJson(g.skillList)},
            {"acquiredSkills", toJson(g.acquiredSkills)},
            {"sockets", g.sockets},
            {"completedCampaignLevels", g.completedCampaignLevels},
            {"currentCampaign", g.currentCampaign}};
}

json toJson(const saved::StatSave& s) {
    return {{"firstTimeConnected", s.firstTimeConnected},
            {"firstGameStarted", s.firstGameStarted},
            {"firstGameCompleted", s.firstGameCompleted},
            {"gamesPlayed", s.gamesPlayed},
            {"gamesPlayedOnline", s.gamesPlayedOnline},
            {"gamesPlayedOffline", s.gamesPlayedOffline},
            {"crystalsSpend", s.crystalsSpend},
            {"onlineWins", s.onlineWins},
            {"crystalsAcquired", s.crystalsAcquired},
            {"gamesPlayedWithAI", s.gamesPlayedWithAI},
            {"winAI", s.winAI}};
}

// json holds floating-point numbers as double, and widening a float is exact: 0.1f becomes
// 0.10000000149011612, not 0.1. The checker's text must therefore carry enough digits to parse
// back to that same double. A whole number printed as 0 still equals 0.0 here.
json num(float f) { return static_cast<double>(f); }
json toJson(const saved::PVector& v) { return {{"x", num(v.x)}, {"y", num(v.y)}, {"z", num(v.z)}}; }
json toJson(const saved::PQuaternion& q) {
    return {{"x", num(q.x)}, {"y", num(q.y)}, {"z", num(q.z)}, {"w", num(q.w)}};
}

json toJson(const saved::LevelDescription& l) {
    // Started as arrays on purpose: a default json is null, and a level without planets would then
    // compare unequal to a printed [].
    json planets = json::array(), spawners = json::array(), asteroids = json::array();
    for (const auto& p : l.planets) {
        planets.push_back({{"skinID", p.skinID},
                           {"id", p.id},
                           {"isHuman", p.isHuman},
                           {"autoCoolDown", num(p.autoCoolDown)},
                           {"autoRange", num(p.autoRange)},
                           {"layer", p.layer},
                           {"isCampaignPlayer", p.isCampaignPlayer},
                           {"position", toJson(p.position)},
                           {"rotation", toJson(p.rotation)},
                           {"maxHealth", p.maxHealth}});
    }
    for (const auto& s : l.spawners) {
        spawners.push_back({{"pause", num(s.pause)},
                            {"prefabs", s.prefabs},
                            {"isActive", s.isActive},
                            {"position", toJson(s.position)},
                            {"rotation", toJson(s.rotation)},
                            {"setNormalAsteroidSpeed", s.setNormalAsteroidSpeed},
                            {"ufoAttacksPlayer", s.ufoAttacksPlayer}});
    }
    for (const auto& a : l.asteroids) {
        asteroids.push_back({{"prefab", a.prefab},
                             {"position", toJson(a.position)},
                             {"rotation", toJson(a.rotation)},
                             {"isMoving", a.isMoving}});
    }
    return {{"criteria", static_cast<int32_t>(l.criteria)},
            {"winCount", l.winCount},
            {"name", l.name},
            {"id", l.id},
            {"description", l.description},
            {"message", l.message},
            {"messageRus", l.messageRus},
            {"winBlueCrystals", l.winBlueCrystals},
            {"winYellowCrystals", l.winYellowCrystals},
            {"winShieldId", l.winShieldId},
            {"winSkinId", l.winSkinId},
            {"winSkill", toJson(l.winSkill)},
            {"planets", planets},
            {"spawners", spawners},
            {"asteroids", asteroids}};
}

// ---- Records we write ------------------------------------------------------

saved::GameSave ourSave() {
    // The record that theyReadOurs sends to the checker. The counters sit at awkward values, the
    // largest int32 and negatives, so a wrong width or a lost sign changes the result.
    saved::GameSave g;
    g.availablePlanetsId = {1, 4, 2, 9, 7};  // capacity 8 > size 5
    g.acquiredSkins = {};                    // empty, shares its array with ...
    g.crystalsCount = std::numeric_limits<int32_t>::max();
    g.yellowCrystalsCount = -5;
    g.skillList.toxicFind = true;
    g.skillList.ufoControl = true;
    g.acquiredSkills = {true, true, true, true, true, true, true, true, true};
    g.sockets = 3;
    // Holds a repeat, an empty string, two-byte and three-byte UTF-8 and a rocket that takes four
    // bytes there but a surrogate pair in the runtime. Keep it to a single empty string: with a
    // second one the formatter's rewrite would no longer match our bytes, which this record is
    // required to do.
    g.completedCampaignLevels = {"lev_1", "", "уровень 2", "关卡🚀", "lev_1"};
    g.currentCampaign = -1;
    return g;
}

// The numbers set here all differ, so two swapped counters would show up in the comparison. The
// smallest int32 is included because it has no positive counterpart.
saved::StatSave ourStat() {
    saved::StatSave s;
    s.firstTimeConnected = true;
    s.firstGameStarted = true;
    s.gamesPlayed = 10;
    s.gamesPlayedOnline = 4;
    s.gamesPlayedOffline = 6;
    s.crystalsSpend = 120;
    s.onlineWins = 3;
    s.crystalsAcquired = 200;
    s.gamesPlayedWithAI = std::numeric_limits<int32_t>::min();
    s.winAI = 1;
    return s;
}

// ---- What the checker's "write" produces, as our records load it -----------
// (null lists load as empty ones, a null string as "", null records as new).

saved::GameSave theirSave() {
    // Must mirror, field by field, the save that the checker writes; a change on one side needs
    // the same change on the other. acquiredSkins and acquiredSkills are left at their defaults
    // and are compared like the rest.
    saved::GameSave g;
    g.availablePlanetsId = {1, 4, 2, 9, 7};
    g.crystalsCount = std::numeric_limits<int32_t>::max();
    g.yellowCrystalsCount = -5;
    g.skillList.toxicFind = true;
    g.skillList.quickLooting = true;
    g.sockets = 3;
    g.completedCampaignLevels = {"lev_1", "", "уровень 2", "lev_1", "关卡🚀"};
    g.currentCampaign = -1;
    return g;
}

saved::StatSave theirStat() {
    saved::StatSave s;
    s.firstTimeConnected = true;
    s.firstGameCompleted = true;
    s.gamesPlayed = 50;
    s.gamesPlayedOnline = 20;
    s.gamesPlayedOffline = 30;
    s.crystalsSpend = -3;
    s.onlineWins = 7;
    s.crystalsAcquired = 5000;
    s.gamesPlayedWithAI = std::numeric_limits<int32_t>::min();
    s.winAI = 2;
    return s;
}

// Expected twice: by weReadTheirs and again after DecodeLevelFile. The message field stays at its
// default while messageRus is set, so mixing up the two would be noticed.
saved::LevelDescription theirLevel() {
    saved::LevelDescription l;
    l.criteria = saved::CampaignWinCriteria::KillAsteroid;
    l.winCount = 5;
    l.name = "Astéroïdes";
    l.id = "c1_l3";
    l.description = "Détruis 5 astéroïdes";
    l.messageRus = "Уничтожь астероиды";
    l.winBlueCrystals = 10;
    l.winYellowCrystals = 3;
    l.winShieldId = 4;
    l.winSkinId = 12;
    l.winSkill.minePunch = true;
    saved::PlanetDescription human;
    human.skinID = 3;
    human.id = 1;
    human.isHuman = true;
    human.layer = 6;
    human.isCampaignPlayer = true;
    human.position = {-2.5f, 0.25f, 0};
    // A quarter turn about z: the sine and cosine of 45 degrees are both about 0.70710678.
    human.rotation = {0, 0, 0.70710678f, 0.70710678f};
    saved::PlanetDescription bot;
    bot.skinID = 7;
    bot.id = 2;
    bot.autoCoolDown = 1.25f;
    // 0.1 has no exact binary form, so this field shows whether the float's bits survive the trip.
    bot.autoRange = 0.1f;
    bot.layer = 7;
    bot.maxHealth = 1;
    bot.position = human.position;
    l.planets = {human, bot};
    saved::SpawnerDescription s1;
    s1.pause = 2;
    s1.prefabs = {"Asteroids\\Big", "Asteroids\\Small"};
    s1.position = {0, 5, 0};
    s1.rotation = {0, 0, 0, 1};
    saved::SpawnerDescription s2;
    s2.isActive = false;
    s2.ufoAttacksPlayer = true;
    saved::SpawnerDescription s3;
    s3.setNormalAsteroidSpeed = true;
    saved::SpawnerDescription s4;
    s4.pause = -1e-5f;
    l.spawners = {s1, s2, s3, s4};
    saved::AsteroidDescription a;
    a.prefab = "Asteroids\\Big";
    a.position = {1e10f, -3, 0.5f};
    a.rotation = {0, 0, 0, 1};
    a.isMoving = true;
    saved::AsteroidDescription b;
    // Long enough for a length prefix of two bytes: 300 is 2 * 128 + 44, which is stored as 0xAC
    // 0x02.
    b.prefab = std::string(300, '*');
    // The same asteroid twice: equal neighbours must stay two elements of the list.
    l.asteroids = {a, a, b};
    return l;
}

// ---- Running the checker ---------------------------------------------------

bool onPath(const char* tool) {
    // The shell's status comes back through std::system, and `command -v` succeeds only for a
    // command it can find. Its output is dropped because the status is the whole answer.
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string slurp(const fs::path& p) {
    // A file that cannot be opened yields an empty string, so a missing log shortens a failure
    // message instead of raising an error of its own.
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "" when equal, else where two streams first differ.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // The scan covers the common length, and the sizes decide the rest. For {1, 2, 3} and {1, 2}
    // it stops at i = 2 with unequal sizes and reports offset 2. Returning text instead of a bool
    // lets EXPECT_EQ against "" print where the streams part.
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n && a.size() == b.size()) return "";
    std::ostringstream s;
    s << "sizes " << a.size() << " and " << b.size() << ", first difference at offset " << i;
    return s.str();
}

// Compiles the checker once for the suite and keeps the outcome in two static members: dir_, where
// the program and the streams live, and problem_, the reason the tests cannot run. SetUp turns a
// non-empty problem_ into a failure of each test.
class DotnetFormatter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!onPath("mono") || !onPath("mcs")) {
            problem_ =
                "mono and mcs are not on PATH: install the Debian packages mono-mcs and mono-runtime "
                "(apt-get install -y mono-mcs mono-runtime) to check our files against the runtime's "
                "binary formatter";
            return;
        }
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("spinshot-nrbf-dotnet-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const fs::path source =
            fs::path(SPINSHOT_TEST_DATA) / ".." / ".." / "tools" / "nrbf-check" / "NrbfCheck.cs";
        // The output has to be called Spinshot.exe: mcs names the assembly after the file, and the
        // streams name Spinshot as the library of their classes, which is where the formatter
        // looks for the types.
        const std::string cmd = "mcs -nologo -target:exe -out:" + (dir_ / "Spinshot.exe").string() + " " +
                                source.string() + " >" + (dir_ / "mcs.log").string() + " 2>&1";
        // The compiler's log goes into problem_, so each test that fails in SetUp shows why the
        // checker did not build.
        if (std::system(cmd.c_str()) != 0)
            problem_ = "mcs failed on " + source.string() + ":\n" + slurp(dir_ / "mcs.log");
    }
    static void TearDownTestSuite() {  // KEEP_NRBF_DIR=1 keeps the streams for a look
        // With an error_code, remove_all reports a failed removal there instead of throwing out of
        // the tear-down.
        std::error_code ec;
        // dir_ is still empty when SetUpTestSuite returned early for want of the tools, and then
        // there is nothing to remove.
        if (!dir_.empty())
            if (!std::getenv("KEEP_NRBF_DIR")) fs::remove_all(dir_, ec);
    }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test tries to run a
        // checker that was not built.
        if (!problem_.empty()) FAIL() << problem_;
    }

    // Runs the checker with `args`; its stdout is returned, a failure is reported.
    static std::string checker(const std::string& args) {
        // Output and errors go to separate files so that a runtime message cannot end up inside
        // the json that theyReadOurs parses. Both files are overwritten by the next call, so calls
        // must follow one another.
        const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
        const std::string cmd = "mono " + (dir_ / "Spinshot.exe").string() + " " + args + " >" +
                                out.string() + " 2>" + err.string();
        const int rc = std::system(cmd.c_str());
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function and this one
        // returns text. The caller carries on after a failed run with whatever was printed.
        EXPECT_EQ(rc, 0) << "mono Spinshot.exe " << args << ":\n" << slurp(err);
        return slurp(out);
    }

    static void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
        // The stream closes when the function returns, so the bytes are flushed before the checker
        // is started on the file.
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Our stream of `record` read by the runtime's formatter: every field as
    // we wrote it. The formatter writes the graph it read back in bytes that
    // our writer reproduces from our reading of them, and (`sameBytes`) in
    // our very bytes. Not so when a record holds several empty strings: the
    // runtime reads each as its one empty string and then writes it once.
    template <class Record>
    static void theyReadOurs(const char* kind, const Record& record, bool sameBytes = true) {
        // One test calls this several times; the trace tells which kind of record a failure
        // belongs to.
        SCOPED_TRACE(kind);
        const fs::path ours = dir_ / (std::string("ours-") + kind + ".ffr");
        const std::vector<uint8_t> bytes = saved::encode(record);
        writeFile(ours, bytes);
        const std::string printed = checker(std::string("read ") + kind + " " + ours.string());
        json seen;
        // Shows the raw output when it is not json. The fatal failure leaves this helper only, so
        // the test goes on to its next record.
        ASSERT_NO_THROW(seen = json::parse(printed)) << printed;
        EXPECT_EQ(seen, toJson(record));
        const fs::path again = dir_ / (std::string("again-") + kind + ".ffr");
        checker(std::string("rewrite ") + kind + " " + ours.string() + " " + again.string());
        const std::vector<uint8_t> rewritten = readWholeFile(again.string());
        // Reads the rewritten stream into a document and writes that out again. It works on the
        // graph and not on the record, so ids, sharing and record order have to survive, not just
        // field values.
        EXPECT_EQ(firstDifference(nrbf::writeDocument(nrbf::readDocument(rewritten)), rewritten), "");
        if (sameBytes) {
            EXPECT_EQ(firstDifference(rewritten, bytes), "") << "the formatter rewrote our stream";
        }
    }

    // The runtime's stream of its sample read by us: the expected fields; our
    // writer turns the graph we read back into the formatter's very bytes.
    template <class Record>
    static void weReadTheirs(const char* kind, const Record& expected) {
        SCOPED_TRACE(kind);
        const fs::path theirs = dir_ / (std::string("theirs-") + kind + ".ffr");
        checker(std::string("write ") + kind + " " + theirs.string());
        const std::vector<uint8_t> bytes = readWholeFile(theirs.string());
        Record got;
        ASSERT_NO_THROW(saved::decode(bytes, got));
        // The json comparison comes first because its failure prints the members; the == after it
        // applies the record type's own notion of equality.
        EXPECT_EQ(toJson(got), toJson(expected));
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(firstDifference(nrbf::writeDocument(nrbf::readDocument(bytes)), bytes), "");
    }

    // Static, so the compiled checker and the streams are shared by the tests of the suite. Both
    // are set in SetUpTestSuite and only read afterwards.
    static inline fs::path dir_;
    static inline std::string problem_;
};

}  // namespace

TEST_F(DotnetFormatter, ReadsOurThreeRecords) {
    // File names depend on the kind alone, so the second "save" overwrites the streams of the
    // first. After a run that keeps the directory, the files of a kind are those of its last call.
    theyReadOurs("save", ourSave());
    theyReadOurs("save", saved::GameSave{});
    theyReadOurs("stat", ourStat());
    theyReadOurs("level", samples::SampleLevel());
    theyReadOurs("level", saved::LevelDescription{}, false);  // five empty strings
}

TEST_F(DotnetFormatter, WeReadItsThreeRecords) {
    weReadTheirs("save", theirSave());
    weReadTheirs("stat", theirStat());
    weReadTheirs("level", theirLevel());
    // The level file's own reader (which refuses streams of other programs) takes it too.
    saved::LevelDescription level;
    // Reads the file that the "level" call above has just left in dir_, so it must come after that
    // call.
    ASSERT_NO_THROW(progress::DecodeLevelFile(readWholeFile((dir_ / "theirs-level.ffr").string()), level));
    EXPECT_TRUE(level == theirLevel());
}
