/*
 * Checks that JSON templates and scenes become object trees with their fields, references and
 * layers set, and that bad input is refused without leaving objects behind. The tests build an
 * engine on the test data folder, ask it for a path, and then inspect the result through Find and
 * the probe component. Instantiate answers a bad template with null, while InstantiateOrThrow and
 * Load throw a DataError that says where the trouble is. The probe log and the singleton reference
 * are shared by the whole process; MakeEngine clears the log, so entries read after it belong to
 * the current test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "TestSupport.h"
#include "platform/core/DataError.h"
#include "platform/core/Template.h"

using namespace platform;
using test::TestProbe;

namespace {

TEST(Template, BuildsTreeWithFieldsAndReferences) {
    auto e = test::MakeEngine();
    Object* o = e->Instantiate("Things/Probe", {1, 2, 0}, 90);
    ASSERT_NE(o, nullptr);
    auto* p = o->GetComponent<TestProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->label, "root");
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    // The green channel is expected as the same division, 128 / 255, about 0.502, because colours
    // are compared exactly here.
    EXPECT_EQ(p->color, (Color{1, 128 / 255.f, 0, 1}));
    Object* hand = o->Find("Arm/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(p->target.get(), hand);
    // Root at (1,2) turned 90°: Arm (local (1,0), 90° more) sits at (1,3) facing 180°, so
    // Hand (local (0,2)) lands two units below it.
    EXPECT_NEAR(hand->Position().x, 1, 1e-4);
    EXPECT_NEAR(hand->Position().y, 1, 1e-4);
    EXPECT_NEAR(hand->Rotation(), 180, 1e-4);
    // The probe puts its label into the entry at the moment of the call, so a label set too late
    // would give "probe:Awake".
    EXPECT_EQ(test::Log().front(), "root:Awake") << "fields are set before Awake";
}

TEST(Template, NestedTemplatesTakeOverridesAndLayerNames) {
    auto e = test::MakeEngine();
    Object* h = e->Instantiate("Things/Nested", {}, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Layer(), 7);
    Object* inner = h->Find("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetComponent<TestProbe>()->label, "overridden");
    // A reference inside the nested template must resolve within that inner tree, not from the
    // outer root.
    EXPECT_EQ(inner->GetComponent<TestProbe>()->target.get(), inner->Find("Arm/Hand"));
}

TEST(Template, EveryCopyIsItsOwnAndChangingOneLeavesTheNext) {
    auto e = test::MakeEngine();
    Object* before = e->CreateObject("Before");
    Object* a = e->Instantiate("Things/Nested", {1, 0, 0}, 0, nullptr);
    ASSERT_NE(a, nullptr);
    // The root gets the number right after "Before", although this is the first use of the
    // template and it had to be built.
    EXPECT_EQ(a->Id(), before->Id() + 1) << "building the template once takes no object numbers";
    Object* innerA = a->Find("Inner");
    ASSERT_NE(innerA, nullptr);
    auto* pa = innerA->GetComponent<TestProbe>();
    // The first copy is altered before the second is made, so anything shared between them would
    // show up in b.
    pa->label = "changed";
    innerA->Find("Arm")->SetActive(false);

    Object* b = e->Instantiate("Things/Nested", {-1, 0, 0}, 0, nullptr);
    ASSERT_NE(b, nullptr);
    Object* innerB = b->Find("Inner");
    ASSERT_NE(innerB, nullptr);
    auto* pb = innerB->GetComponent<TestProbe>();
    EXPECT_EQ(pb->label, "overridden");
    EXPECT_FLOAT_EQ(pb->speed, 2.5f);
    EXPECT_EQ(pb->target.get(), innerB->Find("Arm/Hand")) << "references point into their own copy";
    EXPECT_EQ(pa->target.get(), innerA->Find("Arm/Hand"));
    EXPECT_TRUE(innerB->Find("Arm")->ActiveSelf());
    EXPECT_EQ(b->Layer(), 7);
    // The second root stands at x = -1, so Inner lies 3 to its right; the same offset from the
    // first root at x = 1 would give 4.
    EXPECT_NEAR(innerB->Position().x, 2, 1e-5);
    EXPECT_EQ(e->FindAll<TestProbe>().size(), 2u) << "the kept original is not part of the game";
    // FindAll skips inactive objects, and switching off Arm took the Hand below it along.
    EXPECT_EQ(e->FindAll<CircleCollider2D>().size(), 1u) << "the first copy's hand is inactive";
}

// One faulty template: its path without ".json", and a piece of text its error message has to
// contain.
struct BadCase {
    const char* path;
    const char* mustMention;
};
// googletest finds this overload by argument type and prints the path in place of the raw bytes of
// the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.path; }
class BadTemplates : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTemplates, ErrorNamesFileAndField) {
    auto e = test::MakeEngine();
    // Counted before the attempt, so that a half-built tree left in the engine would raise the
    // number checked at the end.
    std::size_t before = e->Objects().size();
    try {
        e->Templates().InstantiateOrThrow(GetParam().path, {}, 0, nullptr);
        FAIL() << "expected an error";
    } catch (const DataError& err) {
        std::string msg = err.what();
        EXPECT_NE(msg.find(std::string(GetParam().path) + ".json"), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().mustMention), std::string::npos) << msg;
    }
    EXPECT_EQ(e->Objects().size(), before) << "a failed template leaves nothing behind";
    // The same file through the other entry point: the error ends there and the caller sees null.
    EXPECT_EQ(e->Instantiate(GetParam().path), nullptr);
}

// Where the fault sits in a field, the expected text spells out the way to it, such as
// children[0].components[0].type, so that an author of data can find the spot.
INSTANTIATE_TEST_SUITE_P(
    Files, BadTemplates,
    ::testing::Values(BadCase{"Things/BadField", "components[1] (TestProbe).speed: expected a number"},
                      BadCase{"Things/BadType",
                              "children[0].components[0].type: unknown component type \"NoSuchThing\""},
                      BadCase{"Things/BadRef", "target: no object at \"Missing/Child\""},
                      BadCase{"Things/Broken", "not valid JSON"}, BadCase{"Things/Loop", "nest too deep"},
                      BadCase{"Things/Missing", "no such template"}));

TEST(Template, DeeplyNestedChildrenAreRefusedNamingTheFile) {
    // 20000 levels of children once overflowed the stack while the tree was built.
    auto e = test::MakeEngine();
    const auto dir = std::filesystem::temp_directory_path() / ("spinshot-deep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Things");
    // Depth 1 gives {"name": "n", "children": [{}]}: one named level around an empty innermost
    // object.
    auto write = [&](const char* name, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
        text += "{}";
        for (int i = 0; i < depth; ++i) text += "]}";
        std::ofstream(dir / "Things" / (std::string(name) + ".json")) << text;
    };
    write("Deep", 20000);
    write("Shallow", 20);
    // A second library with its own root folder, building into the same engine, so the bad files
    // need not lie in the test data.
    TemplateLibrary lib(*e, dir.string());
    try {
        lib.InstantiateOrThrow("Things/Deep", {}, 0, nullptr);
        // ADD_FAILURE lets the test carry on, where FAIL would return and skip the removal of the
        // folder below.
        ADD_FAILURE() << "expected an error";
    } catch (const DataError& err) {
        const std::string msg = err.what();
        EXPECT_NE(msg.find((dir / "Things/Deep.json").string()), std::string::npos) << msg;
        EXPECT_NE(msg.find("nested deeper than"), std::string::npos) << msg;
    }
    Object* ok = lib.InstantiateOrThrow("Things/Shallow", {}, 0, nullptr);
    ASSERT_NE(ok, nullptr);
    // Depth 20 makes a root called n with 19 more below it. Find starts at the children, so the
    // path does not name the root.
    EXPECT_NE(ok->Find("n/n/n/n/n/n/n/n/n/n/n/n/n/n/n/n/n/n/n"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(Template, ResourcePathsStayInsideTheResourceFolder) {
    auto e = test::MakeEngine();
    // Four ways out of the folder: a parent step, an absolute path, a backslash and a drive
    // prefix.
    for (const char* p : {"../secret", "/etc/passwd", "Things\\Probe", "C:stuff"}) {
        EXPECT_THROW(e->Templates().Load(p), DataError) << p;
        EXPECT_EQ(e->Instantiate(p), nullptr);
    }
}

TEST(Scene, ChangeKeepsPersistentObjectsAndDestroysTheRest) {
    auto e = test::MakeEngine();
    e->LoadSceneNow("First");
    Object* keeper = e->FindObject("Keeper");
    ASSERT_NE(keeper, nullptr);
    auto* local = e->FindObject("Local")->GetComponent<TestProbe>();
    // The reference leads from one root object to a child of another, so it can be resolved only
    // when both have been built.
    EXPECT_EQ(local->target.get(), e->FindObject("Other")->Find("Child"));
    // The raw pointers into the first scene must not be used after the change; the Ref turns false
    // when its object is destroyed.
    Ref<Object> rLocal = e->FindObject("Local")->ref();
    // LoadScene only asks for the change, unlike LoadSceneNow above, which has finished when it
    // returns.
    e->LoadScene("Second");
    EXPECT_TRUE(rLocal) << "the change waits for the end of the frame";
    test::Frames(*e, 1);
    EXPECT_EQ(e->SceneName(), "Second");
    EXPECT_FALSE(rLocal);
    EXPECT_NE(e->FindObject("Fresh"), nullptr);
    // The second scene's Keeper found the instance taken and switched itself off.
    int activeKeepers = 0;
    // Objects lists inactive objects too, hence the extra ActiveSelf test for the Keeper that
    // switched itself off.
    for (Object* o : e->Objects())
        if (o->name == "Keeper" && o->ActiveSelf()) ++activeKeepers;
    EXPECT_EQ(activeKeepers, 1);
    EXPECT_EQ(test::TestSingleton::Instance->label, "keeper");
    // The name has to be checked before the old scene is torn down, which is why Fresh must still
    // be found afterwards.
    EXPECT_THROW(e->LoadSceneNow("NoSuchScene"), DataError);
    EXPECT_EQ(e->SceneName(), "Second") << "a bad scene destroys nothing";
    EXPECT_NE(e->FindObject("Fresh"), nullptr);
}

}  // namespace
