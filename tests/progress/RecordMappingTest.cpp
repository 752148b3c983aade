// Round trips of the three saved root records, and the loading rules for
// absent parts.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "nrbf/NrbfReader.h"
#include "nrbf/NrbfWriter.h"
#include "progress/RecordFields.h"
#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"
#include "tests/nrbf/NrbfBytes.h"
#include "tests/support/SampleRecords.h"

using namespace progress;
using nrbftest::Bytes;
using nrbftest::kGame;
using nrbftest::kIntList;
using nrbftest::kStringList;

namespace {

// Sample whose values sit at the edges of what the stream must carry: the largest 32-bit integer,
// negative integers, and text with more bytes than characters. NullListsAndRecordsLoadAsNew also
// uses it as a filled target that a load has to overwrite.
saved::GameSave sampleSave() {
    saved::GameSave g;
    g.availablePlanetsId = {1, 4, 2, 9, 7};  // capacity 8 > size 5
    g.acquiredSkins = {1};
    g.crystalsCount = 2147483647;
    g.yellowCrystalsCount = -5;
    g.skillList.toxicFind = true;
    g.skillList.ufoControl = true;
    // Positional initialisation: a SkillList with fewer than nine members would not compile, and a
    // tenth member would keep its default here.
    g.acquiredSkills = {true, true, true, true, true, true, true, true, true};
    g.sockets = 3;
    // Text lengths differ in characters and bytes: "уровень 2" is 9 characters but 16 bytes in
    // UTF-8, and the rocket alone takes four bytes. The empty string checks that an empty entry
    // stays in the list and is not dropped.
    g.completedCampaignLevels = {"lev_1", "", "уровень 2", "关卡🚀"};
    g.currentCampaign = -1;
    return g;
}

// Checks two paths separately. The first goes from record to bytes and back into a fresh record;
// the second sends the same bytes through the reader and writer without any record type, so a loss
// there cannot be hidden by the record mapping.
template <class Record>
void expectRoundTrip(const Record& r) {
    const std::vector<uint8_t> bytes = saved::encode(r);
    Record back;
    saved::decode(bytes, back);
    EXPECT_TRUE(back == r);
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(nrbf::writeDocument(nrbf::readDocument(bytes)), bytes);
}

}  // namespace

TEST(RecordMapping, RoundTripsOfAllThreeRootRecords) {
    expectRoundTrip(sampleSave());
    expectRoundTrip(saved::GameSave{});
    saved::StatSave st;
    st.firstTimeConnected = true;
    st.firstGameCompleted = true;
    st.gamesPlayed = 50;
    st.gamesPlayedOnline = 20;
    st.crystalsSpend = -3;
    st.onlineWins = 7;
    st.crystalsAcquired = 5000;
    st.winAI = 2;
    expectRoundTrip(st);
    expectRoundTrip(samples::SampleLevel());
    expectRoundTrip(saved::LevelDescription{});
    saved::LevelDescription odd;
    odd.criteria = static_cast<saved::CampaignWinCriteria>(42);  // stored values are not validated
    expectRoundTrip(odd);
}

TEST(RecordMapping, NullListsAndRecordsLoadAsNew) {
    Bytes b;
    b.header(1).library(2, kGame);
    nrbftest::gameSaveClass(b, 1, 2);
    b.u8({0x0A, 0x0A}).i32(3).i32(4).u8({0x0A, 0x0A}).i32(1).u8({0x0A}).i32(1);
    b.end();

    saved::GameSave g = sampleSave();
    saved::decode(b.v, g);
    EXPECT_TRUE(g.availablePlanetsId.empty());
    EXPECT_TRUE(g.acquiredSkins.empty());
    EXPECT_EQ(g.skillList, saved::SkillList{});
    EXPECT_EQ(g.acquiredSkills, saved::SkillList{});
    EXPECT_TRUE(g.completedCampaignLevels.empty());
    EXPECT_EQ(g.crystalsCount, 3);
    EXPECT_EQ(g.yellowCrystalsCount, 4);
    EXPECT_EQ(g.sockets, 1);
    EXPECT_EQ(g.currentCampaign, 1);
}

TEST(RecordMapping, LevelStreamUsesOneLayoutPerClassAndSharesEmptyArrays) {
    const std::vector<uint8_t> bytes = saved::encode(samples::SampleLevel());
    const nrbf::Document d = nrbf::readDocument(bytes);
    // One full record per class name; every further instance is a ClassWithId.
    std::map<std::string, int> fullRecords;
    for (const auto& l : d.layouts) ++fullRecords[l.name];
    for (const auto& [name, n] : fullRecords) EXPECT_EQ(n, 1) << name;
    EXPECT_EQ(fullRecords.count("TrainingManager+PVector"), 1u);
    // The enumeration was written in place with a negative id.
    const nrbf::Object& root = d.object(d.root);
    const nrbf::Object& criteria = d.object(d.member(root, "criteria")->object);
    EXPECT_TRUE(criteria.inlineValue);
    EXPECT_LT(criteria.streamId, 0);
    // The two spawners with no prefabs point at the same empty string array.
    const nrbf::Object& spawners = d.object(d.member(root, "spawners")->object);
    const nrbf::Object& items = d.object(d.member(spawners, "_items")->object);
    auto prefabsItems = [&](size_t i) {
        const nrbf::Object& s = d.object(items.values[i].object);
        return d.member(d.object(d.member(s, "prefabs")->object), "_items")->object;
    };
    EXPECT_EQ(prefabsItems(1), prefabsItems(2));
    EXPECT_NE(prefabsItems(0), prefabsItems(1));
}

// The seed corpus holds streams our writer made: each decodes, and encodes to its very bytes
// again, so a change of the mapping cannot change the save files unseen.
TEST(RecordMapping, SeedCorpusStreamsDecodeAndEncodeToTheirOwnBytes) {
    const auto dir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "nrbf";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no seed corpus at " << dir;
    int decoded = 0;
    auto again = [](const std::vector<uint8_t>& bytes, auto record) {
        saved::decode(bytes, record);
        return saved::encode(record);
    };
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::vector<uint8_t> bytes = progress::readWholeFile(entry.path().string());
        try {
            if (name.starts_with("gamesave")) {
                EXPECT_EQ(again(bytes, saved::GameSave{}), bytes) << name;
            } else if (name.starts_with("statsave")) {
                EXPECT_EQ(again(bytes, saved::StatSave{}), bytes) << name;
            } else if (name.starts_with("level")) {
                EXPECT_EQ(again(bytes, saved::LevelDescription{}), bytes) << name;
            } else {
                continue;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
        ++decoded;
    }
    EXPECT_GE(decoded, 5);
}

namespace {

// The address of each field that Fields walks, nested records as one.
struct Walked {
    std::vector<const void*> at;
    void i32(const char*, int32_t& x) { at.push_back(&x); }
    void boolean(const char*, bool& x) { at.push_back(&x); }
    void single(const char*, float& x) { at.push_back(&x); }
    void text(const char*, std::string& x) { at.push_back(&x); }
    void intList(const char*, std::vector<int32_t>& x) { at.push_back(&x); }
    void stringList(const char*, std::vector<std::string>& x) { at.push_back(&x); }
    template <class T>
    void enumeration(const char*, T& x) {
        at.push_back(&x);
    }
    template <class T>
    void record(const char*, T& x) {
        at.push_back(&x);
    }
    template <class T>
    void recordList(const char*, std::vector<T>& x) {
        at.push_back(&x);
    }
};

template <class R>
std::vector<const void*> WalkedFields(R& record) {
    Walked w;
    saved::Fields(w, record);
    return w.at;
}

using Members = std::vector<const void*>;

}  // namespace

// Every member of every saved record is walked, once and in member order, by its Fields: a
// member added to a struct but left out of RecordFields.h is never saved, read or merged. The
// bindings below name each struct's members; a struct with one more member no longer compiles
// here.
TEST(RecordFields, EveryMemberOfEverySavedRecordIsASavedField) {
    saved::SkillList skills;
    auto& [s1, s2, s3, s4, s5, s6, s7, s8, s9] = skills;
    EXPECT_EQ(WalkedFields(skills), (Members{&s1, &s2, &s3, &s4, &s5, &s6, &s7, &s8, &s9}));

    saved::GameSave game;
    auto& [g1, g2, g3, g4, g5, g6, g7, g8, g9] = game;
    EXPECT_EQ(WalkedFields(game), (Members{&g1, &g2, &g3, &g4, &g5, &g6, &g7, &g8, &g9}));

    saved::StatSave stats;
    auto& [t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11] = stats;
    EXPECT_EQ(WalkedFields(stats), (Members{&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8, &t9, &t10, &t11}));

    saved::PVector v;
    auto& [v1, v2, v3] = v;
    EXPECT_EQ(WalkedFields(v), (Members{&v1, &v2, &v3}));

    saved::PQuaternion q;
    auto& [q1, q2, q3, q4] = q;
    EXPECT_EQ(WalkedFields(q), (Members{&q1, &q2, &q3, &q4}));

    saved::PlanetDescription p;
    auto& [p1, p2, p3, p4, p5, p6, p7, p8, p9, p10] = p;
    EXPECT_EQ(WalkedFields(p), (Members{&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9, &p10}));

    saved::SpawnerDescription sp;
    auto& [sp1, sp2, sp3, sp4, sp5, sp6, sp7] = sp;
    EXPECT_EQ(WalkedFields(sp), (Members{&sp1, &sp2, &sp3, &sp4, &sp5, &sp6, &sp7}));

    saved::AsteroidDescription a;
    auto& [a1, a2, a3, a4] = a;
    EXPECT_EQ(WalkedFields(a), (Members{&a1, &a2, &a3, &a4}));

    saved::LevelDescription l;
    auto& [l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14, l15] = l;
    EXPECT_EQ(WalkedFields(l),
              (Members{&l1, &l2, &l3, &l4, &l5, &l6, &l7, &l8, &l9, &l10, &l11, &l12, &l13, &l14, &l15}));
}
