#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Signal.h"

using namespace platform;

TEST(Signal, ConnectionsEndWithTheirOwnerAndRoundsStayWhole) {
    Signal<int> s;
    std::vector<std::string> got;
    auto a = std::make_shared<LifeToken>(), b = std::make_shared<LifeToken>(),
         c = std::make_shared<LifeToken>();
    s.Connect(
        b, [&](int v) { got.push_back("b" + std::to_string(v)); }, 5);
    s.Connect(a, [&](int v) { got.push_back("a" + std::to_string(v)); });
    // During a round: c connects (first called next round) and a's connection ends.
    s.Connect(
        b,
        [&](int) {
            s.Connect(c, [&](int v) { got.push_back("c" + std::to_string(v)); });
            s.Disconnect(a);
        },
        -1);
    s.Emit(1);
    EXPECT_EQ(got, (std::vector<std::string>{"b1"}));  // a ended before its turn
    got.clear();
    s.Disconnect(b);
    s.Emit(2);
    EXPECT_EQ(got, (std::vector<std::string>{"c2"}));
    got.clear();
    c.reset();  // the owner is gone: nothing to call, nothing left
    s.Emit(3);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(s.Count(), 0u);
}

TEST(Signal, TheEnginePumpsBeforeTheFrameAndForgetsADestroyedOwner) {
    auto e = test::MakeEngine();
    Object* o = e->CreateObject("A");
    auto* p = o->AddComponent<test::TestProbe>();
    p->label = "p";
    test::Frames(*e, 3);
    test::Log().clear();
    e->beforeFrame.Connect(p->Token(), [] { test::Log().push_back("pump"); });
    test::Frames(*e, 3);
    // Every frame opens with the pump, before the physics steps and the updates.
    std::size_t pumps = 0;
    for (std::size_t i = 0; i < test::Log().size(); ++i)
        if (test::Log()[i] == "pump") {
            ++pumps;
            ASSERT_LT(i + 1, test::Log().size());
            EXPECT_NE(test::Log()[i + 1], "pump");
            if (i > 0) {
                EXPECT_EQ(test::Log()[i - 1], "p:Update");
            }
        }
    EXPECT_EQ(pumps, 3u);
    EXPECT_EQ(test::Log().front(), "pump");
    e->Destroy(o);
    test::Frames(*e, 2);
    test::Log().clear();
    test::Frames(*e, 2);
    EXPECT_TRUE(test::Log().empty());
    EXPECT_EQ(e->beforeFrame.Count(), 0u);
}
