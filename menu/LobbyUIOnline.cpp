// The menu's online screens: the online mode choice, hosting a room by code, joining by code,
// the search for an opponent (first other searching players, then the online bot), the
// online result with the rematch button, and the connection status. The command line's
// --host, --join and --search take the same paths once the lobby is reached.
#include <algorithm>
#include <cstdio>

#include "battle/SoundManager.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineServices.h"
#include "flow/ServerManager.h"
#include "menu/LobbyUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Sound.h"
#include "platform/net/Network.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace menu {

using flow::NetworkManager;
using platform::net::Network;

namespace {

void Show(const platform::Ref<platform::Object>& o, bool on) {
    if (platform::Object* obj = o.get()) obj->SetActive(on);
}

void Show(const platform::Ref<platform::Text>& t, bool on) {
    if (platform::Text* label = t.get()) label->object()->SetActive(on);
}

void Label(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* label = t.get()) label->text = s;
}

bool IsSearchOrBotRoom(const std::string& name) {
    return name.find("111") != std::string::npos || name.find("112") != std::string::npos;
}

}  // namespace

void LobbyUI::ButtonSound() {
    battle::SoundManager* snd = battle::SoundManager::Instance.get();
    platform::Sound::Play(engine(), snd ? snd->pressButton : std::string("PressButton"));
}

void LobbyUI::StartOnline() {
    engine().Service<Network>().AddListener(Token(), *this);
    if (NetworkManager* nm = NetworkManager::Instance.get())
        nm->backToLobby.Connect(Token(), [this] { BackToLobby(); });
    if (platform::Text* e = joinErrorText.get()) e->object()->SetActive(false);
    if (NetworkManager* nm = NetworkManager::Instance.get();
        nm && engine().Service<flow::SearchRetry>().againInLobby)
        SetScreen(searchScreen.get());
    StartRoutine(CheckConnectionStatus());
    StartRoutine(ServeConnectionStatusUpdate());
}

// ------------------------------------------------------------------ status

platform::Routine LobbyUI::CheckConnectionStatus() {
    for (;;) {
        co_await platform::WaitSeconds{0.3};
        NetworkManager* nm = NetworkManager::Instance.get();
        const bool ready = nm && nm->connectedToNetwork && nm->inLobby;
        const bool named = !nickNameInput || !nickNameInput->text.empty();
        SetInteractable(onlineModeButton, ready && named);
        SetInteractable(onlineHostButton, ready);
        SetInteractable(onlineJoinButton, ready);
        SetInteractable(onlineSearchButton, ready);
        const bool searching = nm && nm->isSearchingOnlineGame;
        Show(searchActiveCaption1, searching);
        Show(searchActiveCaption2, searching);
        Show(spinner, searching);
        SetInteractable(searchGameButton, ready && !Searching());
        if (flow::ServerManager* sm = flow::ServerManager::Instance.get())
            for (auto& l : serverSelectDisplays) Label(l, sm->GetServerName());
        if (nm)
            Label(connectionStatusText, ready ? std::string()
                                        : !nm->connectionProblem.empty()
                                            ? "Not connected: " + nm->connectionProblem
                                            : std::string("Connecting..."));
        UpdateOnlineNotes(ready, named);
        // The command line's online action, once per run, as soon as the lobby is reached.
        // A match found by the search that never began sends the player searching again.
        if (ready && nm && engine().Service<flow::SearchRetry>().againInLobby && !nm->InRoom() &&
            !Searching()) {
            engine().Service<flow::SearchRetry>().againInLobby = false;
            gameSearchProcess = StartRoutine(SearchRoutine());
        }
        const flow::GameOptions& opt = flow::GameOptions::Of(engine());
        if (ready && nm && !engine().Service<flow::CommandLineDriver>().actionDone && !nm->isOnlineBot &&
            !nm->InRoom()) {
            if (opt.host) {
                engine().Service<flow::CommandLineDriver>().actionDone = true;
                OnHostGame();
            } else if (!opt.join.empty()) {
                engine().Service<flow::CommandLineDriver>().actionDone = true;
                OnJoinGame();
                if (platform::InputField* in = codeTextInput.get()) in->SetText(opt.join);
                nm->JoinRoom(ToUpper(opt.join));
            } else if (opt.search) {
                engine().Service<flow::CommandLineDriver>().actionDone = true;
                OnButtonSearchGame();
                OnSearchRoom();
            }
        }
    }
}

platform::Routine LobbyUI::ServeConnectionStatusUpdate() {
    for (;;) {
        co_await platform::WaitSeconds{3};
        NetworkManager* nm = NetworkManager::Instance.get();
        if (!nm || !nm->connectedToNetwork) continue;
        Network& n = engine().Service<Network>();
        Label(usersCountDisplay,
              "Players online: " + std::to_string(n.PlayersOnMaster() + n.PlayersInRooms()));
    }
}

// ------------------------------------------------------------------ screens

void LobbyUI::OnOnlineModeButton() {
    ButtonSound();
    SetScreen(onlineModeScreen.get());
}

std::string LobbyUI::GenerateRoomCode() { return flow::GenerateRoomCode(); }

std::string LobbyUI::AcceptRoomCode(const std::string& prefix) const { return flow::AcceptRoomCode(prefix); }

void LobbyUI::OnHostGame() {
    ButtonSound();
    Label(codeText, ".....");
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    nm->CreateRoom(AcceptRoomCode(""), 2, 0);
    SetScreen(hostGameScreen.get());
    nm->inLobby = false;
}

void LobbyUI::OnJoinGame() {
    ButtonSound();
    if (platform::InputField* in = codeTextInput.get()) in->SetText("");
    SetInteractable(joinButton, false);
    if (platform::Text* e = joinErrorText.get()) e->object()->SetActive(false);
    SetScreen(joinGameScreen.get());
}

void LobbyUI::CodeInputUpdate() {
    platform::InputField* in = codeTextInput.get();
    // The error was about the code typed before.
    if (platform::Text* e = joinErrorText.get()) e->object()->SetActive(false);
    SetInteractable(joinButton, in && in->Length() > 4);
}

std::string LobbyUI::ToUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void LobbyUI::OnButtonJoinGame() {
    ButtonSound();
    platform::InputField* in = codeTextInput.get();
    if (NetworkManager* nm = NetworkManager::Instance.get(); nm && in) nm->JoinRoom(ToUpper(in->text));
}

void LobbyUI::OnButtonSearchGame() {
    ButtonSound();
    Show(searchResultText, false);
    SetScreen(searchScreen.get());
}

void LobbyUI::OnSearchRoom() {
    if (Searching()) return;
    engine().Service<flow::SearchRetry>().taken = 0;
    gameSearchProcess = StartRoutine(SearchRoutine());
}

std::vector<std::string> LobbyUI::JoinableRooms(const std::vector<platform::net::NetRoomInfo>& rooms,
                                                const std::string& excluded, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& r : rooms)
        if (r.playerCount == 1 && r.isOpen && r.name != excluded && r.name.find(prefix) != std::string::npos)
            out.push_back(r.name);
    return out;
}

bool LobbyUI::RoomsIterate(const std::string& excluded, const std::string& prefix) {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm || nm->InRoom() || joinPending_) return false;
    // Among several rooms one is drawn at random: searchers who all took the first of the list
    // would queue for one opponent while the others wait. A room this search could not join
    // (another searcher was quicker, its match began) is not asked again.
    std::vector<std::string> open = JoinableRooms(nm->curRoomList, excluded, prefix);
    std::erase_if(open, [&](const std::string& r) {
        return std::find(searchRefused_.begin(), searchRefused_.end(), r) != searchRefused_.end();
    });
    if (open.empty()) return false;
    joinPending_ = true;
    searchJoin_ = open[static_cast<std::size_t>(
        platform::Random::RangeInclusive(0, static_cast<int>(open.size()) - 1))];
    nm->JoinRoom(searchJoin_);
    return true;
}

platform::Routine LobbyUI::SearchRoutine() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) co_return;
    nm->isSearchingOnlineGame = true;
    searchRefused_.clear();
    const int randomTime = platform::Random::RangeInclusive(8, 11);
    // First other searching players' rooms... for a random 1 to 3 seconds, looked at four
    // times a second: two players who start searching together would otherwise both find
    // nothing, both open a room of their own at the same moment and never meet. With many
    // searchers a listed room is often taken before our join arrives: the next one is tried.
    const double firstPhase = platform::Random::Range(1.0f, 3.0f);
    for (double waited = 0; waited < firstPhase && !nm->InRoom(); waited += 0.25) {
        RoomsIterate("111", "111");
        co_await platform::WaitSeconds{0.25};
    }
    // A join on its way decides before the next step (a slow room service, a busy machine).
    for (int i = 0; joinPending_ && i < 50; ++i) co_await platform::WaitSeconds{0.2};
    // ...then a room of our own that they can find...
    if (!nm->InRoom()) {
        const std::string newRoom = AcceptRoomCode("111");
        nm->CreateRoom(newRoom, 2, 0);
        nm->inLobby = false;
        for (int i = 0; i < randomTime; ++i) co_await platform::WaitSeconds{1};
        nm->LeaveRoom();
        co_await platform::WaitSeconds{1};
        // ...and last the online bots' rooms, though a searcher who opened a room at the same
        // moment as we did and still waits in it comes first, once: after that only bots.
        const int attempts = platform::Random::RangeInclusive(4, 7);
        bool searcherTried = false;
        for (int i = 0; i < attempts && !nm->InRoom(); ++i) {
            const bool toSearcher = !searcherTried && RoomsIterate(newRoom, "111");
            searcherTried = searcherTried || toSearcher;
            if (!toSearcher) RoomsIterate(newRoom, "112");
            co_await platform::WaitSeconds{1};
            for (int k = 0; joinPending_ && k < 50; ++k) co_await platform::WaitSeconds{0.2};
        }
    }
    if (nm->InRoom()) {
        // In another player's room: its master client starts the match the moment it sees us
        // come in. When the other player leaves instead, OnPlayerLeftRoom searches again; a
        // master that neither starts nor leaves is given up on here.
        constexpr double kMatchStartWait = 15;
        for (double waited = 0; nm->InRoom() && waited < kMatchStartWait; waited += 0.5)
            co_await platform::WaitSeconds{0.5};
        if (nm->InRoom()) platform::LogWarning("online: the room's player did not start the match");
        SearchAgain("no match began in the room found");
        co_return;
    }
    SearchEndedAlone();
}

void LobbyUI::SearchEndedAlone() {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    nm->isSearchingOnlineGame = false;
    engine().Service<flow::SearchRetry>().againInLobby = false;
    const flow::GameOptions& opt = flow::GameOptions::Of(engine());
    if (opt.search && opt.exitAfterMatch) {
        // A search from the command line that ends alone ends the run.
        platform::LogWarning("online: the search found no opponent");
        engine().exitCode = 1;
        engine().quitRequested = true;
    } else {
        platform::LogInfo("online: the search found no opponent");
    }
}

void LobbyUI::SearchAgain(const std::string& why) {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    // Stopped first: this may be the search routine itself, which returns right after.
    gameSearchProcess.Stop();
    gameSearchProcess = {};
    joinPending_ = false;
    searchJoin_.clear();
    nm->LeaveRoom();
    if (!engine().Service<flow::SearchRetry>().Take()) {
        SearchEndedAlone();
        return;
    }
    platform::LogInfo("online: " + why + "; searching again");
    SetScreen(searchScreen.get());
    gameSearchProcess = StartRoutine(SearchRoutine());
}

void LobbyUI::StopSearch() {
    gameSearchProcess.Stop();
    gameSearchProcess = {};
    if (NetworkManager* nm = NetworkManager::Instance.get()) {
        nm->isSearchingOnlineGame = false;
        engine().Service<flow::SearchRetry>().againInLobby = false;
    }
}

void LobbyUI::BackToLobby() {
    StopSearch();
    ButtonSound();
    SetScreen(modeSelectScreen.get());
    if (NetworkManager* nm = NetworkManager::Instance.get()) nm->LeaveRoom();
}

void LobbyUI::BackToOnlineMode() {
    StopSearch();
    ButtonSound();
    SetScreen(onlineModeScreen.get());
    if (NetworkManager* nm = NetworkManager::Instance.get()) nm->LeaveRoom();
}

void LobbyUI::OnRestartOnlineScreen() {
    if (NetworkManager* nm = NetworkManager::Instance.get()) Label(winnerText, nm->winner);
    SetScreen(restartScreenOnline.get());
}

void LobbyUI::OnRejoinAcceptButton() {
    SetInteractable(restartButton, false);
    _rematchPressed = true;
    ButtonSound();
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm || !nm->InRoom()) return;
    if (nm->IsMasterClient()) {
        nm->HostReAccepted();
    } else if (auto* v = nm->object()->GetComponent<platform::net::NetworkView>()) {
        engine().Service<Network>().Rpc(*v, "RejoinAccepted", platform::net::RpcTarget::MasterClient);
    }
}

platform::Routine LobbyUI::PressRematchLater(double seconds) {
    co_await platform::WaitRealSeconds{seconds};
    platform::LogInfo("online: rematch pressed (--rematch)");
    OnRejoinAcceptButton();
}

// ------------------------------------------------------------------ what the player is told

std::string LobbyUI::OnlineHint(bool ready, bool named, const std::string& connectionProblem) {
    if (!named) return "Type a nickname to play online";
    if (ready) return "";
    // The line opens the region list then: the online screen, where the region button is, is
    // closed until a room service answers.
    if (!connectionProblem.empty()) return "Not connected: " + connectionProblem + " - tap for regions";
    return "Connecting to the room service... - tap for regions";
}

std::string LobbyUI::WinnerLine(const std::string& winnerName) {
    return winnerName.empty() ? "" : "Winner: " + winnerName;
}

std::string LobbyUI::OnlineVerdict(int crystalsEarned) {
    if (crystalsEarned == kOnlineWinnerCrystals) return "YOU WIN";
    return crystalsEarned > 0 ? "YOU LOSE" : "MATCH OVER";
}

std::string LobbyUI::JoinErrorLine(int code) {
    switch (static_cast<proto::Code>(code)) {
        case proto::Code::RoomFull:
            return "This room is full";
        case proto::Code::RoomClosed:
            return "This room is full: its match is on";
        default:
            return "No room can be joined with this code";
    }
}

std::string LobbyUI::OnlineEndNotice(const std::string& why) {
    // One line where the tagline is.
    auto starts = [&](const char* s) { return why.rfind(s, 0) == 0; };
    if (starts("the other player left after the match")) return "The other player left: no rematch";
    if (starts("the other player left before the match began"))
        return "The other player left before the start";
    if (starts("the other player left")) return "The other player left the match";
    if (starts("the connection was lost")) return "Connection lost: the match ended";
    if (starts("the game was paused")) return "The match ended in the background";
    return "The online match ended";
}

void LobbyUI::UpdateOnlineNotes(bool ready, bool named) {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    Label(onlineHintText, OnlineHint(ready, named, nm->connectionProblem));
    if (platform::Text* hint = onlineHintText.get())
        if (auto* b = hint->object()->GetComponent<platform::Button>()) b->SetEnabled(named && !ready);
    // A count from before a region change or a lost connection would mislead.
    if (!nm->connectedToNetwork) Label(usersCountDisplay, "");
    // A search that ended without an opponent says so until the next one starts.
    const bool searching = nm->isSearchingOnlineGame;
    if (searching) {
        Show(searchResultText, false);
    } else if (_wasSearching && !nm->InRoom()) {
        if (platform::Object* s = searchScreen.get(); s && s->ActiveSelf()) Show(searchResultText, true);
    }
    _wasSearching = searching;
    // The rematch needs the other player in the room and the connection.
    if (platform::Object* r = restartScreenOnline.get(); r && r->ActiveSelf()) {
        std::string status;
        if (!nm->connectedToNetwork) {
            status = "The connection was lost: no rematch";
        } else if (!nm->InRoom() || engine().Service<Network>().PlayerCount() < 2) {
            status = "The other player has left: no rematch";
        } else if (_rematchPressed) {
            status = "Waiting for the other player...";
        } else if (nm->IsMasterClient() && nm->reJoinAccepted) {
            status = "The other player wants a rematch";
        }
        if (!nm->connectedToNetwork || !nm->InRoom()) SetInteractable(restartButton, false);
        Label(rematchStatusText, status);
    }
}

// ------------------------------------------------------------------ regions

void LobbyUI::OnRegionButton() {
    ButtonSound();
    flow::ServerManager* sm = flow::ServerManager::Instance.get();
    platform::Object* panel = regionSelector.get();
    platform::Object* list = regionList.get();
    if (!sm || !panel || !list) return;
    // Made anew at every opening: the current region is marked, and the list is short.
    for (platform::Object* old : std::vector<platform::Object*>(list->Children())) {
        old->SetActive(false);
        engine().Destroy(old);
    }
    constexpr float kRowHeight = 72, kButtonHeight = 60;
    float y = kButtonHeight / 2;
    for (const flow::ServerEntry& region : sm->servers) {
        platform::Object* o = engine().Instantiate("Menu/Button", {}, 0, list);
        if (!o) return;
        o->name = "Region " + region.alias;
        if (auto* rt = o->GetComponent<platform::RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0.5f, 0.0f};
            rt->anchoredPosition = {0, y};
            rt->sizeDelta = {380, kButtonHeight};
        }
        y += kRowHeight;
        const bool current = region.alias == sm->GetServerAlias();
        if (auto* img = o->GetComponent<platform::Image>())
            img->sprite = current ? "button_primary" : "button_secondary";
        if (platform::Object* l = o->Find("Label"))
            if (auto* t = l->GetComponent<platform::Text>()) {
                t->text = region.name;
                t->fontSize = 24;
            }
        if (auto* b = o->GetComponent<platform::Button>()) {
            platform::Ref<LobbyUI> self = platform::MakeRef(this);
            b->onClick = [self, alias = region.alias] {
                flow::ServerManager* m = flow::ServerManager::Instance.get();
                LobbyUI* lobby = self.get();
                if (!m || !lobby) return;
                if (alias == m->GetServerAlias()) {
                    lobby->CloseRegionSelector();  // the region in use: nothing to change
                    return;
                }
                platform::LogInfo("online: region \"" + alias + "\" chosen");
                m->ChooseServer(alias);
                for (auto& label : lobby->serverSelectDisplays) Label(label, m->GetServerName());
            };
        }
    }
    // The region manager outlives the menu: it is told which panel to show and hide.
    sm->serverSelector = platform::MakeRef(panel);
    sm->ShowServerSelector();
}

void LobbyUI::CloseRegionSelector() {
    ButtonSound();
    Show(regionSelector, false);
}

// ------------------------------------------------------------------ notifications

void LobbyUI::OnCreatedRoom() {
    Network& n = engine().Service<Network>();
    Label(codeText, n.RoomName());
    if (flow::GameOptions::Of(engine()).host && !IsSearchOrBotRoom(n.RoomName())) {
        std::printf("room-code %s\n", n.RoomName().c_str());
        std::fflush(stdout);
    }
}

void LobbyUI::OnPlayerEnteredRoom(const platform::net::NetPlayer& player) {
    Network& n = engine().Service<Network>();
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm) return;
    // The search has found its opponent: its routine ends here, while isSearchingOnlineGame
    // stays set until the match starts, so that an opponent who goes away before that sends
    // this player searching again.
    // A match is for two players numbered 1 and 2: a third (a room with a larger limit, or one
    // who came in as the other player left) leaves by itself, and the two here play on.
    if (n.PlayerCount() > 2 || player.actorNumber > 2) {
        platform::LogInfo("online: player " + std::to_string(player.actorNumber) +
                          " entered a room for two; not a player of this match");
        return;
    }
    if (n.IsMasterClient()) {
        if (n.PlayerCount() > 1) {
            gameSearchProcess.Stop();
            gameSearchProcess = {};
            nm->ChangeSceneForAll("Fight");
        }
    } else {
        gameSearchProcess.Stop();
        gameSearchProcess = {};
    }
}

void LobbyUI::OnPlayerLeftRoom(const platform::net::NetPlayer& player) {
    NetworkManager* nm = NetworkManager::Instance.get();
    if (!nm || nm->isPlaying) return;
    // "Fight" is on its way: the match manager finds the other player gone when it starts.
    if (engine().Service<Network>().LoadingScene()) return;
    // A player who came into the room through the search is left alone before the match
    // (the opponent's own search left its room as we entered): it searches on. A hosted room,
    // the result screen and the online bot go back to the mode selection.
    if (nm->isSearchingOnlineGame && !nm->isOnlineBot) {
        SearchAgain("the other player left before the match began");
        return;
    }
    // A newcomer who was never part of the match goes without a word.
    if (player.actorNumber > 2) return;
    const bool onResult = restartScreenOnline && restartScreenOnline->ActiveSelf();
    BackToLobby();
    // The player waiting on the result screen learns why the rematch is gone.
    if (onResult && !nm->isOnlineBot) {
        ShowNotice(OnlineEndNotice("the other player left after the match"));
        if (platform::Object* s = modeSelectScreen.get())
            if (platform::Object* tag = s->Find("Tagline")) tag->SetActive(false);
    }
}

void LobbyUI::OnCreateRoomFailed(int code, const std::string& message) {
    // The search's own room (a name taken at the same moment): the search goes on.
    if (Searching()) {
        SearchAgain("the search's room could not be made");
        return;
    }
    BackToLobby();
}

void LobbyUI::OnJoinedRoom() {
    joinPending_ = false;
    Network& n = engine().Service<Network>();
    // A room made with a larger limit than two (by another client) can take a third player;
    // the two already there play their own match, so this player goes, as from a full room.
    if (n.PlayerCount() > 2 || n.LocalPlayer().actorNumber > 2) {
        const std::string room = n.RoomName();
        if (NetworkManager* nm = NetworkManager::Instance.get()) nm->LeaveRoom();
        OnJoinRoomFailed(int(proto::Code::RoomFull), "room '" + room + "' already holds two players");
        return;
    }
    searchJoin_.clear();
}

void LobbyUI::OnDisconnected(platform::net::DisconnectCause cause, const std::string& reason) {
    joinPending_ = false;
    searchJoin_.clear();
}

void LobbyUI::OnJoinRoomFailed(int code, const std::string& message) {
    joinPending_ = false;
    if (!searchJoin_.empty()) {
        // The search's own join: somebody was quicker, which is no error of the player's.
        platform::LogInfo("online: the search could not join room " + searchJoin_ + ": " + message);
        searchRefused_.push_back(searchJoin_);
        searchJoin_.clear();
        return;
    }
    if (platform::Text* e = joinErrorText.get()) {
        e->text = JoinErrorLine(code);
        e->object()->SetActive(true);
    }
    platform::LogWarning("online: cannot join the room: " + message);
    NetworkManager* nm = NetworkManager::Instance.get();
    const flow::GameOptions& opt = flow::GameOptions::Of(engine());
    // A join from the command line that fails ends the run when it was to end after a match.
    if (nm && !opt.join.empty() && opt.exitAfterMatch && !Searching()) {
        engine().exitCode = 1;
        engine().quitRequested = true;
    }
}

}  // namespace menu
