#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"

using namespace platform;
using test::Log;
using test::TestProbe;

namespace {

std::vector<std::string> Only(const std::string& label) {
    std::vector<std::string> out;
    for (auto& s : Log())
        if (s.rfind(label + ":", 0) == 0) out.push_back(s.substr(label.size() + 1));
    return out;
}

TEST(Lifecycle, OrderFromCreationToDestruction) {
    auto e = test::MakeEngine();
    Object* o = e->CreateObject("A");
    auto* p = o->AddComponent<TestProbe>();
    p->label = "a";  // set after Awake: Awake was logged as "probe"
    EXPECT_EQ(Only("probe"), (std::vector<std::string>{"Awake", "OnEnable"}));
    // Start waits for the next frame, then comes before the first step and update.
    test::Frames(*e, 2);  // the first frame (1/60 s) is shorter than one physics step
    auto a = Only("a");
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[0], "Start");
    EXPECT_EQ(a[1], "Update");
    EXPECT_EQ(a[2], "FixedUpdate");
    EXPECT_EQ(a.back(), "Update");

    Ref<Object> ro = o->ref();
    Ref<TestProbe> rp = MakeRef(p);
    Log().clear();
    e->Destroy(o);
    // Still there until the frame ends.
    EXPECT_TRUE(ro);
    EXPECT_TRUE(o->IsDestroying());
    EXPECT_TRUE(Only("a").empty());
    test::Frames(*e, 1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    auto end = Only("a");
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end[end.size() - 2], "OnDisable");
    EXPECT_EQ(end.back(), "OnDestroy");
    EXPECT_TRUE(e->FindAll<TestProbe>(true).empty());
}

TEST(Lifecycle, ComponentCreatedDuringAFrameStartsInTheNextOne) {
    struct Spawner : Component {
        Object* made = nullptr;
        void Update() override {
            if (!made) {
                made = engine().CreateObject("Child");
                made->AddComponent<TestProbe>()->label = "late";
            }
        }
    };
    auto e = test::MakeEngine();
    e->CreateObject("S")->AddComponent<Spawner>();
    test::Frames(*e, 1);  // the spawner starts and spawns during its first Update
    ASSERT_FALSE(Only("probe").empty());
    EXPECT_TRUE(std::find(Log().begin(), Log().end(), "late:Start") == Log().end());
    test::Frames(*e, 1);
    auto late = Only("late");
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.front(), "Start");
}

TEST(Lifecycle, UpdatesRunInCreationOrderAndSkipWhatIsGoneOrDone) {
    // A component that updates a few times and then has nothing more to do.
    struct Fading : Component {
        int left = 2;
        void Update() override {
            Log().push_back("fading:Update");
            if (--left == 0) StopCalling(kNoUpdate);
        }
    };
    // Destroys a later object during the pass: that object's update no longer runs.
    struct Killer : Component {
        Ref<Object> victim;
        void Update() override {
            Log().push_back("killer:Update");
            if (Object* v = victim.get()) engine().Destroy(v);
        }
    };
    auto e = test::MakeEngine();
    Object* a = e->CreateObject("A");
    Object* b = e->CreateObject("B");
    Object* c = e->CreateObject("C");
    b->AddComponent<TestProbe>()->label = "b";
    c->AddComponent<TestProbe>()->label = "c";
    a->AddComponent<Fading>();  // attached last, but its object is the oldest
    a->AddComponent<TestProbe>()->label = "a";
    auto updates = [] {
        std::vector<std::string> out;
        for (auto& s : Log())
            if (s.find(":FixedUpdate") == std::string::npos) out.push_back(s);
        Log().clear();
        return out;
    };
    test::Frames(*e, 1);
    updates();
    test::Frames(*e, 1);
    EXPECT_EQ(updates(), (std::vector<std::string>{"fading:Update", "a:Update", "b:Update", "c:Update"}));

    b->AddComponent<Killer>()->victim = c->ref();
    test::Frames(*e, 2);  // the killer starts in the next frame and updates at once
    EXPECT_EQ(updates(), (std::vector<std::string>{"a:Update", "b:Update", "killer:Update", "c:OnDisable",
                                                   "c:OnDestroy", "a:Update", "b:Update", "killer:Update"}))
        << "the fading component is done, and c goes before its update";
}

TEST(Lifecycle, DeactivationDisablesAndActivationWakesInactiveChildren) {
    auto e = test::MakeEngine();
    Object* parent = e->CreateObject("P");
    Object* child = e->CreateObject("C", parent);
    child->SetActive(false);
    child->AddComponent<TestProbe>()->label = "c";
    EXPECT_TRUE(Log().empty()) << "an inactive object does not wake its components";
    child->SetActive(true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    Log().clear();
    parent->SetActive(false);
    EXPECT_EQ(Only("c"), (std::vector<std::string>{"OnDisable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    test::Frames(*e, 2);
    EXPECT_EQ(Only("c").size(), 1u) << "no updates while the parent is inactive";
}

TEST(Lifecycle, DestroyingAParentDestroysItsChildrenAndDelayedDestroyWaitsScaledTime) {
    auto e = test::MakeEngine();
    Object* parent = e->CreateObject("P");
    Object* child = e->CreateObject("C", parent);
    Ref<Object> rc = child->ref();
    e->Destroy(parent);
    test::Frames(*e, 1);
    EXPECT_FALSE(rc);

    Object* later = e->CreateObject("Later");
    Ref<Object> rl = later->ref();
    e->Destroy(later, 0.5);
    e->RunFor(0.45);
    EXPECT_TRUE(rl);
    e->timeScale = 0;
    test::Frames(*e, 60);
    EXPECT_TRUE(rl) << "a paused clock holds the delayed destroy";
    e->timeScale = 1;
    e->RunFor(0.1);
    EXPECT_FALSE(rl);
}

TEST(Lifecycle, SecondSingletonCopyDeactivatesItself) {
    auto e = test::MakeEngine();
    Object* a = e->CreateObject("A");
    auto* first = a->AddComponent<test::TestSingleton>();
    Object* b = e->CreateObject("B");
    b->AddComponent<test::TestSingleton>();
    EXPECT_EQ(test::TestSingleton::Instance.get(), first);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
}

TEST(Lifecycle, TransformHierarchyAxesAndTurning) {
    auto e = test::MakeEngine();
    Object* p = e->CreateObject("P");
    p->SetPosition({2, 1, 0});
    p->SetLocalRotation(90);
    p->SetLocalScale({2, 2, 1});
    Object* c = e->CreateObject("C", p);
    c->SetLocalPosition({1, 0, 0});
    Vec3 w = c->Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.y, 3, 1e-5);
    EXPECT_NEAR(c->Up().x, -1, 1e-5);  // up of a 90° turn points left
    c->Rotate(90);
    EXPECT_NEAR(c->Rotation(), 180, 1e-5);
    EXPECT_NEAR(c->Right().x, -1, 1e-5);
    c->SetParent(nullptr);  // keeps its world placement
    EXPECT_NEAR(c->Position().y, 3, 1e-5);
    EXPECT_NEAR(c->Rotation(), 180, 1e-5);
    EXPECT_NEAR(Quat::AboutZ(-90).AngleZ(), -90, 1e-4);
    EXPECT_NEAR((Quat::AboutZ(30) * Quat::AboutZ(45)).AngleZ(), 75, 1e-4);
}

// Finding every component of a base class merges the per-class lists: the answer stays in
// object creation order, then in each object's component order, whichever classes come and go.
struct Shape : Component {
    int tag = 0;
};
struct Round : Shape {};
struct Square : Shape {};
struct Blob : Shape {};
struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

TEST(Lifecycle, FindAllKeepsCreationOrderAcrossClasses) {
    auto e = test::MakeEngine();
    auto tags = [&] {
        std::vector<int> out;
        for (Shape* s : e->FindAll<Shape>()) out.push_back(s->tag);
        return out;
    };
    Object* gone = e->CreateObject("gone");
    gone->AddComponent<Blob>()->tag = 99;
    e->Destroy(gone);
    test::Frames(*e, 1);  // Blob's class was seen once and is empty again
    std::vector<Object*> objs;
    for (int i = 0; i < 6; ++i) objs.push_back(e->CreateObject("o" + std::to_string(i)));
    objs[3]->AddComponent<Square>()->tag = 3;
    objs[0]->AddComponent<Round>()->tag = 0;
    objs[5]->AddComponent<Round>()->tag = 5;
    objs[1]->AddComponent<Square>()->tag = 1;
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 3, 5}));
    objs[1]->AddComponent<Round>()->tag = 11;  // after its Square on the same object
    objs[2]->AddComponent<Blob>()->tag = 2;    // the class that was empty when first asked
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 11, 2, 3, 5}));
    objs[3]->SetActive(false);
    EXPECT_EQ(tags(), (std::vector<int>{0, 1, 11, 2, 5}));
    EXPECT_EQ(e->FindAll<Shape>(true).size(), 6u);
    EXPECT_EQ(e->FindAll<Square>().size(), 1u);

    // An object whose components want no Update is passed over, until one that does arrives.
    Object* late = e->CreateObject("late");
    late->AddComponent<Blob>();
    test::Frames(*e, 3);
    auto* counter = late->AddComponent<Counter>();
    test::Frames(*e, 3);
    EXPECT_EQ(counter->updates, 3);  // added between frames: it starts in the next one
}

}  // namespace
