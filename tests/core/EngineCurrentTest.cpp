// Which engine is current when several live in one process (the two peers of an online test)
// and they go away in any order: never one that has been destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"

namespace {

// Reads through Engine::Current(), so that a pointer left on a freed engine shows under ASan.
std::uint64_t CurrentSeed() { return platform::Engine::Current().Config().seed; }

struct RunOnUpdate : platform::Component {
    std::function<void()> fn;
    void Update() override {
        if (fn) std::exchange(fn, nullptr)();
    }
};

}  // namespace

TEST(EngineCurrent, IsAlwaysALiveEngineWhateverOrderEnginesAreDestroyedIn) {
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << "destroyed in order " << order[0] << order[1] << order[2]);
        std::vector<std::unique_ptr<platform::Engine>> engines;
        for (int i = 0; i < 3; ++i) engines.push_back(test::MakeEngine(100 + i));
        EXPECT_EQ(CurrentSeed(), 102u) << "the newest engine is current";
        for (std::size_t k = 0; k < order.size(); ++k) {
            engines[order[k]].reset();
            for (auto& e : engines)  // each frame makes its engine current, then restores
                if (e) test::Frames(*e, 1);
            std::vector<std::uint64_t> alive;
            for (auto& e : engines)
                if (e) alive.push_back(e->Config().seed);
            ASSERT_EQ(platform::Engine::HasCurrent(), !alive.empty());
            if (!alive.empty()) {
                EXPECT_NE(std::find(alive.begin(), alive.end(), CurrentSeed()), alive.end());
                EXPECT_EQ(CurrentSeed(), alive.back()) << "the newest live engine takes over";
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(EngineCurrent, AnEngineDestroyedDuringAnotherOnesFrameIsNotRestoredAfterIt) {
    auto a = test::MakeEngine(1);
    auto b = test::MakeEngine(2);
    auto c = test::MakeEngine(3);  // current when a's frame begins, gone when it ends
    a->CreateObject("Killer")->AddComponent<RunOnUpdate>()->fn = [&] {
        EXPECT_EQ(CurrentSeed(), 1u);
        c.reset();
        EXPECT_EQ(CurrentSeed(), 1u) << "the engine running its frame stays current";
    };
    test::Frames(*a, 1);
    EXPECT_EQ(CurrentSeed(), 2u);
    b.reset();
    EXPECT_EQ(CurrentSeed(), 1u);
    a.reset();
    EXPECT_FALSE(platform::Engine::HasCurrent());
}
