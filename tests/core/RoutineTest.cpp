/*
 * Checks what runs later in game code: coroutine routines that wait, delayed calls and the fixed
 * steps, all driven by frames of 1/60 s. Scaled waits follow game time, which timeScale slows or
 * stops, while real waits follow the unscaled clock. A routine or delayed call belongs to a
 * component and ends with it. The tests set the scale, start something, run a counted number of
 * frames and look at what has happened by then.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "TestSupport.h"

using namespace platform;

namespace {

// Leaves one mark before its wait and one after, so the number of marks tells how far the routine
// got: 1 while waiting, 2 when done. wait and real are read as the routine reaches its wait, so
// they must be set before it is started.
struct Waiter : Component {
    std::vector<std::pair<std::string, double>> marks;  // what, game time
    double wait = 1;
    bool real = false;
    Routine Run() {
        marks.push_back({"begin", engine().Time()});
        if (real)
            co_await WaitRealSeconds{wait};
        else
            co_await WaitSeconds{wait};
        marks.push_back({"end", engine().Time()});
    }
};

struct ScaleCase {
    double scale;
    bool real;
    double runFrames;  // frames of 1/60 s to run
    bool expectEnded;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << (c.real ? "real" : "scaled") << " wait at scale " << c.scale << " over " << c.runFrames
        << " frames";
}

class RoutineScale : public ::testing::TestWithParam<ScaleCase> {};

// Scale and kind of wait are set before StartRoutine, because the routine reaches its wait inside
// that call.
TEST_P(RoutineScale, WaitsFollowTheTimeScale) {
    auto c = GetParam();
    auto e = test::MakeEngine();
    auto* w = e->CreateObject("W")->AddComponent<Waiter>();
    w->real = c.real;
    e->timeScale = c.scale;
    w->StartRoutine(w->Run());
    ASSERT_EQ(w->marks.size(), 1u) << "a routine runs at once up to its first wait";
    test::Frames(*e, static_cast<int>(c.runFrames));
    EXPECT_EQ(w->marks.size() == 2, c.expectEnded);
}

// The wait is 1 s, or 60 frames at full speed, and 59 and 61 keep one frame clear of that edge so
// that rounding cannot decide. At scale 0.3, 61 frames give only 0.305 s of game time, while 201
// give 1.005 s. At scale 0 a scaled wait never ends, but a real one still does after 61 frames.
INSTANTIATE_TEST_SUITE_P(Scales, RoutineScale,
                         ::testing::Values(ScaleCase{1.0, false, 59, false}, ScaleCase{1.0, false, 61, true},
                                           ScaleCase{0.3, false, 61, false}, ScaleCase{0.3, false, 201, true},
                                           ScaleCase{0.0, false, 600, false}, ScaleCase{0.0, true, 61, true},
                                           ScaleCase{0.3, true, 61, true}));

// Ends a routine in three ways: by its handle, by deactivating its object and by destroying it.
// The 120 frames are twice the wait, so a routine that was still alive would have left its second
// mark. A handle can still be asked after its owner is gone and then says it is not running.
TEST(Routine, StopAndOwnerDestructionEndTheRoutine) {
    auto e = test::MakeEngine();
    auto* w = e->CreateObject("W")->AddComponent<Waiter>();
    RoutineHandle h = w->StartRoutine(w->Run());
    EXPECT_TRUE(h.Running());
    h.Stop();
    EXPECT_FALSE(h.Running());
    test::Frames(*e, 120);
    EXPECT_EQ(w->marks.size(), 1u);

    RoutineHandle h2 = w->StartRoutine(w->Run());
    w->object()->SetActive(false);  // deactivation ends routines
    EXPECT_FALSE(h2.Running());

    auto* w2 = e->CreateObject("W2")->AddComponent<Waiter>();
    RoutineHandle h3 = w2->StartRoutine(w2->Run());
    e->Destroy(w2->object());
    test::Frames(*e, 120);
    EXPECT_FALSE(h3.Running());
}

TEST(Routine, NextFrameChildRoutinesAndInvoke) {
    struct Seq : Component {
        std::vector<long long> frames;
        int childDone = 0;
        Routine Child() {
            co_await WaitSeconds{0.1};
            ++childDone;
        }
        Routine Run() {
            frames.push_back(engine().FrameCount());
            co_await NextFrame{};
            frames.push_back(engine().FrameCount());
            // Awaiting another routine holds this one until the child has finished. The child
            // waits 0.1 s, or six frames, so the ten frames run below are enough for both to end.
            co_await Child();
            frames.push_back(engine().FrameCount());
        }
    };
    auto e = test::MakeEngine();
    auto* s = e->CreateObject("S")->AddComponent<Seq>();
    s->StartRoutine(s->Run());
    test::Frames(*e, 1);
    ASSERT_EQ(s->frames.size(), 2u);
    EXPECT_EQ(s->frames[1], s->frames[0] + 1);
    test::Frames(*e, 10);
    ASSERT_EQ(s->frames.size(), 3u);
    EXPECT_EQ(s->childDone, 1);

    int calls = 0;
    s->Invoke([&] { ++calls; }, 0.5);
    e->RunFor(0.4);
    EXPECT_EQ(calls, 0);
    e->RunFor(0.2);
    EXPECT_EQ(calls, 1);
    s->Invoke([&] { ++calls; }, 0.1);
    // The call is due 0.1 s later, but its component goes at the end of the next frame, well
    // before that.
    e->Destroy(s->object());
    e->RunFor(0.5);
    EXPECT_EQ(calls, 1) << "a delayed call dies with its component";
}

// The scaled calls fall due at 0.1, 0.15 and so on up to 0.55 s and are made latest first. "first"
// shares the due time of "s0" but was made after it, so the order expected below also shows that
// equal due times keep the order in which the calls were made.
TEST(Invoke, DueCallsRunInDueOrderAndCallsAddedMeanwhileWait) {
    auto e = test::MakeEngine();
    auto* c = e->CreateObject("C")->AddComponent<test::TestProbe>();
    std::vector<std::string> ran;
    // Many waiting calls, made out of order: only their due times decide.
    for (int i = 9; i >= 0; --i)
        c->Invoke([&ran, i] { ran.push_back("s" + std::to_string(i)); }, 0.1 + 0.05 * i);
    // The last argument picks real time, and the token ties the call to the component.
    e->InvokeLater(
        c->Token(), 0.12, [&ran] { ran.push_back("real"); }, true);
    c->Invoke(
        [&] {
            ran.push_back("first");
            c->Invoke([&ran] { ran.push_back("added"); }, 0);
        },
        0.1);
    e->timeScale = 0;
    e->RunFor(0.2);
    for (int i = 0; i < 12; ++i) test::Frames(*e, 1);  // 0.2 s of real time, none of game time
    EXPECT_EQ(ran, (std::vector<std::string>{"real"})) << "a paused clock holds scaled calls only";
    e->timeScale = 1;
    test::Frames(*e, 6);  // 0.1 s: "s0" and "first" are due in the same frame
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(ran[1], "s0");
    EXPECT_EQ(ran[2], "first");
    EXPECT_EQ(ran.size(), 3u) << "a call made by a due call waits for the next frame";
    // Seven frames of game time are 0.117 s, still short of the 0.15 s at which "s1" is due, so
    // "added" is the only new entry.
    test::Frames(*e, 1);
    EXPECT_EQ(ran.back(), "added");
    e->RunFor(1.0);
    // Skips the four entries already checked: "real", "s0", "first" and "added".
    std::vector<std::string> scaled(ran.begin() + 4, ran.end());
    EXPECT_EQ(scaled, (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
}

// One second of game time holds 50 steps of 0.02 s. At scale 0.3 a real second brings 0.3 s of
// game time, hence 15 steps, and a step then spans 0.02 / 0.3, about 0.067 s, of real time.
TEST(Time, FixedStepsFollowScaledTime) {
    auto e = test::MakeEngine();
    e->RunFor(1.0);
    EXPECT_EQ(e->StepCount(), 50);
    e->timeScale = 0.3;
    long long before = e->StepCount();
    for (int i = 0; i < 60; ++i) e->Tick(e->Config().frameStep);  // one real second
    EXPECT_EQ(e->StepCount() - before, 15);
    EXPECT_NEAR(e->FixedUnscaledDeltaTime(), 0.02 / 0.3, 1e-9);
    e->timeScale = 0;
    before = e->StepCount();
    test::Frames(*e, 60);
    EXPECT_EQ(e->StepCount(), before);
    // Three stretches of one second each, at scales 1, 0.3 and 0: real time counts them in full.
    EXPECT_NEAR(e->RealTime(), 3.0, 1e-6);
}

}  // namespace
