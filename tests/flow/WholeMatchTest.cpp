// Whole matches on the real scenes, played by the computer on every planet.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FlowTestSupport.h"
#include "battle/BattlePlanet.h"
#include "battle/IDamageable.h"
#include "flow/GameManagerLocal2.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "platform/core/Device.h"
#include "platform/core/Installed.h"
#include "platform/core/Physics.h"
#include "platform/core/Sound.h"

using flow::NetworkManager;

namespace {

void Autoplay(platform::Engine& e) {
    flow::GameOptions o;
    o.autoplay = true;
    flow::GameOptions::Set(e, o);
}

// The clips an engine plays, by name.
struct HeardSounds final : platform::SoundOutput {
    std::map<std::string, int> played;
    void Play(const std::string& clip, float, float) override { ++played[clip]; }
};

// What an engine asks of the screen, in order.
struct ScreenCalls final : platform::DeviceScreen {
    std::vector<bool> calls;
    void KeepOn(bool on) override { calls.push_back(on); }
};

// Loads the scene with the computer firing for every planet and runs it until the match has a
// result; returns the flow controller holding it, or null if none came within maxSeconds.
NetworkManager* PlayToTheEnd(platform::Engine& e, const std::string& scene, double maxSeconds) {
    if (!scene.empty()) e.LoadSceneNow(scene);  // empty: the scene is loaded already
    NetworkManager* nm = nullptr;
    bool ended = flowtest::RunUntil(
        e,
        [&] {
            nm = NetworkManager::Instance.get();
            return nm && nm->hasResult;
        },
        maxSeconds);
    return ended ? nm : nullptr;
}

TEST(WholeMatch, ComputerMatchesEndWithAWinnerAndReturnToLobby) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        auto e = flowtest::MakeGameEngine(seed);
        Autoplay(*e);
        NetworkManager* nm = PlayToTheEnd(*e, "Fight2AI", 2000);
        ASSERT_NE(nm, nullptr) << "seed " << seed;
        const flow::LocalMatchResult& r = nm->lastResult;
        EXPECT_EQ(r.scene, "Fight2AI");
        ASSERT_EQ(r.players.size(), 2u);
        ASSERT_TRUE(r.winner == 1 || r.winner == 2) << r.ToJson();
        EXPECT_GT(r.players[static_cast<std::size_t>(r.winner - 1)].lives, 0);
        EXPECT_EQ(r.players[static_cast<std::size_t>(2 - r.winner)].lives, 0);
        std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), r.ToJson().c_str());
        EXPECT_TRUE(flowtest::RunUntil(
            *e, [&] { return e->SceneName() == "Lobby"; }, 3));
    }
}

// Sits where shots cross and takes every hit. Points come only from hitting such objects
// (hits on planets give none, deaths only take points away), and the arena's own drifting
// objects are not in the match yet: these stand in for them.
class Rock : public platform::Component, public battle::IDamageable {
  public:
    int hits = 0;
    void DamageAsteroid() override { ++hits; }
    void DamageAsteroid(platform::Object*) override { ++hits; }
    void MakePunch(platform::Vec2) override {}
    void DamageAsteroid(int) override { ++hits; }
    ObjectType ReturnType() override { return ObjectType::Asteroid; }
    platform::Object* ReturnGameObject() override { return object(); }
    void TakeControl(battle::BattlePlanet*) override {}
    void JustDestroy() override {}
    bool IsVisible() override { return true; }
};

TEST(WholeMatch, FourPlayersEndByTheClockWithScores) {
    auto e = flowtest::MakeGameEngine(5);
    Autoplay(*e);
    e->LoadSceneNow("Fight4Local");
    std::vector<Rock*> rocks;
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 30.0f * platform::kDeg2Rad;
        const float radius = i % 2 ? 1.5f : 3.0f;
        platform::Object* o = e->CreateObject("Rock");
        o->SetPosition({radius * std::cos(a), radius * std::sin(a), 0});
        o->SetLayer(10);
        auto* c = o->AddComponent<platform::CircleCollider2D>();
        c->radius = 0.5f;
        c->isTrigger = true;
        rocks.push_back(o->AddComponent<Rock>());
    }
    NetworkManager* nm = PlayToTheEnd(*e, "", 200);
    ASSERT_NE(nm, nullptr);
    const flow::LocalMatchResult& r = nm->lastResult;
    EXPECT_EQ(r.scene, "Fight4Local");
    ASSERT_EQ(r.players.size(), 4u);
    EXPECT_NEAR(r.seconds, 90.0, 0.05) << "the scene's clock";
    int hits = 0;
    for (Rock* k : rocks) hits += k->hits;
    EXPECT_GT(hits, 0) << "no shot reached an object";
    int best = -1, scored = 0;
    for (auto& p : r.players) {
        best = std::max(best, p.score);
        EXPECT_EQ(p.score % 100, 0) << "100 a hit, 500 a death";
        scored += p.score > 0;
    }
    EXPECT_GT(best, 0) << r.ToJson();
    EXPECT_GE(scored, 2) << "more than one player scores: " << r.ToJson();
    EXPECT_EQ(r.players[static_cast<std::size_t>(r.winner - 1)].score, best);
    EXPECT_NE(r.ToJson().find("\"score\""), std::string::npos);
}

// A match is heard as well as seen: its shots, explosions and shield hits reach the sound output.
TEST(WholeMatch, TheMatchPlaysItsSounds) {
    auto e = flowtest::MakeGameEngine(3);
    auto heard = std::make_shared<HeardSounds>();
    platform::StandIn<platform::SoundOutput>(*e, heard);
    std::map<std::string, int>& played = heard->played;
    Autoplay(*e);
    ASSERT_NE(PlayToTheEnd(*e, "Fight2Local", 2000), nullptr);
    for (const char* clip : {"PlanetShot", "PlanetExplosion"}) EXPECT_GT(played[clip], 0) << clip;
    EXPECT_GT(played["HitShield"] + played["HitShieldIndestructible"], 0);
}

// The screen never dims while a match runs, and gets its own setting back when it ends.
TEST(WholeMatch, ScreenStaysOnDuringAMatchOnly) {
    auto e = flowtest::MakeGameEngine(2);
    auto screen = std::make_shared<ScreenCalls>();
    platform::StandIn<platform::DeviceScreen>(*e, screen);
    const std::vector<bool>& calls = screen->calls;
    Autoplay(*e);
    ASSERT_NE(PlayToTheEnd(*e, "Fight2AI", 2000), nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0]);
    EXPECT_FALSE(calls[1]);
}

}  // namespace
