// The arena in an online match: two engines, each with its own network client, in one room of
// a real room service on a loopback port. The master client's scheduler creates the hazards
// for both peers, decides what a hit does, and only it (or an object's owner) may remove
// anything; a call from the other peer that the rules do not allow is dropped on receipt.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "NetFixtures.h"
#include "arena/ArenaLinks.h"
#include "arena/AsteroidManager.h"
#include "arena/BaseAsteroid.h"
#include "arena/Bonus.h"
#include "arena/PickupLinks.h"
#include "arena/RegisterArena.h"
#include "arena/RegisterPickups.h"
#include "arena/Visitors.h"
#include "battle/BattlePlanet.h"
#include "battle/BattleServices.h"
#include "battle/LifePanel.h"
#include "battle/OnlineRoster.h"
#include "battle/RegisterBattle.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Registry.h"
#include "platform/net/NetTransform.h"
#include "platform/net/Network.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/RegisterView.h"

namespace {

using namespace std::chrono_literals;
using arena::BaseAsteroid;
using platform::net::Network;
using platform::net::NetworkView;

/// The flow controller of an online match: never local, master as the room says.
struct OnlineFlow final : battle::MatchFlow {
    explicit OnlineFlow(Network& n) : net(n) {}
    bool IsLocal() const override { return false; }
    bool IsMasterClient() const override { return net.InRoom() && net.IsMasterClient(); }
    Network& net;
};

/// Counts the breaking shows (bursts) this peer played.
struct Shows final : battle::Catalogue {
    int bursts = 0;
    void MakeBurst(platform::Vec3, float, platform::Color, float) override { ++bursts; }
};

struct OnlinePeer {
    std::unique_ptr<platform::Engine> e;
    Network* net = nullptr;
    std::shared_ptr<Shows> shows = std::make_shared<Shows>();

    OnlinePeer() {
        auto& r = platform::ComponentRegistry::Get();
        arena::RegisterArenaComponents(r);  // and the battle's and the engine's below it
        platform::net::RegisterNetComponents();
        platform::EngineConfig cfg;
        cfg.resourceDir = SPINSHOT_TEST_DATA "/arena";
        e = std::make_unique<platform::Engine>(cfg);
        net = &e->Service<Network>();
        e->Service<arena::ArenaLinks>().catalogue = [] {
            arena::ArenaCatalogue c;
            c.source = "OnlineTestCatalogue";
            c.asteroidPrefabs = {"Online/Big"};
            c.smallAsteroids = {"Online/Small"};
            c.pauseBetweenAsteroids = 1;
            return c;
        };
        e->Service<arena::PickupLinks>().catalogue = [] {
            arena::VisitorCatalogue c;
            c.badWords = {"Hey!", "Ouch!", "Watch it!", "Not cool!", "My helmet!"};
            return c;
        };
        platform::StandIn<battle::MatchFlow>(*e, std::make_shared<OnlineFlow>(*net));
        platform::StandIn<battle::Catalogue>(*e, shows);
        e->LoadSceneNow("NetLobby");
    }
    void Step() { e->Tick(e->Config().frameStep); }
    /// The live hazards of this peer by network id, with their template names.
    std::map<std::uint64_t, std::string> Hazards() const {
        std::map<std::uint64_t, std::string> out;
        for (BaseAsteroid* b : e->FindAll<BaseAsteroid>())
            if (!b->object()->IsDestroying())
                if (auto* v = b->object()->GetComponent<NetworkView>()) out[v->Id()] = b->object()->name;
        return out;
    }
    BaseAsteroid* Hazard(std::uint64_t id) const {
        NetworkView* v = net->Find(id);
        return v && !v->object()->IsDestroying() ? v->object()->GetComponent<BaseAsteroid>() : nullptr;
    }
    arena::AsteroidManager* Scheduler() const {
        platform::Object* o = e->FindObject("Hazards");
        return o ? o->GetComponent<arena::AsteroidManager>() : nullptr;
    }
};

/// Steps both peers, a little real time apart so that the room service relays, until pred
/// holds (at most timeout of wall time).
bool Until(OnlinePeer& a, OnlinePeer& b, const std::function<bool()>& pred,
           std::chrono::milliseconds timeout = 5000ms) {
    return nettest::WaitFor(pred, timeout, [&] {
        a.Step();
        b.Step();
    });
}

/// n frames of both peers, with a little real time for the room service between them.
void Settle(OnlinePeer& a, OnlinePeer& b, int n) {
    for (int i = 0; i < n; ++i) {
        a.Step();
        b.Step();
        std::this_thread::sleep_for(2ms);
    }
}

struct OnlineArena : ::testing::Test {
    nettest::ServerThread server;
    OnlinePeer a, b;  // a hosts the room: the master client

    void SetUp() override {
        a.net->Connect("127.0.0.1", server.Port());
        b.net->Connect("127.0.0.1", server.Port());
        ASSERT_TRUE(Until(a, b, [&] { return a.net->IsConnected() && b.net->IsConnected(); }));
        a.net->CreateRoom("ARENA", {2, 0});
        ASSERT_TRUE(Until(a, b, [&] { return a.net->InRoom(); }));
        b.net->JoinRoom("ARENA");
        ASSERT_TRUE(Until(a, b, [&] { return b.net->InRoom() && a.net->PlayerCount() == 2; }));
        ASSERT_TRUE(a.net->IsMasterClient());
        ASSERT_FALSE(b.net->IsMasterClient());
        a.net->LoadScene("OnlineArena");
        b.net->LoadScene("OnlineArena");
        ASSERT_TRUE(Until(a, b, [&] { return a.Scheduler() && b.Scheduler(); }));
    }
};

TEST_F(OnlineArena, BothPeersSeeTheSameHazardsComeMoveSplitAndGo) {
    // The master client's scheduler releases; the other peer gets the same objects.
    ASSERT_TRUE(Until(a, b, [&] { return a.Hazards().size() >= 3 && b.Hazards() == a.Hazards(); }))
        << a.Hazards().size() << " on the master, " << b.Hazards().size() << " on the other";
    const int master = a.net->LocalPlayer().actorNumber;
    for (auto& [id, name] : b.Hazards()) {
        EXPECT_EQ(name, "OnlineBig");
        EXPECT_EQ(b.net->Find(id)->Owner(), master) << "the other peer released a hazard itself";
    }

    // The copies follow the master's: the same place, a stream delay behind.
    const std::uint64_t rock = a.Hazards().begin()->first;
    Settle(a, b, 30);
    platform::Vec3 pa = a.Hazard(rock)->object()->Position(), pb = b.Hazard(rock)->object()->Position();
    EXPECT_GT(pa.x, -3.9f) << "the rock never moved";
    EXPECT_NEAR(pb.x, pa.x, 0.5f);
    EXPECT_NEAR(pb.y, pa.y, 0.5f);

    // A hit (decided on the master client) breaks it into four on both peers, with the show
    // on both; the big rock's id is gone everywhere.
    const int showsOnB = b.shows->bursts;
    a.Hazard(rock)->DamageAsteroid();
    auto fragments = [](const std::map<std::uint64_t, std::string>& m) {
        std::set<std::uint64_t> out;
        for (auto& [id, name] : m)
            if (name == "OnlineSmall") out.insert(id);
        return out;
    };
    ASSERT_TRUE(Until(a, b, [&] {
        return !a.Hazard(rock) && !b.Hazard(rock) && fragments(a.Hazards()).size() == 4 &&
               fragments(b.Hazards()) == fragments(a.Hazards());
    }));
    EXPECT_GT(b.shows->bursts, showsOnB) << "the other peer did not see the rock break";

    // The fragments drift off the arena (once they can be touched again, a second after
    // the split); the master's boundary removes them for both.
    for (int i = 0; i < 70; ++i) {
        a.Step();
        b.Step();
    }
    for (std::uint64_t id : fragments(a.Hazards())) {
        BaseAsteroid* f = a.Hazard(id);
        f->object()->SetPosition({12, 0, 0});
    }
    ASSERT_TRUE(
        Until(a, b, [&] { return fragments(a.Hazards()).empty() && fragments(b.Hazards()).empty(); }));
}

TEST_F(OnlineArena, TheOtherPeerCannotRemoveHazardsNorHurryTheScheduler) {
    ASSERT_TRUE(Until(a, b, [&] { return !a.Hazards().empty() && b.Hazards() == a.Hazards(); }));
    const std::uint64_t rock = a.Hazards().begin()->first;

    // A modified client claims the rock broke and asks for the asteroid-attack pace.
    testing::internal::CaptureStderr();
    NetworkView* onB = b.net->Find(rock);
    b.net->Rpc(*onB, "DestroyFX", platform::net::RpcTarget::All);
    b.net->Rpc(*b.Scheduler()->object()->GetComponent<NetworkView>(), "ResetAsteroidsProc",
               platform::net::RpcTarget::All, 0.05f);
    Settle(a, b, 60);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'DestroyFX'"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped 'ResetAsteroidsProc'"), std::string::npos) << log;
    EXPECT_NE(a.Hazard(rock), nullptr) << "the master removed a rock on the other peer's word";
    EXPECT_NE(b.Hazard(rock), nullptr) << "the other peer removed a copy it does not own";
    EXPECT_FLOAT_EQ(a.Scheduler()->PauseBetweenAsteroids(), 1.0f);

    // The same call from the master client is obeyed on both.
    a.net->Rpc(*a.net->Find(rock), "DestroyFX", platform::net::RpcTarget::All);
    ASSERT_TRUE(Until(a, b, [&] { return !a.Hazard(rock) && !b.Hazard(rock); }));
}

TEST_F(OnlineArena, HazardsVisitorsAndPickupsMadeByTheOtherPeerAreRefused) {
    // Only the master client fills the arena: what a modified client makes there shows nowhere
    // but on its own screen, and the master client's own objects still reach it.
    testing::internal::CaptureStderr();
    std::vector<std::uint64_t> forged;
    for (const char* path : {"Online/Big", "Online/Astronaut", "Online/Pickup", "Online/Shuttle"})
        if (platform::Object* o = b.net->Instantiate(path, {0, 1, 0}, 0))
            forged.push_back(o->GetComponent<NetworkView>()->Id());
    ASSERT_EQ(forged.size(), 4u);
    Settle(a, b, 30);
    std::string log = testing::internal::GetCapturedStderr();
    for (std::uint64_t id : forged) EXPECT_EQ(a.net->Find(id), nullptr) << "object " << id;
    for (const char* kind : {"hazard 'OnlineBig'", "visitor 'OnlineAstronaut'", "pickup 'OnlinePickup'",
                             "visitor 'OnlineShuttle'"})
        EXPECT_NE(log.find(std::string("dropped the ") + kind), std::string::npos) << kind << "\n" << log;
    platform::Object* real = a.net->Instantiate("Online/Astronaut", {0, -1, 0}, 0);
    ASSERT_NE(real, nullptr);
    const std::uint64_t id = real->GetComponent<NetworkView>()->Id();
    // The pickup of a broken shield is its planet owner's to leave, on any peer.
    platform::Object* left = b.net->Instantiate("Online/ShieldPickup", {2, -1, 0}, 0);
    ASSERT_NE(left, nullptr);
    const std::uint64_t leftId = left->GetComponent<NetworkView>()->Id();
    EXPECT_TRUE(Until(a, b, [&] { return b.net->Find(id) && a.net->Find(leftId); }));
    Settle(a, b, 10);
    EXPECT_NE(b.net->Find(id), nullptr);
    EXPECT_NE(a.net->Find(leftId), nullptr);
}

TEST_F(OnlineArena, ThePickupSpawnerWakesOnTheMasterAndACollectionShowsOnBoth) {
    // Two minutes into the match the online clock wakes the pickup spawner, on the master only.
    a.Scheduler()->_fightTimer = 119.9;
    auto pickups = [](OnlinePeer& p) {
        std::vector<arena::Bonus*> out;
        for (arena::Bonus* x : p.e->FindAll<arena::Bonus>())
            if (!x->object()->IsDestroying()) out.push_back(x);
        return out;
    };
    ASSERT_TRUE(Until(a, b, [&] { return !pickups(a).empty() && pickups(b).size() == pickups(a).size(); }));
    arena::Bonus* onA = pickups(a).front();
    const std::uint64_t id = onA->object()->GetComponent<NetworkView>()->Id();
    EXPECT_EQ(b.net->Find(id)->Owner(), a.net->LocalPlayer().actorNumber);

    // A forged collection from the other peer is refused; the master's shows on both.
    testing::internal::CaptureStderr();
    b.net->Rpc(*b.net->Find(id), "DestroySelf", platform::net::RpcTarget::All);
    Settle(a, b, 30);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'DestroySelf'"), std::string::npos) << log;
    ASSERT_NE(a.net->Find(id), nullptr);
    const int showsOnB = b.shows->bursts;
    onA->DamageAsteroid(-1);
    ASSERT_TRUE(Until(a, b, [&] { return !a.net->Find(id) && !b.net->Find(id); }));
    EXPECT_GT(b.shows->bursts, showsOnB);
}

TEST_F(OnlineArena, AnAstronautHitOnTheMasterSaysTheSameOnBothPeers) {
    // Created by the master client for both (as a Tesla's passenger would be).
    platform::Object* o = a.net->Instantiate("Online/Astronaut", {0, 2, 0}, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(Until(a, b, [&] { return b.net->Find(o->GetComponent<NetworkView>()->Id()) != nullptr; }));
    const std::uint64_t id = o->GetComponent<NetworkView>()->Id();
    auto* onA = o->GetComponent<arena::Astronaut>();
    auto* onB = b.net->Find(id)->object()->GetComponent<arena::Astronaut>();
    for (int hit = 0; hit < 3; ++hit) {
        onA->DamageAsteroid(o);
        ASSERT_TRUE(Until(
            a, b, [&] { return onB->bubble->ActiveSelf() && onB->message->text == onA->message->text; }))
            << "hit " << hit << ": \"" << onA->message->text << "\" on the master, \"" << onB->message->text
            << "\" on the other peer";
        onB->bubble->SetActive(false);
    }
    EXPECT_FALSE(onA->message->text.empty());
}

/// Each peer makes its own planet for both and announces it, as the online match does.
battle::BattlePlanet* MakeOwnPlanet(OnlinePeer& p, platform::Vec3 at) {
    platform::Object* o = p.net->Instantiate("Planets/TestPlanet", at, 0);
    if (!o) return nullptr;
    p.net->Rpc(*o->GetComponent<NetworkView>(), "Initialize", platform::net::RpcTarget::All,
               p.net->LocalPlayer());
    return o->GetComponent<battle::BattlePlanet>();
}

struct Lights {
    bool red, green;
    bool operator==(const Lights&) const = default;
};
Lights LightsOf(const BaseAsteroid* ufo) {
    return {ufo->ufoRedSign->ActiveSelf(), ufo->ufoGreenSign->ActiveSelf()};
}

TEST_F(OnlineArena, TheUfoLightIsRedForTheAttackedPlayerAndGreenForTheOther) {
    for (OnlinePeer* p : {&a, &b}) p->e->Service<battle::OnlineRoster>().Reset(2);
    ASSERT_NE(MakeOwnPlanet(a, {0, -3, 0}), nullptr);
    ASSERT_NE(MakeOwnPlanet(b, {0, 3, 0}), nullptr);
    auto planets = [](OnlinePeer& p) { return p.e->Service<battle::OnlineRoster>().Planets().size(); };
    ASSERT_TRUE(Until(a, b, [&] { return planets(a) == 2 && planets(b) == 2; }));
    const int master = a.net->LocalPlayer().actorNumber, other = b.net->LocalPlayer().actorNumber;

    // The master client's saucer, as its UFO spawner makes one; both peers have it.
    platform::Object* o = a.net->Instantiate("Online/Ufo", {0, 0, 0}, 0);
    ASSERT_NE(o, nullptr);
    const std::uint64_t id = o->GetComponent<NetworkView>()->Id();
    ASSERT_TRUE(Until(a, b, [&] { return b.Hazard(id) != nullptr; }));
    BaseAsteroid* onA = a.Hazard(id);
    BaseAsteroid* onB = b.Hazard(id);

    // It goes for one planet, then for the other: each player sees red when it comes for them.
    struct Step {
        int target;
        Lights master, other;
    };
    for (const Step& s :
         {Step{other, {false, true}, {true, false}}, Step{master, {true, false}, {false, true}}}) {
        SCOPED_TRACE("attacks player " + std::to_string(s.target));
        onA->TakeControl(a.e->Service<battle::OnlineRoster>().Get(s.target));
        EXPECT_EQ(LightsOf(onA), s.master);
        ASSERT_TRUE(Until(a, b, [&] { return LightsOf(onB) == s.other; }))
            << "the other peer shows red " << LightsOf(onB).red << ", green " << LightsOf(onB).green;
    }

    // A spawner's saucer goes for a planet the moment it is made: the light follows it there.
    platform::Object* fresh = a.net->Instantiate("Online/Ufo", {1, 0, 0}, 0);
    ASSERT_NE(fresh, nullptr);
    fresh->GetComponent<BaseAsteroid>()->TakeControl(a.e->Service<battle::OnlineRoster>().Get(other));
    const std::uint64_t freshId = fresh->GetComponent<NetworkView>()->Id();
    ASSERT_TRUE(Until(a, b, [&] {
        return b.Hazard(freshId) && LightsOf(b.Hazard(freshId)) == Lights{true, false};
    })) << "the other peer's copy of a fresh saucer shows no red";

    // Only the master client takes a saucer over; and it names a planet of the match.
    testing::internal::CaptureStderr();
    b.net->Rpc(*b.net->Find(id), "SendUfoLight", platform::net::RpcTarget::All, master);
    a.net->Rpc(*a.net->Find(id), "SendUfoLight", platform::net::RpcTarget::All, 99);
    Settle(a, b, 30);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'SendUfoLight' on 'OnlineUfo' from player " + std::to_string(other)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("no planet of this match has that id"), std::string::npos) << log;
    EXPECT_EQ(LightsOf(onA), (Lights{true, false}));
    EXPECT_EQ(LightsOf(onB), (Lights{false, true}));
}

TEST_F(OnlineArena, TheShuttlesFirstShotShowsOnBothPeers) {
    auto make = [&](platform::Vec3 at) -> std::pair<arena::Shuttle*, arena::Shuttle*> {
        platform::Object* o = a.net->Instantiate("Online/Shuttle", at, 0);
        if (!o) return {nullptr, nullptr};
        const std::uint64_t id = o->GetComponent<NetworkView>()->Id();
        if (!Until(a, b, [&] { return b.net->Find(id) != nullptr; })) return {nullptr, nullptr};
        return {o->GetComponent<arena::Shuttle>(), b.net->Find(id)->object()->GetComponent<arena::Shuttle>()};
    };
    const auto [madeA, madeB] = make({0, 2, 0});
    arena::Shuttle *onA = madeA, *onB = madeB;  // plain variables: lambdas below capture them
    ASSERT_TRUE(onA && onB);
    const std::uint64_t id = onA->object()->GetComponent<NetworkView>()->Id();

    // The master's hit: the burst, the engine fire out and, half a second later, the smoke,
    // on both; the shuttle breaks up four seconds after the hit, for both.
    const int burstsOnB = b.shows->bursts;
    onA->DamageAsteroid();
    ASSERT_TRUE(Until(a, b, [&] { return onB->damaged; })) << "the other peer never saw the hit";
    EXPECT_GT(b.shows->bursts, burstsOnB);
    EXPECT_FALSE(onB->fire->ActiveSelf());
    EXPECT_FALSE(onA->fire->ActiveSelf());
    EXPECT_TRUE(Until(a, b, [&] { return onA->smoke->ActiveSelf() && onB->smoke->ActiveSelf(); }));
    EXPECT_NE(b.net->Find(id), nullptr) << "it broke up at once";
    EXPECT_TRUE(Until(
        a, b, [&] { return !a.net->Find(id) && !b.net->Find(id); }, 8000ms));

    // A crippling hit the other peer makes up shows on the master's shuttle nowhere.
    auto [second, secondOnB] = make({0, -2, 0});
    ASSERT_TRUE(second && secondOnB);
    testing::internal::CaptureStderr();
    b.net->Rpc(*secondOnB->object()->GetComponent<NetworkView>(), "FirstShot", platform::net::RpcTarget::All);
    Settle(a, b, 20);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'FirstShot'"), std::string::npos) << log;
    EXPECT_FALSE(second->damaged);
    EXPECT_TRUE(second->fire->ActiveSelf());
}

}  // namespace

TEST_F(OnlineArena, APlanetKilledByTheMastersHitShowsItsLostLifeOnItsOwnersPeer) {
    for (OnlinePeer* p : {&a, &b}) p->e->Service<battle::OnlineRoster>().Reset(2);
    ASSERT_NE(MakeOwnPlanet(a, {0, -3, 0}), nullptr);
    battle::BattlePlanet* mine = MakeOwnPlanet(b, {0, 3, 0});
    ASSERT_NE(mine, nullptr);
    auto planets = [](OnlinePeer& p) { return p.e->Service<battle::OnlineRoster>().Planets().size(); };
    ASSERT_TRUE(Until(a, b, [&] { return planets(a) == 2 && planets(b) == 2; }));
    NetworkView* view = mine->object()->GetComponent<NetworkView>();
    NetworkView* onMaster = a.net->Find(view->Id());
    ASSERT_NE(onMaster, nullptr);
    const int lives = mine->health.curHealth;
    ASSERT_GT(lives, 1);
    auto shown = [&] {
        int n = 0;
        for (auto& icon : mine->LifePanel->lifes)
            if (icon && icon->ActiveSelf()) ++n;
        return n;
    };
    ASSERT_EQ(shown(), lives);

    // The master client decides the hits; the planet's own peer runs the death inside that call.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20 && mine->health.curHealth == lives; ++i) {
        a.net->Rpc(*onMaster, "HitPlanet", platform::net::RpcTarget::All, 100);
        Until(
            a, b, [&] { return mine->health.curHealth != lives; }, 300ms);
    }
    Settle(a, b, 5);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(mine->health.curHealth, lives - 1) << log;
    EXPECT_EQ(shown(), lives - 1) << "the owner's panel still shows the life it lost";
    EXPECT_EQ(log.find("dropped 'UpdateLifePanel'"), std::string::npos) << log;
}
