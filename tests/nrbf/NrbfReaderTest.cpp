// The reader on hand-built streams: record kinds our writer never emits but a
// standard serialiser may, and hostile input that must fail cleanly.

#include <gtest/gtest.h>

#include "NrbfBytes.h"
#include "nrbf/NrbfReader.h"
#include "progress/RecordMapping.h"
#include "tests/support/SampleRecords.h"

using namespace progress;
using nrbftest::Bytes;
using nrbftest::kGame;
using nrbftest::kIntList;
using nrbftest::kStringList;

namespace {

// Spells a List<T> as a system class record, which carries no library id. `items` is the id of the
// backing array, which the caller must add to the stream as a record of its own. `size` may differ
// from that array's length, as it does for a real list with spare capacity.
Bytes listRecord(int32_t id, const std::string& name, int itemsType, int32_t items, int32_t size,
                 int32_t version) {
    Bytes b;
    b.u8({0x04}).i32(id).str(name).i32(3).str("_items").str("_size").str("_version");
    b.u8({itemsType, 0, 0});
    // A primitive array (7) needs one more byte to name its element type, here Int32; a string
    // array (6) has no such extra. The two 8s on the next line type _size and _version.
    if (itemsType == 7) b.u8({8});
    b.u8({8, 8}).ref(items).i32(size).i32(version);
    return b;
}

// A GameSave as another serialiser might lay it out: odd ids, forward
// references, both int lists sharing one empty array, one string referenced
// twice, a long null run.
Bytes foreignGameSave() {
    // Ids are neither consecutive nor in our writer's order, and the objects referred to follow
    // later in the stream. The reader can therefore resolve a reference only once it has seen the
    // objects behind it.
    Bytes b;
    b.header(100).library(7, kGame);
    gameSaveClass(b, 100, 7);
    // The nine values in member order: two int lists, crystals 5 and 6, two skill lists, sockets
    // 2, the string list and campaign 1.
    b.ref(300).ref(301).i32(5).i32(6).ref(400).ref(401).i32(2).ref(500).i32(1);
    b.add(listRecord(300, kIntList, 7, 600, 0, 0));
    // ClassWithId: object 301 borrows the layout of object 300, so only its values follow. It
    // points at array 600 just as list 300 does.
    b.u8({0x01}).i32(301).i32(300).ref(600).i32(0).i32(0);
    b.u8({0x05}).i32(400).str("SaveManager+SkillList").i32(9);
    for (const char* n : samples::kSkillFields) b.str(n);
    b.u8({0, 0, 0, 0, 0, 0, 0, 0, 0}).u8({1, 1, 1, 1, 1, 1, 1, 1, 1}).i32(7);
    b.u8({1, 0, 0, 0, 0, 0, 0, 0, 0});
    b.u8({0x01}).i32(401).i32(400).u8({0, 0, 0, 0, 0, 0, 0, 0, 1});
    // Size 3 over an array of 6, so the three nulls at the end are spare capacity and must not
    // turn into level names.
    b.add(listRecord(500, kStringList, 6, 601, 3, 9));
    b.u8({0x0F}).i32(600).i32(0).u8({8});
    // The elements add up to the declared 6: a string, a reference to it, a second string and a
    // run of 3 nulls. The run uses the record with a four-byte count, where our writer would take
    // the one-byte form for so few.
    b.u8({0x11}).i32(601).i32(6).string(700, "Ω-1").ref(700).string(701, "b").u8({0x0E}).i32(3);
    b.end();
    return b;
}

// Looks for `needle` in the message, so a stream refused for some other reason than the intended
// one still fails the test. An exception of another type is not caught here. The failures are
// non-fatal, so the remaining cases run too.
void expectRejected(const std::vector<uint8_t>& bytes, const std::string& needle, const std::string& label) {
    try {
        nrbf::readDocument(bytes);
        ADD_FAILURE() << label << ": accepted";
    } catch (const nrbf::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << label << ": " << e.what();
    }
}

}  // namespace

TEST(NrbfReader, ForeignGameSaveWithClassWithIdForwardReferencesAndSharing) {
    const Bytes b = foreignGameSave();
    saved::GameSave g;
    saved::decode(b.v, g);
    EXPECT_TRUE(g.availablePlanetsId.empty());
    EXPECT_TRUE(g.acquiredSkins.empty());
    EXPECT_EQ(g.crystalsCount, 5);
    EXPECT_EQ(g.yellowCrystalsCount, 6);
    EXPECT_TRUE(g.skillList.obsoletePlasma);
    EXPECT_FALSE(g.skillList.quickLooting);
    EXPECT_TRUE(g.acquiredSkills.quickLooting);
    EXPECT_EQ(g.sockets, 2);
    EXPECT_EQ(g.completedCampaignLevels, (std::vector<std::string>{"Ω-1", "Ω-1", "b"}));
    EXPECT_EQ(g.currentCampaign, 1);

    // Reads the stream again as a bare graph, because the mapped record holds plain copies and
    // cannot show which objects were shared.
    const nrbf::Document d = nrbf::readDocument(b.v);
    const nrbf::Object& root = d.object(d.root);
    // Follows the root's reference to the list and returns the id of its _items array, so equal
    // results mean one and the same array.
    const auto items = [&](const char* list) {
        return d.member(d.object(d.member(root, list)->object), "_items")->object;
    };
    EXPECT_EQ(items("availablePlanetsId"), items("acquiredSkins"));  // one shared array
    const nrbf::Object& strings = d.object(items("completedCampaignLevels"));
    EXPECT_EQ(strings.values[0].object, strings.values[1].object);  // one string, twice
    // The null run has been expanded: elements 3 to 5 each hold a null of their own.
    EXPECT_TRUE(strings.values[5].isNull());
}

TEST(NrbfReader, UntypedClassesBoxedPrimitivesAndBinaryArrays) {
    Bytes b;
    b.header(1);
    b.u8({0x10}).i32(1).i32(4);  // ArraySingleObject of 4
    b.u8({0x08, 8}).i32(42);     // MemberPrimitiveTyped Int32
    // With the boxed 42 before them, a reference, a null and another reference fill the four
    // elements.
    b.ref(2).u8({0x0A}).ref(3);
    // Object 2 is a single-dimension array of rank 1 and length 2. The type bytes 0 and 8 say
    // primitive and Int32, so 5 and -6 follow bare, without a type in front of each.
    b.u8({0x07}).i32(2).u8({0}).i32(1).i32(2).u8({0, 8}).i32(5).i32(-6);          // BinaryArray of Int32
    // This class record lists member names but no types, so the value must bring its own: 0x08 for
    // a typed primitive, then 11 for Single.
    b.u8({0x02}).i32(3).str("Untyped").i32(1).str("v").u8({0x08, 11}).f32(1.5f);  // SystemClassWithMembers
    b.end();
    b.u8({0xDE, 0xAD});  // old bytes behind the end record are never looked at

    const nrbf::Document d = nrbf::readDocument(b.v);
    const nrbf::Object& root = d.object(d.root);
    ASSERT_EQ(root.values.size(), 4u);
    EXPECT_EQ(root.values[0].primitive.asInt32(), 42);
    EXPECT_TRUE(root.values[2].isNull());
    const nrbf::Object& ints = d.object(root.values[1].object);
    EXPECT_EQ(ints.elementType.type, nrbf::BinaryType::Primitive);
    EXPECT_EQ(ints.values[1].primitive.asInt32(), -6);
    const nrbf::Object& untyped = d.object(root.values[3].object);
    EXPECT_EQ(d.layoutOf(untyped).name, "Untyped");
    EXPECT_FLOAT_EQ(d.member(untyped, "v")->primitive.asSingle(), 1.5f);
}

TEST(NrbfReader, EveryTruncationOfAValidStreamIsRejected) {
    // This stream mixes classes, arrays, strings and null runs, so the cuts fall inside counts,
    // names, references and values alike.
    const std::vector<uint8_t> full = foreignGameSave().v;
    for (size_t n = 0; n + 1 < full.size(); ++n) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_THROW(nrbf::readDocument(cut), nrbf::FormatError) << "prefix " << n;
    }
}

// Each case pairs a broken stream with a piece of the message it must cause, which ties it to one
// particular check in the reader.
TEST(NrbfReader, HostileStreamsFailWithAClearError) {
    struct Case {
        const char* label;
        Bytes bytes;
        const char* needle;
    };
    // A valid header with root id 1, so that what is refused is the part a case adds after it.
    auto h = [] { return Bytes().header(1); };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes(), "no serialization header"});
    cases.push_back({"no header", Bytes().u8({0x05, 1, 0, 0, 0}), "no serialization header"});
    cases.push_back({"version", Bytes().u8({0}).i32(1).i32(-1).i32(2).i32(0).end(), "version"});
    cases.push_back({"no end", h(), "MessageEnd"});
    // The prefix decodes to 0x7FFFFFFF while a single byte follows. A declared length has to be
    // held against the bytes that are left.
    cases.push_back(
        {"string length", h().u8({0x06}).i32(1).u8({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}), "remain"});
    // Four full groups already give 28 bits, so a fifth byte of 0x7F would push the length past 32
    // bits.
    cases.push_back({"length prefix", h().u8({0x06}).i32(1).u8({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "malformed"});
    cases.push_back({"primitive array", h().u8({0x0F}).i32(1).i32(0x7FFFFFFF).u8({8}), "remain"});
    cases.push_back({"member count", h().u8({0x04}).i32(1).str("X").i32(0x7FFFFFFF), "remain"});
    cases.push_back({"negative length", h().u8({0x11}).i32(1).i32(-1), "negative"});
    // Here the counts agree and no bytes are missing: five bytes stand for over two billion nulls.
    // Comparing with the remaining input cannot catch this, so the number of elements needs a
    // bound of its own.
    cases.push_back(
        {"null flood", h().u8({0x10}).i32(1).i32(0x7FFFFFFF).u8({0x0E}).i32(0x7FFFFFFF), "elements"});
    cases.push_back({"null overrun", h().u8({0x10}).i32(1).i32(2).u8({0x0D, 3}).end(), "overruns"});
    // A run of nulls fills array elements; a member takes exactly one value, so even a run of 1 is
    // refused there.
    cases.push_back({"null run as member",
                     h().u8({0x04}).i32(1).str("X").i32(1).str("a").u8({2}).u8({0x0D, 1}).end(),
                     "cannot stand"});
    // Array 1 holds array 2, which holds array 1 again. The ids are all defined, so only a check
    // for cycles finds it.
    cases.push_back(
        {"cycle", h().u8({0x10}).i32(1).i32(1).ref(2).u8({0x10}).i32(2).i32(1).ref(1).end(), "cycle"});
    cases.push_back({"self", h().u8({0x04}).i32(1).str("S").i32(1).str("me").u8({2}).ref(1).end(), "cycle"});
    cases.push_back({"method call", h().u8({0x15}), "unknown"});
    cases.push_back({"garbage type", h().u8({0x42}), "unknown"});
    cases.push_back({"second header", h().header(1), "unknown"});
    cases.push_back({"dangling", h().u8({0x10}).i32(1).i32(1).ref(9).end(), "undefined object id 9"});
    cases.push_back({"twice", h().string(1, "a").string(1, "b").end(), "defined twice"});
    cases.push_back({"id zero", Bytes().header(0).string(0, "a").end(), "id 0"});
    cases.push_back({"metadata", h().u8({0x01}).i32(1).i32(5).end(), "metadata id 5"});
    cases.push_back({"library", h().u8({0x05}).i32(1).str("C").i32(0).i32(3).end(), "library id 3"});
    cases.push_back({"root", Bytes().header(5).string(1, "a").end(), "root object id 5"});
    cases.push_back({"top-level ref", h().ref(1).end(), "cannot stand"});
    cases.push_back({"decimal", h().u8({0x0F}).i32(1).i32(1).u8({5}).str("1.5").end(), "Decimal"});
    cases.push_back({"bad primitive", h().u8({0x0F}).i32(1).i32(1).u8({18}).end(), "primitive type"});
    cases.push_back({"jagged", h().u8({0x07}).i32(1).u8({1}).i32(1).i32(0).u8({2}).end(), "shape"});
    // These three bytes would encode U+D800, a lone surrogate, which UTF-8 does not allow.
    cases.push_back({"char", h().u8({0x0F}).i32(1).i32(1).u8({3, 0xED, 0xA0, 0x80}).end(), "UTF-8"});

    // An empty name costs one byte, so 70000 names really are present and the check against the
    // remaining bytes passes. A separate limit on declared members has to stop it.
    Bytes members = h();
    members.u8({0x04}).i32(1).str("M").i32(70000);
    for (int i = 0; i < 70000; ++i) members.u8({0});  // empty member names
    cases.push_back({"member flood", members, "declare more than"});

    // Each class has one member whose value is the next class record, so the objects sit inside
    // one another 100 deep. The depth must be refused before the reader runs out of input.
    Bytes deep = h();
    for (int i = 0; i < 100; ++i) deep.u8({0x04}).i32(i + 1).str("N").i32(1).str("n").u8({2});
    cases.push_back({"nesting", deep, "nested too deeply"});

    for (const Case& c : cases) expectRejected(c.bytes.v, c.needle, c.label);
}

TEST(NrbfReader, MappingNamesTheMemberAtFault) {
    struct Case {
        const char* label;
        Bytes bytes;
        const char* needle;
    };
    // Builds a root with a single member and stops after the library id, so each case adds the
    // value itself. The `prim` byte is written only for type 0, the one that needs it. The return
    // type is deduced as a value, so `b` is copied out and no reference to the local escapes.
    auto statRoot = [](const char* name, int type, int prim) {
        Bytes b;
        b.header(1).library(2, kGame).u8({0x05}).i32(1).str(name).i32(1).str("firstTimeConnected");
        b.u8({type});
        if (type == 0) b.u8({prim});
        return b.i32(2);
    };
    std::vector<Case> cases;
    cases.push_back(
        {"wrong root", statRoot("Other", 0, 1).u8({1}).end(), "expected an instance of StatManager"});
    // The member has the right name but is declared Int32 (8), where the record holds a Boolean.
    cases.push_back({"wrong type", statRoot("StatManager+StatSave", 0, 8).i32(1).end(),
                     "StatSave.firstTimeConnected: member has the wrong type"});
    // The first member is sound and the stream ends properly, so the error has to name the next
    // member the mapping asks for.
    cases.push_back({"missing", statRoot("StatManager+StatSave", 0, 1).u8({1}).end(),
                     "StatSave.firstGameStarted: member is missing"});
    for (const Case& c : cases) {
        saved::StatSave s;
        // A marker that none of the streams contains. Finding it unchanged afterwards shows that a
        // failed decode leaves the caller's record alone, even when its first member was readable.
        s.winAI = 77;
        try {
            saved::decode(c.bytes.v, s);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const nrbf::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << c.label << ": " << e.what();
        }
        EXPECT_EQ(s.winAI, 77) << c.label << ": the record was touched";
    }
}

TEST(NrbfReader, ListSizeBeyondCapacityIsRejected) {
    Bytes b;
    b.header(1).library(2, kGame);
    // The class declares one member only. The expected message is about that list, so its fault
    // has to be reported before the absent members are.
    b.u8({0x05})
        .i32(1)
        .str("SaveManager+GameSave")
        .i32(1)
        .str("availablePlanetsId")
        .u8({3})
        .str(kIntList)
        .i32(2);
    b.ref(3);
    // The list claims 5 items while array 4 holds 4. Trusting _size would read one element past
    // the end.
    b.add(listRecord(3, kIntList, 7, 4, 5, 0));
    b.u8({0x0F}).i32(4).i32(4).u8({8}).i32(1).i32(2).i32(3).i32(4);
    b.end();
    saved::GameSave g;
    try {
        saved::decode(b.v, g);
        ADD_FAILURE() << "accepted";
    } catch (const nrbf::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("GameSave.availablePlanetsId._size: 5 exceeds the capacity 4"),
                  std::string::npos)
            << e.what();
    }
}
