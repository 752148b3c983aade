// The main menu of the scene "Lobby": every menu screen as a child object, exactly one shown
// at a time (SetScreen). At start it opens the screen the last match named
// (RestartValues.StartScreen) with that match's result. The ready screens start their match
// once every player has pressed ready; a pressed ready button stays disabled until its screen
// opens again. Every screen change stores the nickname under "NickName". Buttons reach the
// handlers through the interface actions "LobbyUI.<Operation>". One per scene (Instance).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/net/NetworkListener.h"

namespace platform {
class Button;
class Image;
class InputField;
class Text;
template <class T>
class Fields;
}  // namespace platform
namespace menu {
class SkinIdUI;
class CampaignInfo;
}  // namespace menu
namespace progress {
struct LevelRecord;
}

namespace menu {

class LobbyUI : public platform::Component, public platform::net::NetworkListener {
  public:
    // --- the screens, in the order SetScreen hides them is listed in Screens() ---
    platform::Ref<platform::Object> modeSelectScreen, onlineModeScreen, hostGameScreen, joinGameScreen,
        restartScreen, searchScreen, restartScreenOnline, skinSelectScreen, abilitySelectScreen,
        localModesScreen, splitModesScreen, split2Mode, split4Mode, AI2Mode, CampaignsSelect, restartCampaign,
        Campaign01;
    /// The map of the second campaign (a screen like Campaign01).
    platform::Ref<platform::Object> Campaign02;
    platform::Ref<platform::Object> settingsScreen;  // sound, music, full screen, keys
    /// The two-player screen's top half, turned for the player sitting opposite; shown with split2Mode.
    platform::Ref<platform::Object> split2Top;
    /// The four-player screen's top half (players 3 and 4), turned likewise; shown with split4Mode.
    platform::Ref<platform::Object> split4Top;
    platform::Ref<platform::Button> onlineModeButton, localModeButton;
    platform::Ref<platform::InputField> nickNameInput;
    platform::Ref<platform::Text> playerNameHostText, playerNameClientText, playerNameSearchText;
    /// What "SendCrystalsToPlayer" gives the winner's peer of an online match (the other peer gets 1).
    static constexpr int kOnlineWinnerCrystals = 25;
    // online result screen: the verdict for this peer ("YOU WIN") over the winner's name
    platform::Ref<platform::Text> onlineResultTitle;
    platform::Ref<platform::Text> winnerText, crystalEarnedOnline, yellowCrystalEarnedOnline,
        crystalDisplayOnline, yellowCrystalDisplayOnline;
    platform::Ref<platform::Button> restartButton;
    // local result screen
    platform::Ref<platform::Image> winImageLocal;
    /// The local result's title and the seat, nickname or scoreboard under it.
    platform::Ref<platform::Text> resultTitle;
    platform::Ref<platform::Text> resultDetail;
    float _titleFontSize = 0;
    platform::Ref<platform::Text> crystalsEarnedLocal, yellowCrystalsEarnedLocal, crystalsDisplayLocal,
        yellowCrystalsDisplayLocal;
    platform::Ref<menu::SkinIdUI> lobbySkinIdUI;
    bool skinOrAbility = true;
    bool ready1 = false, ready2 = false;
    platform::Ref<platform::Button> ready1Button, ready2Button;
    bool ready4s1 = false, ready4s2 = false, ready4s3 = false, ready4s4 = false;
    platform::Ref<platform::Button> ready4s1Button, ready4s2Button, ready4s3Button, ready4s4Button;
    // campaign result screen
    platform::Ref<platform::Text> crystalsEarnedCampaign, yellowCrystalsEarnedCampaign,
        crystalsDisplayCampaign, yellowCrystalsDisplayCampaign, campaignRestartCaption;
    platform::Ref<platform::Image> campaignRestartImage;
    platform::Ref<platform::Object> campaignAdditionalSpawner;
    platform::Ref<platform::Object> campaignAdditionalBonusObject;
    /// The won planet's name under its picture on the campaign result screen.
    platform::Ref<platform::Text> campaignRewardCaption;
    // the level offer (filled by CampaignLevel) and the campaign pop-up
    platform::Ref<platform::Object> levelPopup;
    platform::Ref<platform::Text> levelName, levelDescription, levelGoal, levelReward;
    platform::Ref<platform::Object> campaignPopup;
    platform::Ref<platform::Text> campaignName, campaignDescription;
    platform::Ref<platform::Object> campaignImage;
    platform::Ref<platform::Object> campaignUIAnim;
    /// A line over the campaign map: why a level was refused.
    platform::Ref<platform::Text> campaignNotice;
    /// The main screen's crystal counts, refreshed at every screen change.
    platform::Ref<platform::Text> crystalsDisplayMain, yellowCrystalsDisplayMain;

    // --- online screens ---
    platform::Ref<platform::Button> onlineHostButton, onlineJoinButton, onlineSearchButton, joinButton,
        searchGameButton;
    platform::Ref<platform::Text> codeText, joinErrorText, usersCountDisplay;
    platform::Ref<platform::InputField> codeTextInput;
    platform::Ref<platform::Object> searchActiveCaption1, searchActiveCaption2, spinner;
    /// Labels that show the region's name.
    std::vector<platform::Ref<platform::Text>> serverSelectDisplays;
    /// A line on the online screens that says why the game is not connected.
    platform::Ref<platform::Text> connectionStatusText;
    platform::RoutineHandle gameSearchProcess;
    /// The region list over the online screens (one button per region, made when it opens)
    /// and the place of its buttons.
    platform::Ref<platform::Object> regionSelector, regionList;
    /// On the search screen: shown when a search ended without an opponent.
    platform::Ref<platform::Text> searchResultText;
    /// Under the rematch button: waiting for the other player, or why no rematch can come.
    platform::Ref<platform::Text> rematchStatusText;
    /// Under the main screen's ONLINE button: why it cannot be opened yet.
    platform::Ref<platform::Text> onlineHintText;

    static inline platform::PerEngineRef<LobbyUI> Instance;

    static void Reflect(platform::Fields<LobbyUI>& f);

    void Awake() override;
    void Start() override;

    /// The screen the menu opens on for the stored StartScreen (filling its result labels).
    platform::Object* StartScreenObject();
    /// Shows a one-line notice (why a match or level was not played) on the screen about to open.
    void ShowNotice(const std::string& text);
    void SetScreen(platform::Object* screen);
    /// The screen shown now (null when none).
    platform::Object* CurrentScreen() const;

    void OnBackToMain();
    void OnButtonLocalModes();
    void OnSplitModesButton();
    void OnSplit2Button();
    void OnSplit4Button();
    void OnSettingsButton();
    void OnButtonAi2();
    void OnSkinSelectButton();
    void SkinSelectButton();
    void AbilitySelectButton();
    void LoadSkin();
    void OnRestartButton();
    void ExitApplication();
    /// The match against the computer (through the game flow controller).
    void OnButtonStartAI2();

    // --- campaigns ---
    void OnButtonCampaigns();
    /// Opens the pop-up of a campaign: its title, text and picture; remembers it as current.
    void SetCampaign(CampaignInfo* info);
    void StartCampaign();
    void CancelCampaign();
    /// The current campaign's map, if there is one.
    void BackToCampaign();
    void LoadCurrentCampaign();
    /// The map screen of campaign index (1 or 2), null for any other.
    platform::Object* GetCampaign(int index) const;
    /// 1 or 2 for the map screens, -1 for any other object.
    int GetCampaignIndex(const platform::Object* cmp) const;
    /// Plays the level chosen on the map.
    void LoadCampaignLevel();
    void HideLevelPopUp();
    /// The level editor (scene "LevelEditor").
    void OpenLevelEditor();
    /// The offer of a level: name, text, goal and first-win reward.
    void ShowLevelOffer(const progress::LevelRecord& level, bool completed);

    // --- ready flags (setting one disables its button; a full set starts the match) ---
    void SetReady1(bool v);
    void SetReady2(bool v);
    void SetReady4S1(bool v);
    void SetReady4S2(bool v);
    void SetReady4S3(bool v);
    void SetReady4S4(bool v);

    // --- online ---
    void OnOnlineModeButton();
    void OnHostGame();
    void OnJoinGame();
    /// On every change of the code input: the join button takes five characters or more.
    void CodeInputUpdate();
    void OnButtonJoinGame();
    void OnButtonSearchGame();
    void OnSearchRoom();
    void BackToLobby();
    void BackToOnlineMode();
    void OnRestartOnlineScreen();
    void OnRejoinAcceptButton();
    /// The online screen's region button: the list of regions, the current one marked; a tap
    /// on one chooses it (ServerManager::ChooseServer).
    void OnRegionButton();
    void CloseRegionSelector();
    /// Why the ONLINE button is closed: no nickname yet, or no room service yet ("" when open).
    static std::string OnlineHint(bool ready, bool named, const std::string& connectionProblem);
    /// The online result's line under the verdict: "Winner: " and the winner's nickname; none
    /// for a winner without one (the verdict says it all).
    static std::string WinnerLine(const std::string& winnerName);
    /// The online result's title for this peer, from the crystals it earned: the winner's 25
    /// say "YOU WIN", the other player's 1 "YOU LOSE"; none (no award came) "MATCH OVER".
    static std::string OnlineVerdict(int crystalsEarned);
    /// The player's words for why an online match ended without a result (the log's words in).
    /// What the join screen says when a room cannot be joined, by the service's refusal code.
    static std::string JoinErrorLine(int code);
    static std::string OnlineEndNotice(const std::string& why);
    /// --rematch: the rematch button pressed by itself after a while.
    platform::Routine PressRematchLater(double seconds);
    /// prefix + five capital letters, drawn again while a room of that name is listed.
    std::string AcceptRoomCode(const std::string& prefix) const;
    static std::string GenerateRoomCode();
    /// Small letters in capitals: codes are typed either way.
    static std::string ToUpper(std::string s);
    /// Whether the search is running.
    bool Searching() const { return gameSearchProcess.Running(); }
    /// The rooms the search may join: open, with exactly one player, a name that contains
    /// prefix and is not excluded; in list order.
    static std::vector<std::string> JoinableRooms(const std::vector<platform::net::NetRoomInfo>& rooms,
                                                  const std::string& excluded, const std::string& prefix);

    void OnCreatedRoom() override;
    void OnPlayerEnteredRoom(const platform::net::NetPlayer& player) override;
    void OnPlayerLeftRoom(const platform::net::NetPlayer& player) override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnJoinRoomFailed(int code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnDisconnected(platform::net::DisconnectCause cause, const std::string& reason) override;

  private:
    platform::Routine SearchRoutine();
    /// Joins one of the JoinableRooms, drawn at random; at most one join per call, none while
    /// a join is on its way.
    bool RoomsIterate(const std::string& excluded, const std::string& prefix);
    platform::Routine CheckConnectionStatus();
    platform::Routine ServeConnectionStatusUpdate();
    void StartOnline();
    void ButtonSound();
    /// What the online screens tell the player besides their buttons, at every status check.
    void UpdateOnlineNotes(bool ready, bool named);
    bool _wasSearching = false;
    bool _rematchPressed = false;
    void StopSearch();
    /// The opponent the search found went away before the match: out of the room, and the
    /// search starts again from its first phase (a few times, then it ends alone).
    void SearchAgain(const std::string& why);
    /// The search ends without an opponent; a command-line search that was to end after its
    /// match ends the run with exit code 1.
    void SearchEndedAlone();
    /// A join the search asked for has no answer yet: the search waits for it before it opens
    /// a room of its own (a room asked for while joining another ends both).
    bool joinPending_ = false;
    /// The room the search asked to join (empty when the join is the player's, by code), and
    /// the rooms this search could not join.
    std::string searchJoin_;
    std::vector<std::string> searchRefused_;
    platform::Object* CurrentCampaignMap() const;
    void ShowWonPlanet(int planetId);
    void CheckReady2();
    void CheckReady4();
    void SetInteractable(const platform::Ref<platform::Button>& b, bool on);
    bool _keepNotice = false;
};

/// Registers LobbyUI and its interface actions.
void RegisterLobbyUI();

}  // namespace menu
