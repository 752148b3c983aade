// The game flow controller's online side: the connection to the region's room service (and
// serving "This computer" here when nothing holds its port), the lobby and rooms, the
// rematch handshake and the end of an online match. Calls that arrive from other peers are
// checked against who may send them.

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "battle/BattlePlanet.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "flow/GameManager.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineServices.h"
#include "flow/ServerManager.h"
#include "platform/app/AppLifecycle.h"
#include "platform/core/Device.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/Network.h"
#include "platform/net/Rpc.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

namespace flow {

using battle::BattlePlanet;
using platform::net::DisconnectCause;
using platform::net::Network;
namespace net = battle::net;

namespace {

/// The fixed network id of the controller's object in every peer's run.
constexpr int kNetworkManagerSceneId = 1;

}  // namespace

NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

void NetworkManager::RegisterRpcs() {
    using platform::net::RegisterRpc;
    using N = NetworkManager;
    RegisterRpc<N>("ChangeScene", &N::ChangeSceneOnline, platform::net::Sender::Master);
    RegisterRpc<N>("SlowTime", &N::SlowTime, platform::net::Sender::Master);
    RegisterRpc<N>("NormalTime", &N::NormalTime, platform::net::Sender::Anyone);
    RegisterRpc<N>("StopGame", &N::StopGame, platform::net::Sender::Master);
    RegisterRpc<N>("SetWinnerNameOnline", &N::SetWinnerNameOnline, platform::net::Sender::Master);
    RegisterRpc<N>("SendCrystalsToPlayer", &N::SendCrystalsToPlayer, platform::net::Sender::Master);
    RegisterRpc<N>("MovePlayersToStartScreen", &N::MovePlayersToStartScreenOnline,
                   platform::net::Sender::Master);
    RegisterRpc<N>("RejoinAccepted", &N::RejoinAccepted, platform::net::Sender::Anyone);
}

void NetworkManager::JoinNetwork() {
    Network& n = engine().Service<Network>();
    auto* v = object()->GetComponent<platform::net::NetworkView>();
    if (!v) v = object()->AddComponent<platform::net::NetworkView>();
    v->sceneId = kNetworkManagerSceneId;
    n.Adopt(*v);
    // --net-sim is applied by the network client itself.
    n.AddListener(Token(), *this);
    engine().Service<platform::AppLifecycle>().Listen(Token(),
                                                      [this](bool paused) { OnApplicationPause(paused); });
}

void NetworkManager::OnApplicationPause(bool paused) {
    engine().Service<OnlineSession>().appPaused = paused;
    Network& n = engine().Service<Network>();
    if (!paused) {
        platform::LogInfo("online: the game is back");
        const GameOptions& o = GameOptions::Of(engine());
        if (!connectedToNetwork && (o.windowed || o.Online())) Connect();
        return;
    }
    if (!n.IsConnected() && !n.IsConnecting()) return;
    platform::LogInfo("online: the game was paused; leaving the room service");
    const bool onlineInMenu = (n.InRoom() || isSearchingOnlineGame) && engine().SceneName() == "Lobby";
    n.Disconnect();
    connectedToNetwork = false;
    inLobby = false;
    if (engine().SceneName() == "Fight") {
        if (isPlaying) {
            EndWithoutResult("the game was paused");
        } else {
            progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ModeSelectScreen;
            ChangeScene("Lobby");
        }
    } else if (onlineInMenu) {
        // A hosted room, a search or the result screen's rematch is gone with the connection.
        backToLobby.Emit();
    }
}

void NetworkManager::Start() {
    if (Instance.get() != this) return;
    // A headless local run or an in-process test has nobody to meet: it neither serves
    // "This computer" on its fixed port nor pays for the network every frame.
    const GameOptions& o = GameOptions::Of(engine());
    if (!o.windowed && !o.Online()) return;
    StartRoutine(DelayedConnect());
    StartRoutine(UpdateConnection());
}

// ------------------------------------------------------------------ connection

platform::Routine NetworkManager::DelayedConnect() {
    co_await platform::WaitRealSeconds{0.1};
    if (!connectedToNetwork) Connect();
}

platform::Routine NetworkManager::UpdateConnection() {
    co_await platform::WaitRealSeconds{30};
    if (!connectedToNetwork && !desirableDisconnect && !engine().Service<OnlineSession>().appPaused)
        Connect();
}

platform::Routine NetworkManager::ReconnectLater(double seconds) {
    co_await platform::WaitRealSeconds{seconds};
    OnlineSession& session = engine().Service<OnlineSession>();
    session.reconnectPending = false;
    if (!connectedToNetwork && !session.appPaused && !engine().Service<Network>().IsConnecting()) Connect();
}

void NetworkManager::Connect() {
    ServerManager* sm = ServerManager::Instance.get();
    if (!sm || sm->server.address.empty()) {
        connectionProblem = "no online region is set";
        platform::LogWarningOnce("online: no region to connect to");
        return;
    }
    const ServerEntry& region = sm->server;
    std::string host, why;
    std::uint16_t port = 0;
    if (!region.Address(host, port, &why)) {
        connectionProblem = why;
        platform::LogWarningOnce("online: " + why);
        return;
    }
    if (region.servedHere) engine().Service<OnlineSession>().ServeHereIfFree(host, port);
    Network& n = engine().Service<Network>();
    if (n.IsConnected() || n.IsConnecting()) return;
    if (!n.Connect(host, port)) {
        connectionProblem = "cannot reach " + region.address;
        platform::LogWarning("online: cannot start connecting to " + region.address);
    }
}

void NetworkManager::Reconnect() {
    desirableDisconnect = true;
    Network& n = engine().Service<Network>();
    const bool wasConnected = n.IsConnected() || n.IsConnecting();
    n.Disconnect();
    if (!wasConnected) desirableDisconnect = false;
    connectedToNetwork = false;
    inLobby = false;
    Connect();
}

void NetworkManager::OnConnectedToMaster() {
    connectedToNetwork = true;
    connectionProblem.clear();
    engine().Service<Network>().JoinLobby();
}

void NetworkManager::OnJoinedLobby() {
    inLobby = true;
    // Outside a room the client has no room name: the region is what the player chose.
    ServerManager* sm = ServerManager::Instance.get();
    platform::LogInfo("online: in the lobby of " +
                      (sm ? "\"" + sm->GetServerName() + "\"" : std::string("the region")));
}

void NetworkManager::OnRoomListUpdate(const std::vector<platform::net::NetRoomInfo>& rooms) {
    curRoomList = rooms;
}

void NetworkManager::OnDisconnected(DisconnectCause cause, const std::string& reason) {
    const bool wanted = desirableDisconnect || cause == DisconnectCause::ClientRequest;
    connectedToNetwork = false;
    inLobby = false;
    // A cut-off match asking for its outcome connects by itself (AwaitOutcome).
    if (!wanted && engine().Service<OnlineSession>().settling) return;
    if (!wanted) {
        connectionProblem = reason.empty() ? platform::net::DisconnectCauseName(cause) : reason;
        platform::LogWarning("online: disconnected (" +
                             std::string(platform::net::DisconnectCauseName(cause)) +
                             (reason.empty() ? "" : ": " + reason) + ")");
        // A match cut off by the network, or at its end before its outcome came, asks the
        // room service how it ended; after the end the way back to the menu may never arrive,
        // so this peer goes by itself.
        if (engine().SceneName() == "Fight") {
            if (SettleCutMatch()) {
                desirableDisconnect = false;
                return;
            }
            if (isPlaying)
                EndWithoutResult("the connection was lost");
            else
                ChangeScene("Lobby");
        }
        // A run from the command line that was to host, join or search and end after its
        // match never reached the lobby: nothing answers, so it ends instead of waiting forever.
        const GameOptions& opt = GameOptions::Of(engine());
        if (opt.exitAfterMatch && !isOnlineBot && !engine().Service<CommandLineDriver>().actionDone &&
            (opt.host || opt.search || !opt.join.empty()) && engine().SceneName() == "Lobby") {
            platform::LogWarning("online: cannot reach the room service; giving up");
            engine().exitCode = 1;
            engine().quitRequested = true;
            return;
        }
        // Connect again soon; a server that refused us is asked again only after a while.
        if (OnlineSession& session = engine().Service<OnlineSession>(); !session.reconnectPending) {
            session.reconnectPending = true;
            StartRoutine(ReconnectLater(cause == DisconnectCause::Refused ? 10.0 : 1.0));
        }
    }
    desirableDisconnect = false;
    // A game in the background stays away until it comes back.
    if (wanted && !engine().Service<OnlineSession>().appPaused) Connect();
}

void NetworkManager::OnCreateRoomFailed(int code, const std::string& message) {
    platform::LogWarning("online: the room cannot be created: " + message);
    // A room hosted from the command line that was to end after its match has none to play.
    const GameOptions& opt = GameOptions::Of(engine());
    if (opt.exitAfterMatch && opt.host && !isOnlineBot && !isSearchingOnlineGame) {
        engine().Service<CommandLineDriver>().ExitInLobby(true);
    }
}

// ------------------------------------------------------------------ rooms

void NetworkManager::CreateRoom(const std::string& roomName, int maxPlayers, int emptyRoomTtlMs) {
    platform::net::RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.emptyRoomTtlMs = emptyRoomTtlMs;
    engine().Service<Network>().CreateRoom(roomName, o);
}

void NetworkManager::JoinRoom(const std::string& roomName) {
    platform::LogInfo("online: joining room " + roomName);
    engine().Service<Network>().JoinRoom(roomName);
}

void NetworkManager::LeaveRoom() {
    Network& n = engine().Service<Network>();
    if (n.InRoom()) n.LeaveRoom();
}

bool NetworkManager::InRoom() const { return engine().Service<Network>().InRoom(); }

bool NetworkManager::IsMasterClient() const { return engine().Service<Network>().IsMasterClient(); }

void NetworkManager::ChangeSceneForAll(const std::string& sceneName) {
    if (InRoom())
        net::ToAll(object(), "ChangeScene", sceneName);
    else
        ChangeScene(sceneName);
}

void NetworkManager::ChangeSceneOnline(const std::string& sceneName) {
    platform::LogInfo("online: to \"" + sceneName + "\" with the room");
    // Another peer names only the scenes of online play; nothing else is loaded on its word.
    if (sceneName != "Fight" && sceneName != "Lobby") {
        platform::LogWarning("network: dropped 'ChangeScene' to \"" + sceneName +
                             "\": not a scene of online play");
        return;
    }
    ChangeScene(sceneName);
}

void NetworkManager::RejoinAccepted() {
    if (!IsMasterClient()) return;
    // The rematch button is on the result screen: an acceptance during a match would start
    // the next one without its player's say.
    if (isPlaying) {
        platform::LogWarning("network: dropped 'RejoinAccepted' from player " +
                             std::to_string(engine().Service<Network>().CallSender().actorNumber) +
                             " while a match runs");
        return;
    }
    mode = MatchMode::Online;
    reJoinAccepted = true;
    if (hostReAccepted) ChangeSceneForAll("Fight");
}

void NetworkManager::HostReAccepted() {
    mode = MatchMode::Online;
    hostReAccepted = true;
    if (reJoinAccepted) ChangeSceneForAll("Fight");
}

void NetworkManager::OnPlayerLeftRoom(const platform::net::NetPlayer& player) {
    // The match was stopped here but the room service had not settled its outcome: it never
    // will (it settles only while the other player is there), so neither peer has a result.
    if (!isPlaying && _matchStopped && !_crystalsSent && !gameEnded && !IsLocalPlay() &&
        engine().SceneName() == "Fight" && GameManager::instance) {
        EndWithoutResult("the other player left before the match's result was settled");
        return;
    }
    if (!isPlaying) {
        // The menu goes back to the mode selection itself. A run that waited for a rematch
        // from the command line has nothing more to play.
        CommandLineDriver& driver = engine().Service<CommandLineDriver>();
        if (GameOptions::Of(engine()).exitAfterMatch && !IsLocalPlay() && gameEnded &&
            !driver.ExitingInLobby()) {
            platform::LogWarning("online: the other player left instead of a rematch");
            driver.ExitInLobby(true);
        }
        // A room joined or hosted from the command line that loses its other player before a
        // match has nothing to play either; a search looks on by itself.
        if (GameOptions::Of(engine()).exitAfterMatch && driver.actionDone && !isOnlineBot &&
            !isSearchingOnlineGame && !driver.ExitingInLobby()) {
            platform::LogWarning("online: the other player left before the match began");
            driver.ExitInLobby(true);
        }
        return;
    }
    if (IsLocalPlay()) {
        ChangeScene("Lobby");
        return;
    }
    // The other player left before both were in "Fight": no match was played yet.
    if (GameManager* gm = GameManager::instance.get(); gm && gm->playersInGame < 2) {
        MatchNeverBegan("the other player left before the match began");
        return;
    }
    // The other player left during an online match: the match ends without a result.
    LeaveRoom();
    EndWithoutResult("the other player left");
}

void NetworkManager::MatchNeverBegan(const std::string& why) {
    LeaveRoom();
    // A player who pressed search wants an opponent, not the mode selection: the one it met
    // went away (its own search moved on at the same moment), so it looks for another.
    SearchRetry& search = engine().Service<SearchRetry>();
    if (!search.matchFromSearch || !search.Take()) {
        EndWithoutResult(search.matchFromSearch ? why + "; the search found no opponent" : why);
        return;
    }
    platform::LogInfo("online: " + why + "; searching again");
    search.matchFromSearch = false;
    _matchStopped = true;
    isPlaying = false;
    platform::Device::KeepScreenOn(engine(), false);
    isSearchingOnlineGame = true;
    search.againInLobby = true;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ModeSelectScreen;
    ChangeScene("Lobby");
}

void NetworkManager::EndWithoutResult(const std::string& why) {
    platform::LogWarning("online match: " + why + "; back to the menu");
    progress::SaveManager::RestartValue->onlineMessage = why;
    _matchStopped = true;
    isPlaying = false;
    platform::Device::KeepScreenOn(engine(), false);
    if (GameOptions::Of(engine()).exitAfterMatch) {
        engine().Service<CommandLineDriver>().ExitInLobby(true);
    }
    MovePlayersToStartScreen();
}

void NetworkManager::MovePlayersToStartScreenOnline() {
    // Only the master client sends it, once the other player has left during a match. When
    // the master is the one who left, the one who stays sees the departure before it becomes
    // the master; it runs this here itself, which needs no check.
    // A match it cuts short ends here without a result, as when the other player leaves.
    if (isPlaying && engine().SceneName() == "Fight") {
        EndWithoutResult("the master client sent the players to the start screen");
        return;
    }
    MovePlayersToStartScreen();
}

void NetworkManager::MovePlayersToStartScreen() {
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ModeSelectScreen;
    if (engine().SceneName() == "Fight") {
        ChangeScene("Lobby");
    } else if (engine().SceneName() == "Lobby") {
        backToLobby.Emit();
    }
}

// ------------------------------------------------------------------ end of an online match

void NetworkManager::SendStopGame() {
    if (_stopSent) return;  // both planets can lose their last lives in one step
    _stopSent = true;
    net::ToAll(object(), "StopGame");
}

void NetworkManager::StopGame() {
    if (_matchStopped) return;
    _matchStopped = true;
    progress::SaveLinks::FirstGameCompleted(engine());
    platform::Device::KeepScreenOn(engine(), false);
    isPlaying = false;
    if (!IsMasterClient() || !GameManager::instance) return;
    BattlePlanet* won = nullptr;
    int best = 0;
    for (BattlePlanet* p : engine().Service<battle::OnlineRoster>().Planets()) {
        net::ToAll(p->object(), "DisablePlanetOnFinish");
        if (p->health.curHealth > best) {
            best = p->health.curHealth;
            won = p;
        }
    }
    if (won) {
        // The outcome goes through the room service, which keeps it for a peer cut off
        // meanwhile: both peers learn it, or neither does.
        net::Settle(object(), "SetWinnerNameOnline", won->playerName);
        net::Settle(object(), "SendCrystalsToPlayer", won->id);
        net::ToAll(won->object(), "ShowCrown");
    } else {
        platform::LogWarning("online match: no planet has lives left; nobody wins");
    }
    StartRoutine(ChangeSceneDelayed());
    if (isOnlineBot) HostReAccepted();
}

platform::Routine NetworkManager::ChangeSceneDelayed() {
    co_await platform::WaitSeconds{kExitDelay};
    ChangeSceneForAll("Lobby");
}

void NetworkManager::SetWinnerNameOnline(const std::string& value) {
    winner = value;
    gameEnded = true;
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ScreenOnline;
    progress::SaveManager::RestartValue->WinnerName = value;
}

void NetworkManager::SendCrystalsToPlayer(int playerId) {
    // One award per match, whatever arrives.
    if (_crystalsSent) {
        platform::LogWarning("network: dropped a second 'SendCrystalsToPlayer' of this match");
        return;
    }
    BattlePlanet* planet = engine().Service<battle::OnlineRoster>().Get(playerId);
    if (!planet) {
        platform::LogWarning("network: dropped 'SendCrystalsToPlayer' for player " +
                             std::to_string(playerId) + ": no planet of this match has that id");
        return;
    }
    Network& n = engine().Service<Network>();
    PayOnline(planet->IsMine(), playerId, n.LocalPlayer().actorNumber, n.RoomName());
}

void NetworkManager::PayOnline(bool mine, int winnerId, int me, const std::string& room) {
    _crystalsSent = true;
    const int crystals = mine ? 25 : 1;
    if (progress::SaveManager* sm = progress::SaveManager::Instance.get()) sm->AddAndSaveCrystals(crystals);
    if (progress::StatManager* st = progress::StatManager::Instance.get()) st->CountOnlineGame(mine);
    ReportOnline(winnerId, crystals, me, room);
}

bool NetworkManager::SettleCutMatch() {
    Network& n = engine().Service<Network>();
    GameManager* gm = GameManager::instance.get();
    const bool open = isPlaying || (_matchStopped && !_crystalsSent && !gameEnded);
    if (IsLocalPlay() || !open || !gm || gm->playersInGame < 2 || !n.CanReclaim()) return false;
    OnlineSession& session = engine().Service<OnlineSession>();
    if (session.settling) return true;
    session.settling = true;
    _matchStopped = true;
    isPlaying = false;
    platform::Device::KeepScreenOn(engine(), false);
    platform::LogWarning(
        "online match: the connection was lost; asking the room service how the match ended");
    StartRoutine(AwaitOutcome());
    return true;
}

platform::Routine NetworkManager::AwaitOutcome() {
    OnlineSession& session = engine().Service<OnlineSession>();
    Network& n = engine().Service<Network>();
    for (int k = 0; k < kOutcomeWaitSeconds && session.settling; ++k) {
        if (!n.IsConnected() && !n.IsConnecting() && !n.Reclaim()) break;
        co_await platform::WaitRealSeconds{1};
    }
    if (!session.settling) co_return;
    session.settling = false;
    EndWithoutResult("the connection was lost");
    // Back to the ordinary way of connecting again.
    if (!n.IsConnected() && !n.IsConnecting() && !session.reconnectPending && !session.appPaused) {
        session.reconnectPending = true;
        StartRoutine(ReconnectLater(1.0));
    }
}

void NetworkManager::OnReclaimed(bool found, const std::vector<SettledCall>& calls) {
    OnlineSession& session = engine().Service<OnlineSession>();
    if (!session.settling) return;
    session.settling = false;
    std::optional<std::string> winnerName;
    std::optional<int> winnerId;
    for (const SettledCall& c : calls) {
        if (!c.fromMaster) {
            platform::LogWarning("network: dropped the settled '" + c.method +
                                 "': not from the master client");
        } else if (c.method == "SetWinnerNameOnline" && c.args.size() == 1 &&
                   c.args[0].kind == proto::Value::Kind::Text) {
            winnerName = c.args[0].s;
        } else if (c.method == "SendCrystalsToPlayer" && c.args.size() == 1 &&
                   c.args[0].kind == proto::Value::Kind::Int) {
            winnerId = c.args[0].i;
        }
    }
    Network& n = engine().Service<Network>();
    const int me = n.ReclaimActor();
    if (!found || !winnerId || (*winnerId != 1 && *winnerId != 2)) {
        EndWithoutResult("the connection was lost");
        return;
    }
    platform::LogInfo("online match: the room service kept the match's result");
    SetWinnerNameOnline(winnerName.value_or(""));
    PayOnline(*winnerId == me, *winnerId, me, n.ReclaimRoom());
    // The room is gone with the connection: no rematch follows.
    if (GameOptions::Of(engine()).exitAfterMatch) engine().Service<CommandLineDriver>().ExitInLobby();
    ChangeScene("Lobby");
}

void NetworkManager::ReportOnline(int winnerId, int crystals, int me, const std::string& room) {
    nlohmann::ordered_json j;
    j["scene"] = engine().SceneName();
    j["online"] = true;
    j["winner"] = winnerId;
    j["winnerName"] = winner;
    j["me"] = me;
    j["room"] = room;
    j["players"] = nlohmann::ordered_json::array();
    for (BattlePlanet* p : engine().Service<battle::OnlineRoster>().Planets())
        j["players"].push_back({{"player", p->id}, {"lives", p->health.curHealth}, {"name", p->playerName}});
    j["crystals"] = crystals;
    j["seconds"] = std::round((engine().Time() - _matchStart) * 1000.0) / 1000.0;
    std::printf("match-result %s\n", j.dump().c_str());
    std::fflush(stdout);
    // With --rematch the run plays the rematch before it ends.
    CommandLineDriver& driver = engine().Service<CommandLineDriver>();
    if (driver.RematchesLeft() == 0 && GameOptions::Of(engine()).exitAfterMatch) driver.ExitInLobby();
}

}  // namespace flow
