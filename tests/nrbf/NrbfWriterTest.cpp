// Byte-exact expectations for what the writer emits, spelled out record by
// record from the published layout and the standard formatter's id order.

#include <gtest/gtest.h>

#include <algorithm>

#include "NrbfBytes.h"
#include "nrbf/NrbfWriter.h"
#include "progress/RecordMapping.h"
#include "tests/support/SampleRecords.h"

using namespace progress;
using nrbftest::Bytes;
using nrbftest::kGame;
using nrbftest::kIntList;
using nrbftest::kStringList;

namespace {

bool contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

}  // namespace

TEST(NrbfWriter, StatSaveIsHeaderLibraryOneClassRecordAndEnd) {
    saved::StatSave s;
    s.firstTimeConnected = true;
    s.gamesPlayed = 10;
    s.winAI = -1;
    s.crystalsAcquired = 0x01020304;

    Bytes want;
    want.header(1).library(2, kGame);
    want.u8({0x05}).i32(1).str("StatManager+StatSave").i32(11);
    for (const char* n : {"firstTimeConnected", "firstGameStarted", "firstGameCompleted", "gamesPlayed",
                          "gamesPlayedOnline", "gamesPlayedOffline", "crystalsSpend", "onlineWins",
                          "crystalsAcquired", "gamesPlayedWithAI", "winAI"}) {
        want.str(n);
    }
    want.u8({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // all primitive
    want.u8({1, 1, 1, 8, 8, 8, 8, 8, 8, 8, 8});  // Boolean x3, Int32 x8
    want.i32(2);                                 // library id
    want.u8({1, 0, 0}).i32(10).i32(0).i32(0).i32(0).i32(0).i32(0x01020304).i32(0).i32(-1);
    want.end();

    EXPECT_EQ(saved::encode(s), want.v);
}

TEST(NrbfWriter, GameSaveListsSkillsAndStringsInFormatterOrder) {
    saved::GameSave g;
    g.availablePlanetsId = {1, 3};
    g.crystalsCount = 7;
    g.yellowCrystalsCount = -2;
    g.skillList.densePlasma = true;
    g.acquiredSkills.densePlasma = true;
    g.acquiredSkills.quickLooting = true;
    g.sockets = 1;
    g.completedCampaignLevels = {"L1"};
    g.currentCampaign = 1;

    Bytes want;
    want.header(1).library(2, kGame);
    // Root, id 1: members are references to ids 3.. handed out in member order.
    gameSaveClass(want, 1, 2);
    want.ref(3).ref(4).i32(7).i32(-2).ref(5).ref(6).i32(1).ref(7).i32(1);
    // List<int> id 3: system class; _items gets id 8. Size 2, capacity 4, version 2.
    want.u8({0x04}).i32(3).str(kIntList).i32(3).str("_items").str("_size").str("_version");
    want.u8({7, 0, 0}).u8({8, 8, 8});
    want.ref(8).i32(2).i32(2);
    // Second List<int>, id 4: ClassWithId against record 3; its empty _items gets id 9.
    want.u8({0x01}).i32(4).i32(3).ref(9).i32(0).i32(0);
    // SkillList id 5, then id 6 as ClassWithId.
    want.u8({0x05}).i32(5).str("SaveManager+SkillList").i32(9);
    for (const char* n : samples::kSkillFields) want.str(n);
    want.u8({0, 0, 0, 0, 0, 0, 0, 0, 0}).u8({1, 1, 1, 1, 1, 1, 1, 1, 1}).i32(2);
    want.u8({0, 1, 0, 0, 0, 0, 0, 0, 0});
    want.u8({0x01}).i32(6).i32(5).u8({0, 1, 0, 0, 0, 0, 0, 0, 1});
    // List<string> id 7; _items id 10.
    want.u8({0x04}).i32(7).str(kStringList).i32(3).str("_items").str("_size").str("_version");
    want.u8({6, 0, 0}).u8({8, 8});
    want.ref(10).i32(1).i32(1);
    // The arrays, in the order they were referenced.
    want.u8({0x0F}).i32(8).i32(4).u8({8}).i32(1).i32(3).i32(0).i32(0);
    want.u8({0x0F}).i32(9).i32(0).u8({8});
    want.u8({0x11}).i32(10).i32(4).string(11, "L1").u8({0x0D, 3});
    want.end();

    EXPECT_EQ(saved::encode(g), want.v);
}

TEST(NrbfWriter, SpareCapacityBecomesTheShortestNullRecords) {
    struct Case {
        size_t size;
        std::vector<uint8_t> tail;  // after the last string, before MessageEnd
    };
    const Case cases[] = {
        {3, {0x0A}},                            // capacity 4: one null
        {5, {0x0D, 3}},                         // capacity 8: a run of 3
        {257, {0x0D, 255}},                     // capacity 512: the longest short run
        {513, {0x0E, 0xFF, 0x01, 0x00, 0x00}},  // capacity 1024: 511 nulls
    };
    for (const Case& c : cases) {
        saved::GameSave g;
        for (size_t i = 0; i < c.size; ++i) g.completedCampaignLevels.push_back("x");
        const std::vector<uint8_t> out = saved::encode(g);
        std::vector<uint8_t> want = {'x'};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        want.push_back(0x0B);
        ASSERT_GE(out.size(), want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.end() - static_cast<long>(want.size())))
            << "size " << c.size;
    }
}

TEST(NrbfWriter, EmptyListsOfOneTypeShareOneItemsArray) {
    saved::GameSave g;  // both int lists empty, as two fresh lists in the runtime
    const std::vector<uint8_t> out = saved::encode(g);
    // Second List<int> (id 4) refers back to array 8. Asking again for the object
    // asked for just before takes no new id, so the string list's array is 9.
    Bytes second;
    second.u8({0x01}).i32(4).i32(3).ref(8).i32(0).i32(0);
    EXPECT_TRUE(contains(out, second.v));
    Bytes emptyArray;
    emptyArray.u8({0x0F}).i32(8).i32(0).u8({8});
    EXPECT_TRUE(contains(out, emptyArray.v));
    Bytes noSecondArray;
    noSecondArray.u8({0x0F}).i32(9);
    EXPECT_FALSE(contains(out, noSecondArray.v));
    Bytes stringArray;
    stringArray.u8({0x11}).i32(9).i32(0).end();
    EXPECT_TRUE(contains(out, stringArray.v));
}

TEST(NrbfWriter, LevelEnumerationIsInlineWithNegativeIdAndObjectListIsBinaryArray) {
    saved::LevelDescription level;
    level.criteria = saved::CampaignWinCriteria::KillAsteroid;
    level.name = "Één";
    saved::PlanetDescription p;
    p.id = 4;
    level.planets = {p};
    const std::vector<uint8_t> out = saved::encode(level);

    // Right after the root's library id: the enumeration record with id -3.
    Bytes criteria;
    criteria.i32(2).u8({0x05}).i32(-3).str("TrainingManager+CampaignWinCriteria").i32(1).str("value__");
    criteria.u8({0, 8}).i32(2).i32(1);
    EXPECT_TRUE(contains(out, criteria.v));
    // Then winCount and the name string (id 4, UTF-8 bytes counted, not characters).
    Bytes name;
    name.i32(0).u8({0x06}).i32(4).u8({5, 0xC3, 0x89, 0xC3, 0xA9, 'n'});
    EXPECT_TRUE(contains(out, name.v));
    // List<PlanetDescription>: _items typed as the user array class with the library id.
    Bytes listHeader;
    listHeader.str("_items").str("_size").str("_version").u8({4, 0, 0});
    listHeader.str("TrainingManager+PlanetDescription[]").i32(2).u8({8, 8});
    EXPECT_TRUE(contains(out, listHeader.v));
    // Its items: BinaryArray, single, rank 1, length 4, Class element type.
    Bytes array;
    array.u8({0x07}).i32(13).u8({0}).i32(1).i32(4).u8({4}).str("TrainingManager+PlanetDescription").i32(2);
    EXPECT_TRUE(contains(out, array.v));
}

TEST(NrbfWriter, SharedStringIsWrittenOnceThenReferenced) {
    nrbf::Document d;
    const uint32_t layout = d.addLayout({"Pair",
                                         std::string(nrbf::kGameLibrary),
                                         {{"a", nrbf::TypeSpec::string()}, {"b", nrbf::TypeSpec::string()}}});
    const uint32_t s = d.addString("same");
    d.root = d.addClass(layout, {nrbf::Value::ref(s), nrbf::Value::ref(s)});

    Bytes want;
    want.header(1).library(2, kGame);
    want.u8({0x05}).i32(1).str("Pair").i32(2).str("a").str("b").u8({1, 1}).i32(2);
    want.string(3, "same").ref(3);
    want.end();
    EXPECT_EQ(nrbf::writeDocument(d), want.v);
}

TEST(NrbfWriter, RefusesValuesThatDoNotFitTheirDeclaredType) {
    nrbf::Document d;
    const uint32_t layout = d.addLayout({"C", "", {{"n", nrbf::TypeSpec::prim(nrbf::PrimitiveType::Int32)}}});
    d.root = d.addClass(layout, {nrbf::Value::of(nrbf::Primitive::boolean(true))});
    EXPECT_THROW(nrbf::writeDocument(d), nrbf::FormatError);
    d.objects[0].values = {};
    EXPECT_THROW(nrbf::writeDocument(d), nrbf::FormatError);
    d.root = 7;
    EXPECT_THROW(nrbf::writeDocument(d), nrbf::FormatError);
}
