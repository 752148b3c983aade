// One-per-engine handles (a game manager's Instance) with two engines in one process: each
// engine's copy is its own, whichever engine runs, assigns or goes away first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/core/PerEngine.h"

namespace {

struct Keeper : platform::Component {
    static inline platform::PerEngineRef<Keeper> Instance;
    // What Instance read as during this engine's last frame.
    Keeper* seen = nullptr;
    void Awake() override { platform::ClaimInstance(Instance, this); }
    void Update() override { seen = Instance.get(); }
};

struct RunOnUpdate : platform::Component {
    std::function<void()> fn;
    void Update() override {
        if (fn) std::exchange(fn, nullptr)();
    }
};

Keeper* AddKeeper(platform::Engine& e, const char* name) {
    return e.CreateObject(name)->AddComponent<Keeper>();
}

}  // namespace

TEST(PerEngineRef, EachEngineKeepsItsOwnInstanceAndALaterCopyInTheSameEngineStandsDown) {
    auto a = test::MakeEngine(1);
    auto b = test::MakeEngine(2);
    Keeper* ka = AddKeeper(*a, "A");
    Keeper* kb = AddKeeper(*b, "B");
    Keeper* extra = AddKeeper(*a, "A2");  // a second copy in a: the singleton rule still holds
    test::Frames(*a, 1);
    test::Frames(*b, 1);

    EXPECT_TRUE(kb->object()->ActiveSelf()) << "b's keeper was taken for a copy of a's";
    EXPECT_FALSE(extra->object()->ActiveSelf());
    EXPECT_EQ(ka->seen, ka) << "a's frame read another engine's instance";
    EXPECT_EQ(kb->seen, kb) << "b's frame read another engine's instance";
    EXPECT_EQ(Keeper::Instance.In(*a), ka);
    EXPECT_EQ(Keeper::Instance.In(*b), kb);
    EXPECT_EQ(Keeper::Instance.get(), kb) << "between frames the newest engine is current";

    // Whichever engine goes first, the other keeps its own.
    a.reset();
    EXPECT_EQ(Keeper::Instance.get(), kb);
    test::Frames(*b, 1);
    EXPECT_EQ(kb->seen, kb);
    b.reset();
    EXPECT_FALSE(Keeper::Instance) << "no engine, no instance";
    EXPECT_EQ(Keeper::Instance.get(), nullptr);
}

TEST(PerEngineRef, AssigningAComponentStoresItInItsOwnEngineEvenDuringAnotherEnginesFrame) {
    auto a = test::MakeEngine(1);
    auto b = test::MakeEngine(2);
    Keeper* kb = b->CreateObject("B")->AddComponent<Keeper>();
    Keeper::Instance.reset();  // b is current: clears b's
    ASSERT_EQ(Keeper::Instance.In(*b), nullptr);

    a->CreateObject("Runner")->AddComponent<RunOnUpdate>()->fn = [&] {
        Keeper::Instance = platform::MakeRef(kb);  // runs while a is current
        EXPECT_EQ(Keeper::Instance.get(), nullptr) << "a got b's component";
        Keeper::Instance.reset();  // a's own, still empty
    };
    test::Frames(*a, 1);
    EXPECT_EQ(Keeper::Instance.In(*a), nullptr);
    EXPECT_EQ(Keeper::Instance.In(*b), kb);
    EXPECT_TRUE(Keeper::Instance == kb);
    EXPECT_EQ(Keeper::Instance.ref().get(), kb);

    // Like a Ref, the handle reads as empty once its target is destroyed.
    b->Destroy(kb->object());
    test::Frames(*b, 1);
    EXPECT_EQ(Keeper::Instance.In(*b), nullptr);
    EXPECT_FALSE(Keeper::Instance);
}

TEST(PerEngine, EachEngineKeepsItsOwnValueAndANewEngineStartsFresh) {
    static platform::PerEngine<std::vector<int>> kept;
    auto a = test::MakeEngine(1);
    kept->push_back(1);  // a is current
    auto b = test::MakeEngine(2);
    EXPECT_TRUE(kept->empty()) << "b started with a's value";
    kept = {2, 3};
    EXPECT_EQ(kept.In(*a), std::vector<int>{1});
    EXPECT_EQ(kept.In(*b), (std::vector<int>{2, 3}));
    a->CreateObject("Runner")->AddComponent<RunOnUpdate>()->fn = [] { kept->push_back(4); };
    test::Frames(*a, 1);
    EXPECT_EQ(kept.In(*a), (std::vector<int>{1, 4})) << "a's frame wrote another engine's value";
    EXPECT_EQ(kept->size(), 2u);
    b.reset();
    a.reset();
    auto c = test::MakeEngine(3);
    EXPECT_TRUE(kept->empty()) << "a new engine saw a gone engine's value";
}
