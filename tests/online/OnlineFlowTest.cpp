// The online match flow of the whole game in one engine, against a room service on a thread of
// the test and a second player that speaks the wire protocol by hand (a modified client): it
// joins or hosts the room, announces itself in "Fight" and creates its planet like a real peer,
// and then sends what a real peer never would. The game must drop and log every such call and
// play on; and the application going to the background ends the match for its player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "../flow/FlowTestSupport.h"
#include "NetFixtures.h"
#include "arena/Absorber.h"
#include "arena/BaseAsteroid.h"
#include "arena/BotDefender.h"
#include "arena/Visitors.h"
#include "battle/BattlePlanet.h"
#include "battle/OnlineRoster.h"
#include "battle/Projectile.h"
#include "battle/Shield.h"
#include "flow/GameManager.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineServices.h"
#include "flow/ServerManager.h"
#include "menu/LobbyUI.h"
#include "platform/app/AppLifecycle.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Storage.h"
#include "platform/net/Network.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/ParticleEmitter.h"
#include "progress/SaveManager.h"

namespace {

using flow::GameManager;
using flow::NetworkManager;
using nettest::RawClient;
using nettest::ServerThread;
using proto::Value;
using namespace std::chrono_literals;

constexpr proto::ObjectId kNetworkManagerId = 1;
constexpr proto::ObjectId kGameManagerId = 2;

class OnlineFlow : public ::testing::Test {
  protected:
    ServerThread server;
    std::unique_ptr<platform::Engine> game;
    RawClient mod;
    int modActor = 0;
    proto::ObjectId modPlanet = 0;

    void TearDown() override { game.reset(); }

    platform::net::Network& Net() { return game->Service<platform::net::Network>(); }
    NetworkManager& Nm() { return *NetworkManager::Instance.get(); }

    /// verbose: the engine's messages are in the log.
    void StartGame(flow::GameOptions o, bool verbose = false) {
        game = flowtest::MakeGameEngine(7);
        game->SetVerbose(verbose);
        o.server = "127.0.0.1:" + std::to_string(server.Port());
        o.lives = 2;
        flow::GameOptions::Set(*game, o);
        game->LoadSceneNow("Lobby");
    }
    void Step() {
        game->Tick(game->Config().frameStep);
        mod.Pump();
    }
    bool Until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10000ms) {
        return nettest::WaitFor(pred, timeout, [&] { Step(); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    void Call(proto::ObjectId object, const std::string& method, std::vector<Value> args = {},
              proto::Target target = proto::Target::Others) {
        mod.Send(proto::Call{0, object, target, method, std::move(args)});
    }
    /// This peer's planet in the game, once made.
    battle::BattlePlanet* GamePlanet() {
        GameManager* gm = GameManager::instance.get();
        return gm ? gm->OwnPlanet() : nullptr;
    }
    proto::ObjectId IdOf(battle::BattlePlanet* p) {
        auto* v = p ? p->object()->GetComponent<platform::net::NetworkView>() : nullptr;
        return v ? v->Id() : 0;
    }

    /// Both players in "Fight" with a planet each, as a real second peer would bring it about.
    void PlayInFight() {
        ASSERT_TRUE(Until([&] { return game->SceneName() == "Fight" && GameManager::instance; }))
            << "the game never went to \"Fight\"";
        Call(kGameManagerId, "ImInGame", {}, proto::Target::OthersBuffered);
        ASSERT_TRUE(Until([&] { return GamePlanet() != nullptr; })) << "the game never made its planet";
        GameManager* gm = GameManager::instance.get();
        const bool gameIsMaster = Net().IsMasterClient();
        platform::Object* place = gameIsMaster ? gm->player2Pos.get() : gm->player1Pos.get();
        platform::Vec3 at = place ? place->Position() : platform::Vec3{};
        modPlanet = proto::MakeObjectId(proto::Actor(modActor), 1);
        mod.Send(
            proto::Create{0, modPlanet, "Planets/Planet1", at.x, at.y, at.z, place ? place->Rotation() : 0});
        Call(modPlanet, "SetLayer", {Value::Int(gameIsMaster ? 7 : 6)});
        Call(modPlanet, "Initialize", {Value::Player(proto::Actor(modActor))});
        ASSERT_TRUE(Until([&] { return game->Service<battle::OnlineRoster>().Planets().size() == 2; }))
            << "the other player's planet never arrived";
        ASSERT_TRUE(Nm().isPlaying);
    }

    /// The game hosts by code; the modified client joins as player 2. beforeMatch runs once
    /// the game is up, before it hosts.
    void HostAndLetJoin(const std::function<void()>& beforeMatch = {}) {
        flow::GameOptions o;
        o.host = true;
        StartGame(o);
        if (beforeMatch) beforeMatch();
        ASSERT_TRUE(Until([&] { return Net().InRoom() && !Net().RoomName().empty(); }))
            << "the game hosted no room";
        ASSERT_TRUE(mod.Connect(server.Port()));
        auto joined = mod.Join(Net().RoomName());
        ASSERT_TRUE(joined.has_value());
        modActor = joined->self;
        PlayInFight();
    }

    /// The modified client hosts (and is the master client); the game joins by code and
    /// stays in the menu.
    void JoinModsRoomInTheMenu() {
        ASSERT_TRUE(mod.Connect(server.Port()));
        auto made = mod.Create("MODDY", 2, 0);
        ASSERT_TRUE(made.has_value());
        modActor = made->self;
        flow::GameOptions o;
        o.join = "moddy";
        StartGame(o);
        ASSERT_TRUE(Until([&] { return Net().InRoom(); })) << "the game did not join";
        ASSERT_TRUE(mod.Expect<proto::PlayerEntered>(3000ms).has_value());
    }

    /// As JoinModsRoomInTheMenu, then the master sends both to "Fight".
    void JoinModsRoom() {
        JoinModsRoomInTheMenu();
        if (HasFatalFailure()) return;
        Call(kNetworkManagerId, "ChangeScene", {Value::Text("Fight")});
        PlayInFight();
    }
};

struct BadCall {
    const char* what;
    // The object the call goes to: the controller, the game's planet, the modified client's
    // planet, or an id nobody has.
    enum class On { Controller, GamePlanet, ModPlanet, Nobody } on;
    const char* method;
    std::vector<Value> args;
    const char* logged;  // part of the message that says it was dropped
};

/// What a real match shows that nothing above may change.
struct Standing {
    std::string scene;
    bool playing;
    int crystals;
    int gameHealth, gameHealthPoints, modHealthPoints;
    int gameLayer, modLayer;
    double timeScale;
    std::string winner;
    std::size_t planets;
    bool operator==(const Standing&) const = default;
};

class OnlineBadInput : public OnlineFlow {
  protected:
    Standing Now() {
        battle::BattlePlanet* g = GamePlanet();
        battle::BattlePlanet* m = nullptr;
        for (auto* p : game->Service<battle::OnlineRoster>().Planets())
            if (p != g) m = p;
        return {game->SceneName(),
                Nm().isPlaying,
                progress::SaveManager::Instance->crystalsCount,
                g ? g->health.curHealth : -1,
                g ? g->health.healthPoints : -1,
                m ? m->health.healthPoints : -1,
                g ? g->object()->Layer() : -1,
                m ? m->object()->Layer() : -1,
                game->timeScale,
                Nm().winner,
                game->Service<battle::OnlineRoster>().Planets().size()};
    }
    proto::ObjectId Target(BadCall::On on) {
        switch (on) {
            case BadCall::On::Controller:
                return kNetworkManagerId;
            case BadCall::On::GamePlanet:
                return IdOf(GamePlanet());
            case BadCall::On::ModPlanet:
                return modPlanet;
            case BadCall::On::Nobody:
                // The room service itself drops calls on player objects it does not know;
                // a scene object id it lets through.
                return 77;
        }
        return 0;
    }
    void RunTable(const std::vector<BadCall>& table) {
        for (const BadCall& c : table) {
            SCOPED_TRACE(c.what);
            Standing before = Now();
            testing::internal::CaptureStderr();
            Call(Target(c.on), c.method, c.args);
            // Long enough for the call to cross the loopback and anything it set off to show.
            Until([] { return false; }, 150ms);
            std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(Now(), before) << "the call changed the match";
            EXPECT_NE(log.find(c.logged), std::string::npos) << "not logged as dropped; the log was:\n"
                                                             << log;
        }
    }
};

using On = BadCall::On;

TEST_F(OnlineBadInput, CallsANonMasterPeerMayNotMakeAreDroppedAndLogged) {
    HostAndLetJoin();
    if (HasFatalFailure()) return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RunTable({
        {"unknown method", On::Controller, "GiveMeEverything", {}, "receives 'GiveMeEverything'"},
        {"wrong argument type", On::Controller, "SendCrystalsToPlayer", {Value::Text("2")}, "takes (int)"},
        {"too many arguments",
         On::GamePlanet,
         "HitPlanet",
         {Value::Int(100), Value::Int(100)},
         "takes (int)"},
        {"too few arguments", On::Controller, "ChangeScene", {}, "takes (text)"},
        {"crystals from a non-master",
         On::Controller,
         "SendCrystalsToPlayer",
         {Value::Int(2)},
         "only the master"},
        {"end of match from a non-master", On::Controller, "StopGame", {}, "only the master"},
        {"winner from a non-master",
         On::Controller,
         "SetWinnerNameOnline",
         {Value::Text("me")},
         "only the master"},
        {"scene change from a non-master",
         On::Controller,
         "ChangeScene",
         {Value::Text("Lobby")},
         "only the master"},
        {"slow motion from a non-master", On::Controller, "SlowTime", {}, "only the master"},
        {"back to the start from a non-master",
         On::Controller,
         "MovePlayersToStartScreen",
         {},
         "only the master"},
        {"damage from a non-master", On::GamePlanet, "HitPlanet", {Value::Int(100)}, "only the master"},
        {"the other planet's layer", On::GamePlanet, "SetLayer", {Value::Int(0)}, "only the object's owner"},
        {"own planet on the master's layer", On::ModPlanet, "SetLayer", {Value::Int(6)}, "plays on layer 7"},
        {"the other planet frozen", On::GamePlanet, "DisablePlanetOnFinish", {}, "only the master"},
        {"own planet under another id", On::ModPlanet, "Initialize", {Value::Player(1)}, "belongs to player"},
        {"an object nobody has", On::Nobody, "HitPlanet", {Value::Int(100)}, "does not have"},
        {"a rematch while playing", On::Controller, "RejoinAccepted", {}, "while a match runs"},
        {"a second announcement", On::Controller, "ImInGame", {}, "receives 'ImInGame'"},
        {"a float that is not a number", On::Controller, "SlowTime", {Value::Float(nan)}, "takes ()"},
    });
    // The owner's state stream of its planet: absurd lives and charges are dropped, sane ones read.
    auto stream = [&](int pierce, int dbl, int lives) {
        proto::StreamWriter w;
        w.Int(pierce);
        w.Int(dbl);
        w.Int(lives);
        mod.Send(proto::State{0, {{modPlanet, w.Bytes()}}});
        Until([] { return false; }, 150ms);
    };
    battle::BattlePlanet* theirs = nullptr;
    for (auto* p : game->Service<battle::OnlineRoster>().Planets())
        if (p != GamePlanet()) theirs = p;
    ASSERT_NE(theirs, nullptr);
    const int lives = theirs->health.curHealth;
    testing::internal::CaptureStderr();
    stream(0, 0, 9999);
    stream(-5, 0, 1);
    stream(0, 1 << 30, 1);
    std::string dropped = testing::internal::GetCapturedStderr();
    EXPECT_EQ(theirs->health.curHealth, lives);
    EXPECT_EQ(theirs->bonuses.pierceShotCount, 0);
    EXPECT_EQ(theirs->bonuses.doubleShotCount, 0);
    EXPECT_NE(dropped.find("dropped the state"), std::string::npos) << dropped;
    stream(2, 3, 1);
    EXPECT_EQ(theirs->health.curHealth, 1);
    EXPECT_EQ(theirs->bonuses.pierceShotCount, 2);
    EXPECT_EQ(theirs->bonuses.doubleShotCount, 3);

    // A shot is its creator's: the other peer can neither pass its own off as this player's
    // nor give this player's shots skills.
    const proto::ObjectId modShot = proto::MakeObjectId(proto::Actor(modActor), 7);
    mod.Send(proto::Create{0, modShot, "Shots/BlueShot", 0, 0, 0, 0});
    ASSERT_TRUE(Until([&] { return Net().Find(modShot) != nullptr; }));
    auto* theirShot = Net().Find(modShot)->object()->GetComponent<battle::Projectile>();
    platform::Object* own = Net().Instantiate("Shots/BlueShot", {0, 1, 0}, 0);
    auto* ownShot = own ? own->GetComponent<battle::Projectile>() : nullptr;
    ASSERT_NE(ownShot, nullptr);
    ASSERT_TRUE(Until([&] {
        for (auto& m : mod.inbox)
            if (auto* c = std::get_if<proto::Create>(&m);
                c && c->object == own->GetComponent<platform::net::NetworkView>()->Id())
                return true;
        return false;
    }));
    testing::internal::CaptureStderr();
    Call(modShot, "SetOwner", {Value::Int(Net().LocalPlayer().actorNumber)});
    for (const char* skill : {"SetUfoControl", "SetMinePunch", "SetQuickLooting"})
        Call(own->GetComponent<platform::net::NetworkView>()->Id(), skill);
    Until([] { return false; }, 150ms);
    std::string shotLog = testing::internal::GetCapturedStderr();
    EXPECT_NE(shotLog.find("the shot belongs to player " + std::to_string(modActor)), std::string::npos)
        << shotLog;
    EXPECT_NE(shotLog.find("dropped 'SetUfoControl'"), std::string::npos) << shotLog;
    EXPECT_EQ(theirShot->ownerId, 0);
    EXPECT_FALSE(ownShot->skillList.ufoControl || ownShot->skillList.minePunch ||
                 ownShot->skillList.quickLooting);
    Call(modShot, "SetOwner", {Value::Int(modActor)});
    EXPECT_TRUE(Until([&] { return theirShot->ownerId == modActor; }, 1000ms))
        << "its own shot's owner was refused";

    // An object placed nowhere a body can be is not made, and what follows for it is dropped.
    const proto::ObjectId lost = proto::MakeObjectId(proto::Actor(modActor), 8);
    testing::internal::CaptureStderr();
    mod.Send(proto::Create{0, lost, "Shots/BlueShot", nan, 0, 0, 0});
    Call(lost, "SetLayer", {Value::Int(7)});
    Until([] { return false; }, 150ms);
    std::string placeLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Net().Find(lost), nullptr);
    EXPECT_NE(placeLog.find("its place is not a number"), std::string::npos) << placeLog;
    EXPECT_TRUE(Nm().isPlaying);

    // A second "ImInGame" of the same peer on the match manager counts once.
    testing::internal::CaptureStderr();
    Call(kGameManagerId, "ImInGame", {}, proto::Target::OthersBuffered);
    Until([] { return false; }, 150ms);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameManager::instance->playersInGame, 2);
    EXPECT_NE(log.find("already announced"), std::string::npos) << log;
    EXPECT_TRUE(Nm().isPlaying);
    EXPECT_EQ(game->SceneName(), "Fight");
}

TEST_F(OnlineBadInput, AbsurdValuesFromTheMasterClientAreDroppedAndLogged) {
    JoinModsRoom();
    if (HasFatalFailure()) return;
    RunTable({
        {"negative damage", On::GamePlanet, "HitPlanet", {Value::Int(-1000)}, "damage -1000"},
        {"damage beyond any shot", On::GamePlanet, "HitPlanet", {Value::Int(1 << 30)}, "damage 1073741824"},
        {"crystals for a player not in the match",
         On::Controller,
         "SendCrystalsToPlayer",
         {Value::Int(99)},
         "player 99"},
        {"crystals for a negative player",
         On::Controller,
         "SendCrystalsToPlayer",
         {Value::Int(-1)},
         "player -1"},
        {"a scene that is not online play",
         On::Controller,
         "ChangeScene",
         {Value::Text("LevelEditor")},
         "not a scene of online play"},
        {"the other's planet named by the master",
         On::ModPlanet,
         "Initialize",
         {Value::Player(7)},
         "belongs to player"},
    });
    EXPECT_TRUE(Nm().isPlaying);
    // The master's real end of the match still counts, once.
    const int before = progress::SaveManager::Instance->crystalsCount;
    Call(kNetworkManagerId, "StopGame");
    Call(kNetworkManagerId, "SetWinnerNameOnline", {Value::Text("Mod")});
    Call(kNetworkManagerId, "SendCrystalsToPlayer", {Value::Int(modActor)});
    Call(kNetworkManagerId, "SendCrystalsToPlayer", {Value::Int(modActor)});
    ASSERT_TRUE(Until([&] { return !Nm().isPlaying && Nm().gameEnded; }));
    Until([] { return false; }, 200ms);
    EXPECT_EQ(progress::SaveManager::Instance->crystalsCount, before + 1);
    EXPECT_EQ(Nm().winner, "Mod");
}

TEST_F(OnlineFlow, ShieldBonusesAndTheYellowCrystalActThroughThePlanetsOwnerAlone) {
    // The modified client is the master client: it decides the bonuses; the game owns its
    // planet and so its shields, and must carry the effect to them for both peers.
    JoinModsRoom();
    if (HasFatalFailure()) return;
    battle::BattlePlanet* mine = GamePlanet();
    std::vector<battle::Shield*> shields;
    for (auto& r : mine->shields)
        if (battle::Shield* sh = r.get()) shields.push_back(sh);
    ASSERT_FALSE(shields.empty()) << "the planet under test has no shields";
    std::set<proto::ObjectId> shieldIds;
    for (battle::Shield* sh : shields)
        shieldIds.insert(sh->object()->GetComponent<platform::net::NetworkView>()->Id());
    // The calls the game sends on its shields, by method, with their float argument if any.
    auto sentOnShields = [&](const std::string& method) {
        std::set<proto::ObjectId> on;
        for (auto& m : mod.inbox)
            if (auto* c = std::get_if<proto::Call>(&m);
                c && c->method == method && shieldIds.count(c->object))
                on.insert(c->object);
        return on;
    };
    auto waitSent = [&](const std::string& method) {
        return nettest::WaitFor([&] { return sentOnShields(method) == shieldIds; }, 3000ms, [&] { Step(); });
    };

    mod.inbox.clear();
    Call(IdOf(mine), "BonusShieldOff");
    EXPECT_TRUE(waitSent("PowerLowShield")) << "the other peer's copies were not put on low power";
    for (battle::Shield* sh : shields) EXPECT_FALSE(sh->_fullPower);
    EXPECT_GT(mine->bonuses.shieldOffTimer, 9.0f);

    for (battle::Shield* sh : shields) sh->_alive = false;
    mod.inbox.clear();
    Call(IdOf(mine), "BonusShield");
    EXPECT_TRUE(waitSent("RestoreShield")) << "the other peer's copies were not restored";
    for (battle::Shield* sh : shields) EXPECT_TRUE(sh->_alive);

    // The yellow crystal is saved by the collecting planet's own player only.
    progress::SaveManager& save = *progress::SaveManager::Instance;
    const int yellow = save.yellowCrystalsCount;
    Call(IdOf(mine), "BonusYellowCrystal");
    Until([&] { return save.yellowCrystalsCount != yellow; }, 1000ms);
    EXPECT_EQ(save.yellowCrystalsCount, yellow + 1);
    Call(modPlanet, "BonusYellowCrystal");
    Until([] { return false; }, 150ms);
    EXPECT_EQ(save.yellowCrystalsCount, yellow + 1) << "this device saved the other player's crystal";

    // The master client itself may not touch the segments: they are the owner's.
    battle::Shield* one = shields.front();
    const proto::ObjectId oneId = one->object()->GetComponent<platform::net::NetworkView>()->Id();
    one->_alive = false;
    Frames(5);
    testing::internal::CaptureStderr();
    Call(oneId, "RestoreShield");
    Call(oneId, "RestoreAfterKill");
    Call(oneId, "PowerLowShield", {Value::Float(60)});
    Call(IdOf(mine), "ShieldOffOnShared");
    Call(IdOf(mine), "ShowEnergy", {Value::Int(0)});
    Call(IdOf(mine), "UpdateLifePanel", {Value::Int(0)});
    Until([] { return false; }, 200ms);
    std::string log = testing::internal::GetCapturedStderr();
    for (const char* m : {"RestoreShield", "RestoreAfterKill", "PowerLowShield", "ShieldOffOnShared",
                          "ShowEnergy", "UpdateLifePanel"})
        EXPECT_NE(log.find(std::string("dropped '") + m + "'"), std::string::npos) << m << "\n" << log;
    EXPECT_FALSE(one->_alive);

    // The owner's own segment with a length of low power that is no length is left as it is.
    const std::string shieldPath = mine->shieldPrefabs.front();
    const proto::ObjectId modShield = proto::MakeObjectId(proto::Actor(modActor), 2);
    mod.Send(proto::Create{0, modShield, shieldPath, 0, -3, 0, 0});
    ASSERT_TRUE(Until([&] { return Net().Find(modShield) != nullptr; }));
    auto* theirs = Net().Find(modShield)->object()->GetComponent<battle::Shield>();
    ASSERT_NE(theirs, nullptr);
    testing::internal::CaptureStderr();
    Call(modShield, "PowerLowShield", {Value::Float(std::numeric_limits<float>::infinity())});
    Call(modShield, "PowerLowShield", {Value::Float(-1)});
    Until([] { return false; }, 150ms);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("not a length of time"), std::string::npos) << log;
    EXPECT_TRUE(theirs->_fullPower);
    Call(modShield, "PowerLowShield", {Value::Float(2)});
    EXPECT_TRUE(Until([&] { return !theirs->_fullPower; }, 1000ms)) << "the owner's own call was refused";
}

TEST_F(OnlineFlow, ADeathThePlanetsOwnStateBroughtFirstLeavesItAtNoLivesNotBelow) {
    // The modified client is the master client and owns its planet: its state says the last
    // life is gone before its hit arrives, as an unreliable stream may overtake a call.
    JoinModsRoom();
    if (HasFatalFailure()) return;
    battle::BattlePlanet* theirs = nullptr;
    for (auto* p : game->Service<battle::OnlineRoster>().Planets())
        if (p != GamePlanet()) theirs = p;
    ASSERT_NE(theirs, nullptr);
    proto::StreamWriter w;
    w.Int(0);
    w.Int(0);
    w.Int(0);
    mod.Send(proto::State{0, {{modPlanet, w.Bytes()}}});
    ASSERT_TRUE(Until([&] { return theirs->health.curHealth == 0; }, 2000ms));
    Call(modPlanet, "HitPlanet", {Value::Int(100)});
    ASSERT_TRUE(Until([&] { return !theirs->_isPlaying; }, 2000ms)) << "the hit never arrived";
    EXPECT_EQ(theirs->health.curHealth, 0);
    testing::internal::CaptureStdout();
    Call(kNetworkManagerId, "SendCrystalsToPlayer", {Value::Int(Net().LocalPlayer().actorNumber)});
    Until([] { return false; }, 200ms);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("match-result "), std::string::npos) << out;
    EXPECT_EQ(out.find("\"lives\":-"), std::string::npos) << out;
}

TEST_F(OnlineFlow, AnAstronautItsOwnerRemovesLeavesWithItsBurstOnTheOtherPeer) {
    JoinModsRoom();
    if (HasFatalFailure()) return;
    const proto::ObjectId astronaut = proto::MakeObjectId(proto::Actor(modActor), 5);
    mod.Send(proto::Create{0, astronaut, "Visitors/Astronaut1", 1, 0, 0, 0});
    ASSERT_TRUE(Until([&] { return Net().Find(astronaut) != nullptr; }));
    auto bursts = [&] {
        int n = 0;
        for (auto* pe : game->FindAll<platform::ParticleEmitter>())
            if (std::abs(pe->object()->LocalScale().x - arena::Astronaut::kBurstSize) < 1e-4f) ++n;
        return n;
    };
    const int before = bursts();
    Call(astronaut, "DestroyFX");
    EXPECT_TRUE(Until([&] { return bursts() > before; }, 2000ms)) << "no burst where the astronaut left";
}

TEST_F(OnlineFlow, PausingTheGameEndsTheOnlineMatchAndResumingConnectsAgain) {
    HostAndLetJoin();
    if (HasFatalFailure()) return;
    const int crystals = progress::SaveManager::Instance->crystalsCount;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ScreenOnline;
    game->Service<platform::AppLifecycle>().SetPaused(true);
    ASSERT_TRUE(Until([&] { return game->SceneName() == "Lobby"; })) << "the paused game stayed in \"Fight\"";
    EXPECT_FALSE(Nm().isPlaying);
    EXPECT_FALSE(Nm().gameEnded);
    EXPECT_EQ(progress::SaveManager::RestartValue->StartScreen, progress::StartScreen::ModeSelectScreen);
    EXPECT_EQ(progress::SaveManager::Instance->crystalsCount, crystals);
    // The other player sees this one leave.
    EXPECT_TRUE(mod.Expect<proto::PlayerLeft>(3000ms).has_value());
    // In the background it stays away from the room service...
    Frames(120);
    EXPECT_FALSE(Net().IsConnected());
    EXPECT_FALSE(Nm().connectedToNetwork);
    // ...and back in the foreground it is online again.
    game->Service<platform::AppLifecycle>().SetPaused(false);
    EXPECT_TRUE(Until([&] { return Nm().connectedToNetwork && Nm().inLobby; }))
        << "no connection after resuming";
}

TEST_F(OnlineFlow, TheNamesPanelPutsEachNameByItsPlanet) {
    // This peer's planet is drawn at the bottom of its screen, the other's at the top: so are
    // the names at the start of the match.
    HostAndLetJoin([] { platform::Settings().SetString("NickName", "Alice"); });
    if (HasFatalFailure()) return;
    Call(modPlanet, "SetPlayerName", {Value::Text("Mod")});
    GameManager* gm = GameManager::instance.get();
    ASSERT_TRUE(Until([&] { return gm->namesCanvas->ActiveSelf(); })) << "the names never showed";
    Frames(1);
    EXPECT_EQ(gm->name2Display->text, "Alice");
    EXPECT_EQ(gm->name1Display->text, "Mod");
    auto centre = [](platform::Text* t) {
        return t->object()->GetComponent<platform::RectTransform>()->Rect().Center().y;
    };
    const float versus =
        gm->namesCanvas->Find("Versus")->GetComponent<platform::RectTransform>()->Rect().Center().y;
    EXPECT_GT(centre(gm->name2Display.get()), versus)
        << "this player's name is not by the planet at the bottom";
    EXPECT_LT(centre(gm->name1Display.get()), versus)
        << "the other player's name is not by the planet at the top";
    // A pickup taken, a hit or a score at the centre while the names show must not cover them.
    platform::Canvas* names = nullptr;
    for (platform::Object* o = gm->namesCanvas.get(); o && !names; o = o->Parent())
        names = o->GetComponent<platform::Canvas>();
    ASSERT_NE(names, nullptr);
    for (const char* path : {"Texts/BonusText", "Texts/ScoreText", "Texts/DamageText"}) {
        platform::Object* text = game->Instantiate(path, {}, 0);
        ASSERT_NE(text, nullptr) << path;
        ASSERT_NE(text->GetComponent<platform::Canvas>(), nullptr) << path;
        EXPECT_GT(names->sortingOrder, text->GetComponent<platform::Canvas>()->sortingOrder)
            << path << " is drawn over the names panel";
    }
}

TEST_F(OnlineFlow, TheResultScreenSaysWhereTheRematchStands) {
    // The modified client is the master of the room the game joined by code; back from a
    // match, the game shows the online result.
    JoinModsRoomInTheMenu();
    if (HasFatalFailure()) return;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ScreenOnline;
    Call(kNetworkManagerId, "ChangeScene", {Value::Text("Lobby")});
    menu::LobbyUI* lobby = nullptr;
    ASSERT_TRUE(Until([&] {
        lobby = menu::LobbyUI::Instance.get();
        return lobby && lobby->restartScreenOnline->ActiveSelf();
    })) << "no online result screen";
    Frames(30);
    EXPECT_EQ(lobby->rematchStatusText->text, "");
    ASSERT_TRUE(lobby->restartButton->interactable);
    lobby->restartButton->Click();
    Frames(30);
    EXPECT_FALSE(lobby->restartButton->interactable);
    EXPECT_EQ(lobby->rematchStatusText->text, "Waiting for the other player...");
    bool asked = false;
    for (const proto::Call& c : mod.Collect<proto::Call>(500ms))
        asked = asked || c.method == "RejoinAccepted";
    EXPECT_TRUE(asked) << "the master client was not told";
    // The other player goes instead: back to the mode selection, told why.
    mod.Send(proto::LeaveRoom{});
    ASSERT_TRUE(Until([&] { return lobby->modeSelectScreen->ActiveSelf(); }));
    ASSERT_TRUE(lobby->campaignNotice && lobby->campaignNotice->object()->ActiveSelf())
        << "the player is not told why the rematch is gone";
    EXPECT_EQ(lobby->campaignNotice->text, "The other player left: no rematch");
    EXPECT_FALSE(Net().InRoom());
}

TEST_F(OnlineFlow, TheMasterLeavingFirstSendsTheOtherPlayerBackToTheModeSelection) {
    // The other player (the master client) goes: this peer sees it leave before the room makes
    // it the master, and ends the match itself without a result.
    JoinModsRoom();
    if (HasFatalFailure()) return;
    const int crystals = progress::SaveManager::Instance->crystalsCount;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ScreenOnline;
    testing::internal::CaptureStderr();
    mod.Send(proto::LeaveRoom{});
    const bool back = Until([&] { return game->SceneName() == "Lobby" && !Net().InRoom(); });
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back) << "the game stayed in \"Fight\" or in the room";
    EXPECT_FALSE(Nm().isPlaying);
    EXPECT_FALSE(Nm().gameEnded);
    EXPECT_EQ(progress::SaveManager::RestartValue->StartScreen, progress::StartScreen::ModeSelectScreen);
    EXPECT_EQ(progress::SaveManager::Instance->crystalsCount, crystals);
    EXPECT_EQ(log.find("dropped 'MovePlayersToStartScreen'"), std::string::npos) << log;
    // The player is told why the match is gone.
    Frames(2);
    menu::LobbyUI* lobby = menu::LobbyUI::Instance.get();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobby->campaignNotice && lobby->campaignNotice->object()->ActiveSelf());
    EXPECT_EQ(lobby->campaignNotice->text, "The other player left the match");
}

TEST_F(OnlineFlow, TheMastersMovePlayersToStartScreenEndsTheMatchWithoutAResult) {
    JoinModsRoom();
    if (HasFatalFailure()) return;
    const int crystals = progress::SaveManager::Instance->crystalsCount;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ScreenOnline;
    Call(kNetworkManagerId, "MovePlayersToStartScreen");
    ASSERT_TRUE(Until([&] { return game->SceneName() == "Lobby"; })) << "the game stayed in \"Fight\"";
    EXPECT_FALSE(Nm().isPlaying) << "the menu would take a later departure for one during a match";
    EXPECT_EQ(progress::SaveManager::RestartValue->StartScreen, progress::StartScreen::ModeSelectScreen);
    EXPECT_EQ(progress::SaveManager::Instance->crystalsCount, crystals);
}

TEST_F(OnlineFlow, PausingOnTheHostScreenLeavesTheRoomAndGoesBackToTheModeSelection) {
    flow::GameOptions o;
    o.host = true;
    StartGame(o);
    ASSERT_TRUE(Until([&] { return Net().InRoom(); }));
    game->Service<platform::AppLifecycle>().SetPaused(true);
    Frames(30);
    EXPECT_FALSE(Net().InRoom());
    EXPECT_EQ(game->SceneName(), "Lobby");
    game->Service<platform::AppLifecycle>().SetPaused(false);
    EXPECT_TRUE(Until([&] { return Nm().connectedToNetwork && Nm().inLobby; }));
    // The command line's hosting was done once; the player hosts again by hand.
    EXPECT_FALSE(Net().InRoom());
}

TEST_F(OnlineFlow, TheMasterClientsArenaReachesTheOtherPeerAndItsForgedRemovalsAreRefused) {
    // The game hosts, so its scheduler releases the real scene's hazards for the other peer.
    HostAndLetJoin();
    std::optional<proto::Create> hazard;
    ASSERT_TRUE(nettest::WaitFor(
        [&] {
            for (auto& m : mod.inbox)
                if (auto* c = std::get_if<proto::Create>(&m); c && c->path.rfind("Hazards/", 0) == 0)
                    hazard = *c;
            return hazard.has_value();
        },
        15000ms, [&] { Step(); }))
        << "no hazard reached the other peer";
    EXPECT_EQ(proto::OwnerOf(hazard->object), proto::Actor(Net().LocalPlayer().actorNumber));
    ASSERT_NE(Net().Find(hazard->object), nullptr);

    // A modified client claims it broke: dropped and logged, the rock flies on.
    testing::internal::CaptureStderr();
    Call(hazard->object, "DestroyFX");
    Until([] { return false; }, 200ms);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'DestroyFX'"), std::string::npos) << log;
    ASSERT_NE(Net().Find(hazard->object), nullptr) << "the game removed its rock on the other peer's word";

    // The master client's own hit breaks it: the other peer is told, and it is removed there.
    auto* rock = Net().Find(hazard->object)->object()->GetComponent<arena::BaseAsteroid>();
    ASSERT_NE(rock, nullptr);
    mod.inbox.clear();
    rock->DamageAsteroid();
    bool shown = false, removed = false;
    nettest::WaitFor(
        [&] {
            for (auto& m : mod.inbox) {
                if (auto* c = std::get_if<proto::Call>(&m);
                    c && c->object == hazard->object && c->method == "DestroyFX")
                    shown = true;
                if (auto* r = std::get_if<proto::Remove>(&m); r && r->object == hazard->object)
                    removed = shown;
            }
            return removed;
        },
        3000ms, [&] { Step(); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(removed) << "the removal did not follow the show";
}

TEST_F(OnlineFlow, TheHostsDroneAndAbsorberReachTheOtherPeerAndItCannotFireTheDrone) {
    HostAndLetJoin([] {
        progress::SaveManager::Instance->skillList.droneDefence = true;
        progress::SaveManager::Instance->skillList.selectiveGravityBonus = true;
    });
    // The owner creates its drone for both peers and sets its layers on both.
    std::optional<proto::Create> drone;
    bool absorber = false;
    std::set<std::string> droneCalls;
    nettest::WaitFor(
        [&] {
            for (auto& m : mod.inbox) {
                if (auto* c = std::get_if<proto::Create>(&m); c && c->path == GamePlanet()->botDefender)
                    drone = *c;
                if (auto* c = std::get_if<proto::Call>(&m)) {
                    if (c->object == IdOf(GamePlanet()) && c->method == "SkillEnableAbsorber")
                        absorber = true;
                    if (drone && c->object == drone->object) droneCalls.insert(c->method);
                }
            }
            return drone && absorber && droneCalls.size() == 2;
        },
        5000ms, [&] { Step(); });
    ASSERT_TRUE(drone.has_value()) << "no drone reached the other peer";
    EXPECT_TRUE(absorber) << "the other peer was not told to switch the absorber on";
    EXPECT_EQ(droneCalls, (std::set<std::string>{"SetLayer", "SetDroneLayer"}));
    auto* absorbArea = GamePlanet()->_absorber->GetComponent<arena::Absorber>()->absorbArea.get();
    EXPECT_EQ(absorbArea->ownerId, GamePlanet()->id) << "the absorber collects for its planet";

    // Only the master client decides that the drone fires.
    testing::internal::CaptureStderr();
    Call(drone->object, "RShowBeam", {Value::Float(0), Value::Float(90)});
    Call(drone->object, "SetDroneLayer", {Value::Int(7)});
    Call(drone->object, "DamageShield");
    Until([] { return false; }, 200ms);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dropped 'RShowBeam'"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped 'SetDroneLayer'"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped 'DamageShield'"), std::string::npos) << log;
    auto* d = Net().Find(drone->object)->object()->GetComponent<arena::BotDefender>();
    EXPECT_FALSE(d->beam->ActiveSelf());
    EXPECT_EQ(d->object()->Layer(), 6);
    EXPECT_TRUE(d->_shield->_alive);

    // The master client's own hit on the drone's shield reaches it (through the drone).
    mod.inbox.clear();
    platform::Object* o = Net().Instantiate("Shots/RedShot", d->_shield->object()->Position(), 0);
    auto* shot = o ? o->GetComponent<battle::Projectile>() : nullptr;
    ASSERT_NE(shot, nullptr);
    shot->OnTriggerEnter2D(*d->_shield->object()->GetComponent<platform::Collider2D>());
    EXPECT_FALSE(d->_shield->_alive);
    EXPECT_TRUE(nettest::WaitFor(
        [&] {
            for (auto& m : mod.inbox)
                if (auto* c = std::get_if<proto::Call>(&m);
                    c && c->object == drone->object && c->method == "DamageShield")
                    return true;
            return false;
        },
        2000ms, [&] { Step(); }))
        << "the other peer was not told";
}

}  // namespace

TEST_F(OnlineFlow, ARoomIsListedClosedFromItsMatchOn) {
    // A searcher who joined during the match (the other player just gone) would wait in "Fight"
    // for a match nobody starts, and one who joined after it would meet a peer on its way out:
    // the lobby must not offer the room then.
    HostAndLetJoin();
    RawClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()));
    watcher.Send(proto::JoinLobby{});
    std::optional<proto::RoomInfo> listed;
    ASSERT_TRUE(nettest::WaitFor(
        [&] {
            for (auto& l : watcher.Collect<proto::RoomList>(0ms))
                for (auto& room : l.rooms)
                    if (room.name == Net().RoomName()) listed = room;
            return listed.has_value();
        },
        3000ms, [&] { Step(); }))
        << "the game's room is not listed";
    EXPECT_EQ(listed->players, 2);
    EXPECT_FALSE(listed->open) << "the room takes newcomers while its match runs";

    // Back in "Lobby" after the match, on the rematch screen: still closed.
    Nm().ChangeSceneForAll("Lobby");
    ASSERT_TRUE(Until([&] { return game->SceneName() == "Lobby"; }));
    listed.reset();
    nettest::WaitFor(
        [&] {
            for (auto& l : watcher.Collect<proto::RoomList>(0ms))
                for (auto& room : l.rooms)
                    if (room.name == Net().RoomName() && room.open) listed = room;
            return listed.has_value();
        },
        1500ms, [&] { Step(); });
    EXPECT_FALSE(listed.has_value()) << "the room takes newcomers after its match";
}

namespace {

// Two searchers' room moves cross: the game (searching from the command line) joins the
// other searcher's own room at the moment that searcher leaves it at the end of its wait, or
// sends everybody to "Fight" and leaves right after, or leaves once "Fight" is loaded. Each
// time the game is left alone before any match; it must search on (not land at the mode
// selection, and not wait for good), and meet the next opponent it finds.
struct Crossing {
    const char* what;
    bool fightFirst;    // the other searcher sent "ChangeScene" "Fight" before it left
    bool leaveInFight;  // ...and left only once the game was in "Fight"
};

class SearchCrossing : public OnlineFlow, public ::testing::WithParamInterface<Crossing> {};

TEST_P(SearchCrossing, ASearcherLeftAloneBeforeTheMatchSearchesOnAndMeetsTheNextOpponent) {
    const Crossing& c = GetParam();
    ASSERT_TRUE(mod.Connect(server.Port()));
    auto made = mod.Create("111MODAA", 2, 0);
    ASSERT_TRUE(made.has_value());
    modActor = made->self;
    flow::GameOptions o;
    o.search = true;
    o.autoplay = true;
    o.exitAfterMatch = true;
    StartGame(o);
    ASSERT_TRUE(Until([&] { return Net().InRoom() && Net().RoomName() == "111MODAA"; }, 15000ms))
        << "the search did not join the other searcher's room";
    ASSERT_TRUE(mod.Expect<proto::PlayerEntered>(3000ms).has_value());
    if (c.fightFirst) Call(kNetworkManagerId, "ChangeScene", {Value::Text("Fight")});
    if (c.leaveInFight) {
        ASSERT_TRUE(Until([&] { return game->SceneName() == "Fight" && GameManager::instance; }));
    }
    mod.Send(proto::LeaveRoom{});
    ASSERT_TRUE(mod.Expect<proto::RoomLeft>(3000ms).has_value());

    // Searching again, on the search screen of the menu.
    auto searchingAgain = [&] {
        menu::LobbyUI* lobby = menu::LobbyUI::Instance.get();
        return game->SceneName() == "Lobby" && lobby && lobby->Searching() && Nm().isSearchingOnlineGame &&
               lobby->CurrentScreen() == lobby->searchScreen.get() && !Net().InRoom();
    };
    ASSERT_TRUE(Until(searchingAgain, 10000ms))
        << "the game did not search again; scene " << game->SceneName() << ", searching "
        << Nm().isSearchingOnlineGame;
    EXPECT_FALSE(game->quitRequested);

    // The other searcher, searching on as well, opens its next room; the game finds it and
    // they play.
    auto again = mod.Create("111MODBB", 2, 0);
    ASSERT_TRUE(again.has_value());
    modActor = again->self;
    ASSERT_TRUE(Until([&] { return Net().InRoom() && Net().RoomName() == "111MODBB"; }, 15000ms))
        << "the second search did not find the open room";
    ASSERT_TRUE(mod.Expect<proto::PlayerEntered>(3000ms).has_value());
    Call(kNetworkManagerId, "ChangeScene", {Value::Text("Fight")});
    PlayInFight();
    EXPECT_FALSE(game->quitRequested);
    EXPECT_EQ(game->exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, SearchCrossing,
                         ::testing::Values(Crossing{"LeavesAsTheGameEnters", false, false},
                                           Crossing{"SendsFightAndLeaves", true, false},
                                           Crossing{"LeavesOnceFightIsLoaded", true, true}),
                         [](const ::testing::TestParamInfo<Crossing>& i) {
                             return std::string(i.param.what);
                         });

TEST_F(OnlineFlow, ASearchAsksARoomThatRefusedItOnlyOnceAndEndsAtTheOnlineBot) {
    // With many searchers a listed room is often taken before the join arrives. A room that
    // refuses (here for good: it holds one player at most) is not asked again, and the last
    // phase still reaches the bot instead of ending alone.
    ASSERT_TRUE(mod.Connect(server.Port()));
    ASSERT_TRUE(mod.Create("111SOLOO", 1, 0).has_value());
    RawClient bot;
    ASSERT_TRUE(bot.Connect(server.Port()));
    ASSERT_TRUE(bot.Create("112BOTTT", 2, 0).has_value());
    flow::GameOptions o;
    o.search = true;
    o.exitAfterMatch = true;
    testing::internal::CaptureStderr();
    StartGame(o, true);  // the joins are told in the log
    const bool atBot = Until(
        [&] {
            bot.Pump();
            return Net().InRoom() && Net().RoomName() == "112BOTTT";
        },
        20000ms);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(atBot) << "the search did not reach the bot's room; the log was:\n" << log;
    EXPECT_FALSE(game->quitRequested);
    std::size_t asked = 0;
    for (std::size_t at = 0; (at = log.find("joining room 111SOLOO", at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, 1u) << log;
    EXPECT_EQ(log.find("cannot join"), std::string::npos) << "the search's refusals are no player's error:\n"
                                                          << log;
    EXPECT_TRUE(bot.Expect<proto::PlayerEntered>(3000ms).has_value());
}

TEST_F(OnlineFlow, ARoomJoinedByCodeThatLosesItsHostBeforeTheMatchEndsACommandLineRun) {
    // Not a search: the written way back to the mode selection, and a run that was to end
    // after its match ends now instead of waiting for good.
    ASSERT_TRUE(mod.Connect(server.Port()));
    ASSERT_TRUE(mod.Create("MODDY", 2, 0).has_value());
    flow::GameOptions o;
    o.join = "moddy";
    o.exitAfterMatch = true;
    StartGame(o);
    ASSERT_TRUE(Until([&] { return Net().InRoom(); })) << "the game did not join";
    ASSERT_TRUE(mod.Expect<proto::PlayerEntered>(3000ms).has_value());
    mod.Send(proto::LeaveRoom{});
    ASSERT_TRUE(Until([&] { return game->quitRequested; }, 5000ms)) << "the run waits for good";
    EXPECT_EQ(game->exitCode, 1);
    menu::LobbyUI* lobby = menu::LobbyUI::Instance.get();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->CurrentScreen(), lobby->modeSelectScreen.get());
    EXPECT_FALSE(Nm().isSearchingOnlineGame);
    EXPECT_FALSE(Net().InRoom());
}

// A player who comes to a room whose match is for two other players: by code to a full room,
// to one whose match is on, as number 3 to a room one player already left, or into a room that
// another client made for more than two. Each time it leaves with a clear line on the join
// screen, its crystals as they were, and the two in the room are left alone.
struct ThirdPlayer {
    const char* what;
    std::uint16_t limit;  // of the room the modified client makes
    bool secondStays;     // a second player stays in the room (else it came and went)
    bool closed;          // the room's match is on
    const char* shown;
};

class AThirdPlayer : public OnlineFlow, public ::testing::WithParamInterface<ThirdPlayer> {};

TEST_P(AThirdPlayer, LeavesWithAClearLineAndLeavesTheTwoAlone) {
    const ThirdPlayer& c = GetParam();
    ASSERT_TRUE(mod.Connect(server.Port()));
    ASSERT_TRUE(mod.Create("MODDY", c.limit, 0).has_value());
    RawClient second;
    ASSERT_TRUE(second.Connect(server.Port()));
    ASSERT_TRUE(second.Join("MODDY").has_value());
    ASSERT_TRUE(mod.Expect<proto::PlayerEntered>(3000ms).has_value());
    if (!c.secondStays) {
        second.Send(proto::LeaveRoom{});
        ASSERT_TRUE(mod.Expect<proto::PlayerLeft>(3000ms).has_value());
    }
    if (c.closed) mod.Send(proto::SetRoomOpen{false});
    flow::GameOptions o;
    o.join = "moddy";
    StartGame(o);
    const int crystals = progress::SaveManager::Instance->crystalsCount;
    menu::LobbyUI* lobby = nullptr;
    ASSERT_TRUE(Until([&] {
        lobby = menu::LobbyUI::Instance.get();
        second.Pump();
        return game->Service<flow::CommandLineDriver>().actionDone && lobby &&
               lobby->joinErrorText->object()->ActiveSelf();
    })) << "no word on the join screen";
    Frames(30);
    second.Pump();
    EXPECT_EQ(lobby->joinErrorText->text, c.shown);
    EXPECT_EQ(lobby->CurrentScreen(), lobby->joinGameScreen.get()) << "the player cannot type another code";
    EXPECT_FALSE(Net().InRoom());
    EXPECT_EQ(game->SceneName(), "Lobby");
    EXPECT_EQ(progress::SaveManager::Instance->crystalsCount, crystals);
    // Nobody in the room was sent anywhere on the newcomer's account.
    for (const proto::Call& call : mod.Collect<proto::Call>(300ms))
        EXPECT_NE(call.method, "ChangeScene") << "the newcomer moved the room";
    for (const proto::Call& call : second.Collect<proto::Call>(0ms))
        EXPECT_NE(call.method, "ChangeScene") << "the newcomer moved the room";
}

INSTANTIATE_TEST_SUITE_P(Rooms, AThirdPlayer,
                         ::testing::Values(ThirdPlayer{"full", 2, true, false, "This room is full"},
                                           ThirdPlayer{"matchOn", 2, true, true,
                                                       "This room is full: its match is on"},
                                           ThirdPlayer{"numberThree", 2, false, false, "This room is full"},
                                           ThirdPlayer{"roomForMore", 3, true, false, "This room is full"}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(OnlineFlow, JoiningTheLobbySaysSoOnceWithTheRegionsName) {
    testing::internal::CaptureStderr();
    StartGame(flow::GameOptions{}, true);
    const bool inLobby = Until([&] { return Nm().inLobby; });
    Frames(30);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(inLobby) << log;
    const flow::ServerManager* sm = flow::ServerManager::Instance.get();
    ASSERT_NE(sm, nullptr);
    ASSERT_FALSE(sm->GetServerName().empty());
    const std::string line = "online: in the lobby of \"" + sm->GetServerName() + "\"";
    const auto first = log.find("in the lobby of");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("in the lobby of", first + 1), std::string::npos) << "said more than once:\n" << log;
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

}  // namespace
