// The game flow controller: one persistent instance (Instance) that holds the mode of the
// running match, starts each mode with a clean match state (FreshStart), runs slow motion,
// marks the leader of score matches and ends local matches: it picks the winner, crowns it,
// records the awards and returns to "Lobby" 2 s (game time) later. Every operation takes its
// local path here. Online (NetworkManagerOnline.cpp) it also keeps the connection to the
// region's room service, runs the room operations and the rematch handshake and ends online
// matches as the master client decides. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Signal.h"
#include "platform/net/NetworkListener.h"
#include "progress/SaveLinks.h"

namespace platform {
template <class T>
class Fields;
}
namespace battle {
class BattlePlanet;
}
namespace progress {
struct LevelRecord;
}

namespace flow {

/// One player's standing at the end of a local match.
struct PlayerResult {
    int player = 0;  // 1 to 4, in the match manager's order
    int lives = 0;
    int score = 0;
};

/// The outcome of the last local match, as reported on the match-result line.
struct LocalMatchResult {
    std::string scene;
    int winner = 0;  // player number; 0 when no planet qualified
    std::vector<PlayerResult> players;
    double seconds = 0;  // game seconds from the mode start to the end
    int crystals = 0;    // blue crystals the match earned
    int winnerSkin = 0;
    int unlockedPlanet = 0;  // computer planet unlocked by beating it, else 0
    progress::StartScreen startScreen = progress::StartScreen::ModeSelectScreen;
    /// Campaign levels: the level's id and whether it was won (reported only with isLevel).
    bool isLevel = false;
    std::string level;
    bool won = false;
    /// {"scene":...,"winner":n,"players":[{"player":1,"lives":2,"score":0},...],"seconds":s}
    /// and, for campaign levels, "level":id,"won":bool.
    std::string ToJson() const;
};

class NetworkManager : public platform::Component, public platform::net::NetworkListener {
  public:
    static constexpr double kSlowScale = 0.3;
    static constexpr float kSlowSeconds = 3;
    static constexpr float kExitDelay = 2;

    static inline platform::PerEngineRef<NetworkManager> Instance;

    bool connectedToNetwork = false;
    /// The kind of the running or next match; the mode flags below derive from it. Local
    /// until online play starts a match.
    enum class MatchMode { Local, LocalAI, Training, Online };
    MatchMode mode = MatchMode::Local;
    /// The match is played on this device only (every mode but Online).
    bool IsLocalPlay() const { return mode != MatchMode::Online; }
    /// Against the computer (split screen "Fight2AI").
    bool IsAIChallenge() const { return mode == MatchMode::LocalAI; }
    /// A campaign level.
    bool IsTraining() const { return mode == MatchMode::Training; }
    std::string winner;
    bool gameEnded = false;
    bool reJoinAccepted = false;
    bool hostReAccepted = false;
    bool isPlaying = false;
    bool inLobby = false;
    bool isSearchingOnlineGame = false;
    bool isOnlineBot = false;  // scene data
    bool desirableDisconnect = false;
    /// The campaign level chosen in the menu (or on the command line).
    std::shared_ptr<const progress::LevelRecord> currentCampaignLevel;
    float timeSlowTimer = 0;
    bool timeChanged = false;
    /// The scene a campaign level returns to: "Lobby", or the level editor that started it
    /// (a try-out, which records and earns nothing).
    std::string trainingReturnScene = "Lobby";

    /// The last local match's outcome (valid once hasResult).
    bool hasResult = false;
    LocalMatchResult lastResult;

    static void Reflect(platform::Fields<NetworkManager>& f);

    /// The last room list of the lobby.
    std::vector<platform::net::NetRoomInfo> curRoomList;

    NetworkManager();
    ~NetworkManager() override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

    // --- online: connection and rooms ---
    /// Hosted rooms hold two players: a third who tries gets the room-full answer instead of
    /// breaking the match.
    void CreateRoom(const std::string& roomName, int maxPlayers = 2, int emptyRoomTtlMs = 0);
    void JoinRoom(const std::string& roomName);
    void LeaveRoom();
    bool InRoom() const;
    bool IsMasterClient() const;
    /// Switches to the region chosen in ServerManager.
    void Reconnect();
    /// Rematch handshake on the master client: the other peer's "RejoinAccepted", and its own.
    void RejoinAccepted();
    void HostReAccepted();
    /// The room's master client sends every peer to a scene ("ChangeScene"); outside a room
    /// it is a plain scene change.
    void ChangeSceneForAll(const std::string& sceneName);
    /// "ChangeScene" as it arrives: only from the master client, only to "Fight" or "Lobby".
    void ChangeSceneOnline(const std::string& sceneName);
    /// On the master client when a planet lost its last life: "StopGame" to all, once.
    void SendStopGame();
    /// Receives the controller's remote calls (once per run).
    static void RegisterRpcs();
    /// The menu connects while it lives: back to its mode selection (LobbyUI.BackToLobby).
    platform::Signal<> backToLobby;

    // --- online: end of a match (remote calls) ---
    void StopGame();
    void SetWinnerNameOnline(const std::string& value);
    void SendCrystalsToPlayer(int playerId);
    void MovePlayersToStartScreen();
    /// "MovePlayersToStartScreen" as it arrives: only from the master client.
    void MovePlayersToStartScreenOnline();

    // --- notifications of the network client ---
    void OnConnectedToMaster() override;
    void OnDisconnected(platform::net::DisconnectCause cause, const std::string& reason) override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<platform::net::NetRoomInfo>& rooms) override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnPlayerLeftRoom(const platform::net::NetPlayer& player) override;
    void OnReclaimed(bool found, const std::vector<SettledCall>& calls) override;
    /// The application went to the background (true) or came back (false): paused, it
    /// leaves the room service, and an online match ends for this player without a result;
    /// resumed, it connects again.
    void OnApplicationPause(bool paused);

    /// The last connection problem in words for the menu ("" when none).
    std::string connectionProblem;
    /// "Fight" was reached, but the other player is gone (or never came) before the match
    /// began: a match found by the search searches again (SearchRetry), any other ends
    /// without a result.
    void MatchNeverBegan(const std::string& why);

    // --- mode starts (each first calls FreshStart) ---
    void StartLocalGame();
    void StartLocalAIGame();
    void StartTraining();
    void StartOnlineGame();
    void FreshStart();

    // --- slow motion ---
    void SlowTime();
    void NormalTime();
    /// The slow-time bonus: slow motion for everybody.
    void ManageSlowTime();

    /// Score matches: the small crown goes to the leader (earliest of equal top scores).
    void UpdateLeader();
    /// Ends a local match; a second call for the same match is ignored.
    void StopLocalGame();
    /// Ends a campaign level (1 won, 0 lost) and returns to "Lobby" at once. A first win of
    /// the level records it, credits its crystals and unlocks its planet; a second call for
    /// the same level is ignored.
    void StopTraining(int isWin);
    /// A local match that cannot be played (a planet or its shot cannot be made): says why,
    /// awards and counts nothing, and returns to the mode selection at once. With
    /// --exit-after-match the game then exits with status 1.
    void AbortLocalMatch(const std::string& why);
    /// A campaign level that cannot be played: the menu reopens on the campaign map with the
    /// message; from the command line the run ends with exit code 2.
    void RefuseTraining(const std::string& why, bool fromCommandLine);

    void ChangeScene(const std::string& sceneName);
    void OnButtonStartLocal2();
    void OnButtonStartLocal4();
    void OnButtonStartAI2();

    /// The winner of a local match among planets in player order, by the rules of the
    /// match kind: highest score in score matches, most lives left otherwise (a planet
    /// without lives never wins); the earliest planet wins ties. -1 when none qualifies.
    static int PickWinner(const std::vector<battle::BattlePlanet*>& planets);

  private:
    platform::Routine Salute(platform::Ref<battle::BattlePlanet> winnerPlanet);
    platform::Routine DelayedExit();
    /// The result screen's words for a finished local match.
    void ResultTexts(const std::vector<battle::BattlePlanet*>& planets, const battle::BattlePlanet* won,
                     std::string& title, std::string& detail) const;
    void Award(const std::vector<battle::BattlePlanet*>& planets, battle::BattlePlanet* won);
    void Report(const std::vector<battle::BattlePlanet*>& planets, int winnerIndex);
    void RecordFirstWin(const progress::LevelRecord& level);
    void JoinNetwork();
    void Connect();
    platform::Routine ReconnectLater(double seconds);
    /// The online match ends for this peer without a result: back to the mode selection.
    void EndWithoutResult(const std::string& why);
    platform::Routine DelayedConnect();
    platform::Routine UpdateConnection();
    platform::Routine ChangeSceneDelayed();
    /// Pays this peer for an online match (25 crystals to the winner's peer, 1 to the other),
    /// counts it and prints its result line.
    void PayOnline(bool mine, int winnerId, int me, const std::string& room);
    void ReportOnline(int winnerId, int crystals, int me, const std::string& room);
    /// The link was cut while the match's outcome was open: asks the room service for it
    /// (AwaitOutcome) instead of ending at once. False when there is nothing to ask about.
    bool SettleCutMatch();
    platform::Routine AwaitOutcome();
    /// How many seconds a cut-off match waits for the room service to tell its outcome.
    static constexpr int kOutcomeWaitSeconds = 20;

    double _matchStart = 0;
    bool _matchStopped = false;

    // The engine's match flow while this is the instance.
    struct Links final : battle::MatchFlow {
        explicit Links(NetworkManager& m) : nm(m) {}
        bool IsLocal() const override { return nm.IsLocalPlay(); }
        bool IsTraining() const override { return nm.IsTraining(); }
        float TimeSlowTimer() const override { return nm.timeSlowTimer; }
        void StopLocalGame() override { nm.StopLocalGame(); }
        void StopOnlineGame() override { nm.SendStopGame(); }
        bool IsMasterClient() const override { return !nm.IsLocalPlay() && nm.IsMasterClient(); }
        void StopTraining(int isWin) override { nm.StopTraining(isWin); }
        void UpdateLeader() override { nm.UpdateLeader(); }
        void ManageSlowTime() override { nm.ManageSlowTime(); }
        NetworkManager& nm;
    };
    Links links_{*this};
    bool _crystalsSent = false;
    bool _stopSent = false;
};

/// Five capital letters: the code a player reads out to a friend.
std::string GenerateRoomCode();
/// `prefix` and a fresh code that no room in the current list has yet.
std::string AcceptRoomCode(const std::string& prefix);

}  // namespace flow
