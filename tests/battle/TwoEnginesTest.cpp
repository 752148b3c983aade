// Two engines in one process, as the two peers of an online match will be: each battle reaches
// only its own engine's services, and running two side by side changes neither.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BattleTestSupport.h"
#include "platform/core/Installed.h"
#include "platform/core/Sound.h"

using namespace battletest;
using battle::BattlePlanet;

namespace {

struct Heard final : platform::SoundOutput {
    std::vector<std::string> clips;
    void Play(const std::string& clip, float, float) override { clips.push_back(clip); }
};

// Runs fn once, inside the engine's own frame, when its clock reaches `at`.
struct At : platform::Component {
    double at = 0;
    std::function<void()> fn;
    void Update() override {
        if (fn && engine().Time() >= at) std::exchange(fn, nullptr)();
    }
};

// Fires the planet's gun every 0.55 s of game time, from its own frames.
struct AutoFire : platform::Component {
    BattlePlanet* planet = nullptr;
    double next = 0.6;
    void Update() override {
        if (engine().Time() < next) return;
        planet->Fire(0);
        next += 0.55;
    }
};

// A shooter and a target on one engine, with its own services; records what it sees each frame.
struct Duel {
    std::unique_ptr<platform::Engine> e;
    BattlePlanet* shooter = nullptr;
    BattlePlanet* target = nullptr;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    int stops = 0;
    std::vector<float> trace;

    explicit Duel(std::uint64_t seed) : e(MakeEngine(seed)) {
        platform::StandIn<platform::SoundOutput>(*e, heard);
        Fake(*e).stopLocalGame = [this] { ++stops; };
        Fake(*e).localPlanets = [this] { return std::vector<BattlePlanet*>{shooter, target}; };
        shooter = MakePlanet(*e, {0, -4}, 0, 6, "Planets/Bare");
        target = MakePlanet(*e, {0, 4}, 180, 7, "Planets/Bare");
        e->CreateObject("AutoFire")->AddComponent<AutoFire>()->planet = shooter;
    }
    void Frame() {
        e->Tick(e->Config().frameStep);
        trace.push_back(shooter->gunJoint->LocalRotation());
        trace.push_back(static_cast<float>(target->health.healthPoints));
        trace.push_back(static_cast<float>(target->health.curHealth));
        trace.push_back(static_cast<float>(shooter->Shots()));
    }
};

constexpr int kFrames = 600;  // ten seconds

TEST(TwoEngines, EachBattleReachesOnlyItsOwnServicesAndRunsAsIfAlone) {
    Duel alone(7);
    for (int i = 0; i < kFrames; ++i) alone.Frame();
    ASSERT_FALSE(alone.heard->clips.empty()) << "the shooter's shots are heard";

    Duel a(7), b(11);
    // B's target loses its last life one second in: B's match ends, A's plays on.
    auto* kill = b.e->CreateObject("Kill")->AddComponent<At>();
    kill->at = 1.0;
    kill->fn = [&b] {
        b.target->health.curHealth = 1;
        b.target->HitPlanet(100);
    };
    for (int i = 0; i < kFrames; ++i) {
        a.Frame();
        b.Frame();
    }
    EXPECT_EQ(b.stops, 1);
    EXPECT_EQ(b.target->health.curHealth, 0);
    EXPECT_EQ(a.stops, alone.stops);
    EXPECT_GT(a.target->health.curHealth, 0);
    EXPECT_EQ(a.trace, alone.trace) << "the other engine changed nothing of this battle";
    EXPECT_EQ(a.heard->clips, alone.heard->clips) << "every clip went to its own engine's output";
    int explosions = 0;
    for (const auto& c : b.heard->clips) explosions += c == "PlanetExplosion";
    EXPECT_GE(explosions, 1);
}

}  // namespace
