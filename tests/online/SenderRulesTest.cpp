// Who may send each remote call of the game, as the match's rules have it: the registered
// rules are this table, and every call is dropped on receipt from a peer its rule refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeindex>

#include "../flow/FlowTestSupport.h"
#include "ScriptedTransport.h"
#include "platform/core/Registry.h"
#include "platform/net/Network.h"
#include "platform/net/Rpc.h"

namespace {

using platform::net::Sender;
using proto::Value;

// One-letter names keep the table below to one row per call. OM accepts either of two peers, and A
// refuses nobody, so A rows take part in the comparison of rules but not in the refusals.
constexpr Sender M = Sender::Master, O = Sender::Owner, OM = Sender::OwnerOrMaster, A = Sender::Anyone;

// The owner is the peer that owns the object the call goes on. Where a call could come from
// more peers than listed, the narrower rule is the one the game relies on (see each
// folder's README).
const std::map<std::string, Sender> kWritten = {
    {"NetworkManager.ChangeScene", M},
    {"NetworkManager.SlowTime", M},
    {"NetworkManager.NormalTime", A},
    {"NetworkManager.StopGame", M},
    {"NetworkManager.SetWinnerNameOnline", M},
    {"NetworkManager.SendCrystalsToPlayer", M},
    {"NetworkManager.MovePlayersToStartScreen", M},
    {"NetworkManager.RejoinAccepted", A},
    {"GameManager.ImInGame", A},
    {"BattlePlanet.SetLayer", O},
    {"BattlePlanet.Initialize", O},
    {"BattlePlanet.SetPlayerName", O},
    {"BattlePlanet.SetSkin", O},
    {"BattlePlanet.UpdateLifePanel", O},
    {"BattlePlanet.SetLifePanelPlanetImages", O},
    {"BattlePlanet.SetShieldParent", O},
    {"BattlePlanet.SkillEnableAbsorber", O},
    {"BattlePlanet.ShowEnergy", O},
    {"BattlePlanet.ShieldOffOnShared", O},
    {"BattlePlanet.HitPlanet", M},
    {"BattlePlanet.DisablePlanetOnFinish", M},
    {"BattlePlanet.ShowCrown", M},
    {"BattlePlanet.BonusPierceShot", M},
    {"BattlePlanet.BonusDoubleShot", M},
    {"BattlePlanet.BonusShield", M},
    {"BattlePlanet.BonusShieldOff", M},
    {"BattlePlanet.BonusLife", M},
    {"BattlePlanet.BonusInfiniteAmmo", M},
    {"BattlePlanet.BonusSniperMode", M},
    {"BattlePlanet.BonusShieldRespawn", M},
    {"BattlePlanet.BonusYellowCrystal", M},
    {"BattlePlanet.BonusBrakeEfficiency", M},
    {"Shield.SetLayer", O},
    {"Shield.RestoreAfterKill", O},
    {"Shield.RestoreShield", O},
    {"Shield.PowerLowShield", O},
    {"Shield.DamageShield", M},
    {"Projectile.SetOwner", O},
    {"Projectile.SetLayer", O},
    {"Projectile.SetPiercing", O},
    {"Projectile.SetObsoletePlasma", O},
    {"Projectile.SetDensePlasma", O},
    {"Projectile.SetToxicFind", O},
    {"Projectile.SetMinePunch", O},
    {"Projectile.SetUfoControl", O},
    {"Projectile.SetQuickLooting", O},
    {"Projectile.ReduceVelocity", A},
    {"Projectile.DestroySelf", M},
    {"Projectile.ProjectilesCollision", M},
    {"Projectile.ExplosionVFX", M},
    {"Projectile.DestroySelfWithVFX", M},
    {"Bonus.SetOnlineOwner", M},
    {"Bonus.DestroyAsteroid", M},
    {"Bonus.DestroySelf", M},
    {"Bonus.AssignLayer", M},
    {"BaseAsteroid.DestroyFX", OM},
    {"BaseAsteroid.SendUfoLight", M},
    {"Tesla.DestroyFX", O},
    {"Sputnik.DestroyFX", O},
    {"Shuttle.DestroyFX", O},
    {"Astronaut.DestroyFX", O},
    {"RickMorty.DestroyFX", O},
    {"Shuttle.FirstShot", M},
    {"Astronaut.HitSelf", M},
    {"AsteroidManager.ResetAsteroidsProc", M},
    {"BotDefender.SetLayer", O},
    {"BotDefender.SetDroneLayer", O},
    {"BotDefender.RShowBeam", M},
    {"BotDefender.DamageShield", M},
};

// Gives a placeholder argument of the kind asked for, so that a test call can carry the argument
// kinds its method registered. The contents don't matter, since the call should be dropped before
// the method runs.
Value Sample(Value::Kind k) {
    switch (k) {
        case Value::Kind::Int:
            return Value::Int(1);
        case Value::Kind::Float:
            return Value::Float(1);
        case Value::Kind::Text:
            return Value::Text("x");
        case Value::Kind::Player:
            return Value::Player(1);
    }
    // Reached only for a kind outside the cases above. With no default case, a compiler that
    // checks enum switches can point out a newly added kind.
    return Value::Int(0);
}

}  // namespace

// Works in two halves: first the registered rules are compared with the table as a whole, then
// each call with a narrower rule than Anyone is delivered as if player 2 had sent it, and must be
// dropped.
TEST(SenderRules, EveryCallIsRegisteredWithItsRuleAndDroppedFromAPeerItRefuses) {
    auto e = flowtest::MakeGameEngine();
    auto& components = platform::ComponentRegistry::Get();
    // The call registry knows a component by its C++ type and the table by its registered name, so
    // one of each component is made to link the two.
    std::map<std::type_index, std::string> names;
    for (const std::string& n : components.Names()) {
        auto c = components.Find(n)->create();
        // Through a reference to the polymorphic base, typeid gives the type of the component
        // actually made, not platform::Component.
        const platform::Component& made = *c;
        names.emplace(std::type_index(typeid(made)), n);
    }
    std::map<std::string, Sender> registered;
    const auto calls = platform::net::RpcRegistry::Get().All();
    for (const auto& l : calls) {
        auto it = names.find(l.type);
        // For example "Shield" and "SetLayer" give "Shield.SetLayer". A type with no registered
        // name still gets an entry, which no row of the table matches, so the comparison fails
        // instead of passing over it.
        registered[(it == names.end() ? std::string("(unnamed)") : it->second) + "." + l.method] = l.sender;
    }
    // This must stop the test on failure: the loop below looks up each type's name and creates the
    // component from it, which needs every type to be named.
    ASSERT_EQ(registered, kWritten) << "a remote call was added, removed or its sender rule changed";

    // This peer (1) is the room's master client and owns the scene objects; player 2 is
    // neither, so every rule but Anyone refuses what it sends.
    platform::net::Network& net = e->Service<platform::net::Network>();
    // The test keeps its own share of the log after the transport has moved into the network, and
    // delivers player 2's calls through it.
    auto log = std::make_shared<nettest::ScriptedTransport::Log>();
    log->players = {1, 2};
    net.SetTransport(std::make_unique<nettest::ScriptedTransport>(log));
    ASSERT_TRUE(net.Connect("127.0.0.1", 1));
    ASSERT_TRUE(flowtest::RunUntil(
        *e, [&] { return net.IsConnected(); }, 1));
    ASSERT_TRUE(net.CreateRoom("RULES"));
    ASSERT_TRUE(flowtest::RunUntil(
        *e, [&] { return net.InRoom(); }, 1));
    ASSERT_TRUE(net.IsMasterClient());

    int sceneId = 1000, refused = 0;
    for (const auto& l : calls) {
        // No sender is refused under this rule, so there is no drop to expect.
        if (l.sender == Sender::Anyone) continue;
        const std::string name = names[l.type];
        SCOPED_TRACE(name + "." + l.method);
        // A bare component that never wakes, on a scene object of its own: only the rule
        // stands between the call and the method.
        platform::Object* o = e->CreateObject(name + "." + l.method);
        auto view = std::make_unique<platform::net::NetworkView>();
        // Ids run from 1001 upwards, one per call, and the call delivered below is addressed to
        // the same id.
        view->sceneId = ++sceneId;
        o->AttachComponent(std::move(view));
        o->SetActive(false);
        o->AttachComponent(components.Find(name)->create(), false);
        std::vector<Value> args;
        // Kinds of Int then Text, for instance, give the arguments 1 and "x", in the registered
        // order.
        for (Value::Kind k : l.kinds) args.push_back(Sample(k));

        // The counter runs on across the loop, so only its growth says anything about this call.
        const auto before = net.DroppedCalls();
        // Capture starts just before delivery and ends after one frame, so the text holds only
        // what this call caused. It has to end before the next pass, as googletest allows one
        // stderr capture at a time.
        testing::internal::CaptureStderr();
        log->Deliver(proto::Call{2, proto::ObjectId(sceneId), proto::Target::Others, l.method, args});
        e->Tick(e->Config().frameStep);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(net.DroppedCalls(), before + 1) << said;
        // The count alone would not show why a call was dropped. The message must also name the
        // method, this object and player 2, as in "dropped 'SetLayer' on 'Shield.SetLayer' from
        // player 2".
        EXPECT_NE(said.find("dropped '" + l.method + "' on '" + name + "." + l.method + "' from player 2"),
                  std::string::npos)
            << said;
        ++refused;
    }
    // Guards against the loop passing by skipping calls: the refusals must equal the table's rows
    // other than A. It also fails if two registrations share one name and method, which the map
    // above would merge into one entry.
    EXPECT_EQ(refused,
              std::count_if(kWritten.begin(), kWritten.end(), [](auto& w) { return w.second != A; }));
}
