#include "flow/NetworkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "battle/BattlePlanet.h"
#include "battle/NetCalls.h"
#include "flow/GameManagerLocal2.h"
#include "flow/GameOptions.h"
#include "flow/OnlineServices.h"
#include "platform/core/Device.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Storage.h"
#include "platform/net/Network.h"
#include "progress/LevelRecord.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"

namespace flow {

using battle::BattlePlanet;
using progress::SaveLinks;
using progress::StartScreen;

std::string LocalMatchResult::ToJson() const {
    nlohmann::ordered_json j;
    j["scene"] = scene;
    j["winner"] = winner;
    j["players"] = nlohmann::ordered_json::array();
    for (const PlayerResult& p : players)
        j["players"].push_back({{"player", p.player}, {"lives", p.lives}, {"score", p.score}});
    j["seconds"] = std::round(seconds * 1000.0) / 1000.0;
    if (isLevel) {
        j["level"] = level;
        j["won"] = won;
    }
    return j.dump();
}

void NetworkManager::Reflect(platform::Fields<NetworkManager>& f) {
    f("isOnlineBot", &NetworkManager::isOnlineBot);
}

void NetworkManager::Awake() {
    engine().targetFrameRate = 60;
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    platform::Install<battle::MatchFlow>(engine(), static_cast<battle::MatchFlow*>(&links_), Token());
    JoinNetwork();
}

// ------------------------------------------------------------------ mode starts

void NetworkManager::StartLocalGame() {
    FreshStart();
    mode = MatchMode::Local;
}

void NetworkManager::StartLocalAIGame() {
    FreshStart();
    mode = MatchMode::LocalAI;
}

void NetworkManager::StartTraining() {
    FreshStart();
    mode = MatchMode::Training;
}

void NetworkManager::StartOnlineGame() {
    const bool searched = isSearchingOnlineGame;
    FreshStart();
    mode = MatchMode::Online;
    engine().Service<SearchRetry>().matchFromSearch = searched;
}

void NetworkManager::FreshStart() {
    winner.clear();
    mode = MatchMode::Online;
    gameEnded = false;
    reJoinAccepted = false;
    hostReAccepted = false;
    isPlaying = true;
    platform::Device::KeepScreenOn(engine(), true);
    // The desktop window never dims the screen, so there is no sleep timeout to lift.
    isSearchingOnlineGame = false;
    engine().Service<SearchRetry>().matchFromSearch = false;
    engine().Service<SearchRetry>().againInLobby = false;
    SaveLinks::ResetRound(engine());
    engine().timeScale = 1;
    _matchStart = engine().Time();
    _matchStopped = false;
    _stopSent = false;
    _crystalsSent = false;
    hasResult = false;
}

// ------------------------------------------------------------------ slow motion

void NetworkManager::SlowTime() {
    timeSlowTimer += kSlowSeconds;
    timeChanged = true;
    engine().timeScale = kSlowScale;
}

void NetworkManager::NormalTime() {
    timeSlowTimer = 0;
    timeChanged = false;
    engine().timeScale = 1;
}

void NetworkManager::ManageSlowTime() { battle::net::Run(*this, "SlowTime", &NetworkManager::SlowTime); }

void NetworkManager::FixedUpdate() {
    // Counted in real time, so slow motion lasts 3 real seconds however slow the game runs.
    if (timeSlowTimer > 0) timeSlowTimer -= static_cast<float>(engine().FixedUnscaledDeltaTime());
    if (timeSlowTimer <= 0 && timeChanged) battle::net::Run(*this, "NormalTime", &NetworkManager::NormalTime);
}

void NetworkManager::Update() {
    if (CommandLineDriver* driver = engine().FindService<CommandLineDriver>()) {
        const OnlineSession* session = engine().FindService<OnlineSession>();
        driver->Update(session && session->ServesHere());
    }
}

// ------------------------------------------------------------------ leader and winner

void NetworkManager::UpdateLeader() {
    if (IsTraining()) return;
    GameManagerLocal2* gm = GameManagerLocal2::Instance.get();
    if (!gm) return;
    std::vector<BattlePlanet*> planets = gm->Planets();
    if (planets.empty() || !planets.front()->scoreMode) return;  // lives matches show no leader
    for (BattlePlanet* p : planets) p->HideSmallCrown();
    BattlePlanet* leader = nullptr;
    int best = -1000000;
    for (BattlePlanet* p : planets)
        if (p->health.scores > best) {
            best = p->health.scores;
            leader = p;
        }
    if (leader) leader->ShowSmallCrown();
}

int NetworkManager::PickWinner(const std::vector<BattlePlanet*>& planets) {
    if (planets.empty()) return -1;
    bool byScore = planets.front()->scoreMode;
    int best = byScore ? -1000000 : 0;
    int w = -1;
    for (std::size_t i = 0; i < planets.size(); ++i) {
        int v = byScore ? planets[i]->health.scores : planets[i]->health.curHealth;
        if (v > best) {
            best = v;
            w = static_cast<int>(i);
        }
    }
    return w;
}

// ------------------------------------------------------------------ end of a local match

void NetworkManager::StopLocalGame() {
    // Two planets may lose their last lives in one physics step; the first call decides.
    if (_matchStopped) return;
    _matchStopped = true;
    SaveLinks::FirstGameCompleted(engine());
    platform::Device::KeepScreenOn(engine(), false);
    isPlaying = false;

    GameManagerLocal2* gm = GameManagerLocal2::Instance.get();
    if (!gm) {
        StartRoutine(DelayedExit());
        return;
    }
    std::vector<BattlePlanet*> planets = gm->Planets();
    int w = PickWinner(planets);
    for (BattlePlanet* p : planets) p->DisablePlanetOnFinish();
    BattlePlanet* won = w >= 0 ? planets[static_cast<std::size_t>(w)] : nullptr;
    Award(planets, won);
    lastResult.isLevel = false;
    lastResult.startScreen = IsAIChallenge()
                                 ? StartScreen::AI2Mode
                                 : (gm->split4 ? StartScreen::Split4Mode : StartScreen::Split2Mode);
    Report(planets, w);
    if (won) {
        won->ShowCrown();
        StartRoutine(Salute(platform::MakeRef(won)));
    }
    StartRoutine(DelayedExit());
}

namespace {
const char* SeatName(std::size_t index, std::size_t players) {
    static const char* two[] = {"bottom seat", "top seat"};
    static const char* four[] = {"bottom left", "bottom right", "top right", "top left"};
    if (players == 2 && index < 2) return two[index];
    if (players == 4 && index < 4) return four[index];
    return "";
}
}  // namespace

void NetworkManager::ResultTexts(const std::vector<BattlePlanet*>& planets, const BattlePlanet* won,
                                 std::string& title, std::string& detail) const {
    title.clear();
    detail.clear();
    if (IsAIChallenge()) {
        // The human is told how they did, not which planet won.
        title = won && !won->isBot ? "YOU WIN" : "YOU LOSE";
        return;
    }
    std::size_t w = planets.size();
    for (std::size_t i = 0; i < planets.size(); ++i)
        if (planets[i] == won) w = i;
    if (w == planets.size()) {
        title = "NO WINNER";
    } else {
        title = "PLAYER " + std::to_string(w + 1) + " WINS";
        // Only the device's own player has a nickname.
        const std::string nick = w == 0 ? platform::Settings().GetString("NickName", "") : "";
        detail = nick.empty() ? SeatName(w, planets.size()) : nick + " \u00b7 " + SeatName(w, planets.size());
    }
    if (planets.empty() || !planets.front()->scoreMode) return;
    std::vector<std::size_t> order(planets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return planets[a]->health.scores > planets[b]->health.scores;
    });
    detail.clear();
    // Equal top scores: the earliest seat of them takes the crown, and the screen says why.
    std::size_t tied = 0;
    if (won)
        for (const BattlePlanet* p : planets) tied += p->health.scores == won->health.scores ? 1 : 0;
    if (tied > 1) title = "TIE! " + title;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const std::size_t i = order[rank];
        if (!detail.empty()) detail += "\n";
        detail += std::to_string(rank + 1) + ". Player " + std::to_string(i + 1) + " (" +
                  SeatName(i, planets.size()) + ")  " + std::to_string(planets[i]->health.scores);
    }
}

void NetworkManager::Award(const std::vector<BattlePlanet*>& planets, BattlePlanet* won) {
    progress::LocalResultValues rv;
    ResultTexts(planets, won, rv.title, rv.detail);
    rv.isLocal = true;
    rv.skinId = won ? won->skinId : (planets.empty() ? 1 : planets.front()->skinId);
    lastResult.unlockedPlanet = 0;
    if (IsAIChallenge() && won && !won->isBot) {
        // The player beat the computer: its planet's prize, and its planet is unlocked.
        for (BattlePlanet* p : planets) {
            if (p == won || !p->isBot) continue;
            std::vector<int> owned = SaveLinks::AvailablePlanets(engine());
            bool had = std::find(owned.begin(), owned.end(), p->id) != owned.end();
            // The save first, the statistics after: a game killed in between never counts
            // crystals or a win the save did not get.
            SaveLinks::AddAndSaveCrystals(engine(), p->scoreForWin);
            SaveLinks::SaveProgress(engine());
            if (!had) {
                SaveLinks::UnlockPlanet(engine(), p->id);
                SaveLinks::SaveProgress(engine());
                lastResult.unlockedPlanet = p->id;
            }
            SaveLinks::CountLocalGame(engine(), {p->scoreForWin, true, true});
            rv.crystalsCount = p->scoreForWin;
            rv.yellowCrystalsCount = SaveLinks::YellowCrystalsOnRound(engine());
            SaveLinks::SetStartScreen(engine(), StartScreen::AI2Mode);
            SaveLinks::SetLocalResult(engine(), rv);
        }
    } else {
        // A two- or four-player match, or the computer won (or nobody): one crystal.
        SaveLinks::AddAndSaveCrystals(engine(), 1);
        SaveLinks::CountLocalGame(engine(), {1, IsAIChallenge(), false});
        rv.crystalsCount = 1;
        rv.yellowCrystalsCount = SaveLinks::YellowCrystalsOnRound(engine());
        if (IsAIChallenge()) SaveLinks::SetStartScreen(engine(), StartScreen::AI2Mode);
        SaveLinks::SetLocalResult(engine(), rv);
    }
    lastResult.crystals = rv.crystalsCount;
    lastResult.winnerSkin = rv.skinId;
}

void NetworkManager::Report(const std::vector<BattlePlanet*>& planets, int winnerIndex) {
    lastResult.scene = engine().SceneName();
    lastResult.winner = winnerIndex + 1;
    lastResult.players.clear();
    for (std::size_t i = 0; i < planets.size(); ++i)
        lastResult.players.push_back(
            {static_cast<int>(i) + 1, planets[i]->health.curHealth, planets[i]->health.scores});
    lastResult.seconds = engine().Time() - _matchStart;
    hasResult = true;
    std::printf("match-result %s\n", lastResult.ToJson().c_str());
    std::fflush(stdout);
    if (GameOptions::Of(engine()).exitAfterMatch) engine().Service<CommandLineDriver>().ExitInLobby();
}

platform::Routine NetworkManager::Salute(platform::Ref<BattlePlanet> winnerPlanet) {
    for (int i = 0; i < 16; ++i) {
        BattlePlanet* p = winnerPlanet.get();
        if (!p) co_return;
        platform::Vec3 pos = p->object()->Position();
        pos.x += platform::Random::Range(-2, 2);
        pos.y += platform::Random::Range(-2, 2);
        platform::Color c{platform::Random::Range(0, 1), platform::Random::Range(0, 1),
                          platform::Random::Range(0, 1), 1};
        if (progress::PrefabManager* pm = progress::PrefabManager::Instance.get()) pm->MakeSparks(pos, c);
        co_await platform::WaitSeconds{0.1};
    }
}

platform::Routine NetworkManager::DelayedExit() {
    co_await platform::WaitSeconds{kExitDelay};
    ChangeScene("Lobby");
}

void NetworkManager::StopTraining(int isWin) {
    // The win criterion and the player's last life can land in the same physics step; the
    // first call decides.
    if (_matchStopped) return;
    _matchStopped = true;
    SaveLinks::FirstGameCompleted(engine());
    platform::Device::KeepScreenOn(engine(), false);
    isPlaying = false;
    const bool tryOut = trainingReturnScene != "Lobby";
    auto& rv = *progress::SaveManager::RestartValue;
    if (!tryOut) {
        rv.StartScreen = StartScreen::Campaign;
        rv.isCampaignLevelWin = isWin != 0;
        rv.campaignMessage.clear();
        if (isWin && currentCampaignLevel) RecordFirstWin(*currentCampaignLevel);
    }

    std::vector<BattlePlanet*> planets;
    int campaignPlayer = -1;
    for (BattlePlanet* p : engine().FindAll<BattlePlanet>()) {
        if (p->isCampaignPlayer && campaignPlayer < 0) campaignPlayer = static_cast<int>(planets.size());
        planets.push_back(p);
    }
    for (BattlePlanet* p : planets) p->DisablePlanetOnFinish();
    lastResult.isLevel = true;
    lastResult.level = currentCampaignLevel ? currentCampaignLevel->_levelDescription.id : std::string();
    lastResult.won = isWin != 0;
    lastResult.crystals = rv.CrystalsCount;
    lastResult.unlockedPlanet = rv.winShieldId;
    lastResult.startScreen = StartScreen::Campaign;
    Report(planets, isWin ? campaignPlayer : -1);
    ChangeScene(trainingReturnScene);
}

void NetworkManager::RecordFirstWin(const progress::LevelRecord& record) {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    const progress::saved::LevelDescription& level = record._levelDescription;
    if (!sm || sm->HasLevelCompleteRecord(level.id)) return;  // a level won again gives nothing
    auto& rv = *progress::SaveManager::RestartValue;
    rv.CrystalsCount += level.winBlueCrystals;
    rv.YellowCrystalsCount += level.winYellowCrystals;
    // What the result screen shows as earned is the player's: it goes to the balance too.
    sm->crystalsCount += level.winBlueCrystals;
    sm->yellowCrystalsCount += level.winYellowCrystals;
    if (level.winShieldId != 0 && sm->UnlockPlanet(level.winShieldId)) rv.winShieldId = level.winShieldId;
    // Records the level and saves everything above with it.
    sm->SaveLevelCompleteRecord(level.id);
}

void NetworkManager::RefuseTraining(const std::string& why, bool fromCommandLine) {
    isPlaying = false;
    _matchStopped = true;
    platform::Device::KeepScreenOn(engine(), false);
    if (fromCommandLine && engine().Config().headless) {
        engine().exitCode = 2;
        engine().quitRequested = true;
        return;
    }
    auto& rv = *progress::SaveManager::RestartValue;
    if (trainingReturnScene == "Lobby") {
        rv.StartScreen = StartScreen::Campaign;
        rv.isCampaignLevelWin = false;
        rv.campaignMessage = why;
    }
    ChangeScene(trainingReturnScene);
}

void NetworkManager::AbortLocalMatch(const std::string& why) {
    if (_matchStopped) return;
    _matchStopped = true;
    platform::LogError(engine().SceneName() + ": the match cannot be played: " + why + "; back to the menu");
    platform::Device::KeepScreenOn(engine(), false);
    isPlaying = false;
    SaveLinks::SetStartScreen(engine(), StartScreen::ModeSelectScreen);
    progress::SaveManager::RestartValue->matchMessage = why;
    if (GameOptions::Of(engine()).exitAfterMatch) engine().Service<CommandLineDriver>().ExitInLobby(true);
    ChangeScene("Lobby");
}

// ------------------------------------------------------------------ scenes

void NetworkManager::ChangeScene(const std::string& sceneName) {
    // Through the network client, which holds what arrives for the new scene until it has
    // loaded; offline it is a plain load.
    platform::net::Network& n = engine().Service<platform::net::Network>();
    // No one may join a room once its match has begun: "Fight" has no menu to start a match
    // for the newcomer, who would wait in it for good; after the match the room is the two
    // players' for a rematch, and a player left alone there leaves it (OnPlayerLeftRoom). A
    // searcher who joined it then would find a peer on its way out and the last match's calls.
    if (sceneName == "Fight") n.SetRoomOpen(false);
    const double late = GameOptions::Of(engine()).slowLoad;
    if (sceneName == "Fight" && late > 0) {
        platform::LogInfo("online: loading \"Fight\" " + std::to_string(late) + " s late (--slow-load)");
        n.LoadSceneAfter(sceneName, late);
        return;
    }
    n.LoadScene(sceneName);
}

void NetworkManager::OnButtonStartLocal2() {
    if (mode == MatchMode::Online) mode = MatchMode::Local;
    LeaveRoom();  // a match on this device ends any room the player was still in
    ChangeScene("Fight2Local");
}

void NetworkManager::OnButtonStartLocal4() {
    if (mode == MatchMode::Online) mode = MatchMode::Local;
    LeaveRoom();  // a match on this device ends any room the player was still in
    ChangeScene("Fight4Local");
}

void NetworkManager::OnButtonStartAI2() {
    if (mode == MatchMode::Online) mode = MatchMode::Local;
    LeaveRoom();  // a match on this device ends any room the player was still in
    ChangeScene("Fight2AI");
}

std::string GenerateRoomCode() {
    std::string code;
    for (int i = 0; i < 5; ++i) code += static_cast<char>('A' + platform::Random::RangeInclusive(0, 25));
    return code;
}

std::string AcceptRoomCode(const std::string& prefix) {
    NetworkManager* nm = NetworkManager::Instance.get();
    for (;;) {
        std::string name = prefix + GenerateRoomCode();
        if (!nm) return name;
        bool taken = false;
        for (const auto& r : nm->curRoomList) taken = taken || r.name == name;
        if (!taken) return name;
    }
}

}  // namespace flow
