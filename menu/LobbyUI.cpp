/*
 * Drives the main menu scene as a set of full screens of which SetScreen shows one at a time. On
 * Start the stored nickname is put back, StartScreenObject turns the outcome left in
 * SaveManager::RestartValue into a filled result screen, a notice or the mode selection, and
 * SetScreen opens it. After that the buttons reach the methods by name through the interface
 * actions registered at the end, and most of them end in another SetScreen. Matches and levels are
 * started through NetworkManager, while crystal counts and the chosen campaign live in
 * SaveManager. Ready flags, pop-ups and notices belong to the screen on show, so SetScreen clears
 * them on a change.
 */
#include "menu/LobbyUI.h"

#include <array>
#include <string>

#include "battle/BattlePlanet.h"
#include "battle/SoundManager.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineServices.h"
#include "menu/CampaignLevel.h"
#include "menu/SkinIdUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/core/Sound.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiActions.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

namespace {

using progress::SaveManager;

// Does nothing when the reference is empty, so callers can fill the labels of a screen that is not
// in the scene without checking each one.
void SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* label = t.get()) label->text = s;
}

}  // namespace

// Offers the members to the reflection system under these strings. A string is a name in its own
// right: renaming a member here without keeping its string changes the name that outside data has
// to use.
void LobbyUI::Reflect(platform::Fields<LobbyUI>& f) {
    f("modeSelectScreen", &LobbyUI::modeSelectScreen);
    f("onlineModeScreen", &LobbyUI::onlineModeScreen);
    f("hostGameScreen", &LobbyUI::hostGameScreen);
    f("joinGameScreen", &LobbyUI::joinGameScreen);
    f("restartScreen", &LobbyUI::restartScreen);
    f("searchScreen", &LobbyUI::searchScreen);
    f("restartScreenOnline", &LobbyUI::restartScreenOnline);
    f("skinSelectScreen", &LobbyUI::skinSelectScreen);
    f("abilitySelectScreen", &LobbyUI::abilitySelectScreen);
    f("localModesScreen", &LobbyUI::localModesScreen);
    f("splitModesScreen", &LobbyUI::splitModesScreen);
    f("split2Mode", &LobbyUI::split2Mode);
    f("split4Mode", &LobbyUI::split4Mode);
    f("AI2Mode", &LobbyUI::AI2Mode);
    f("CampaignsSelect", &LobbyUI::CampaignsSelect);
    f("restartCampaign", &LobbyUI::restartCampaign);
    f("Campaign01", &LobbyUI::Campaign01);
    f("onlineModeButton", &LobbyUI::onlineModeButton);
    f("localModeButton", &LobbyUI::localModeButton);
    f("nickNameInput", &LobbyUI::nickNameInput);
    f("playerNameHostText", &LobbyUI::playerNameHostText);
    f("playerNameClientText", &LobbyUI::playerNameClientText);
    f("playerNameSearchText", &LobbyUI::playerNameSearchText);
    f("onlineResultTitle", &LobbyUI::onlineResultTitle);
    f("winnerText", &LobbyUI::winnerText);
    f("crystalEarnedOnline", &LobbyUI::crystalEarnedOnline);
    f("yellowCrystalEarnedOnline", &LobbyUI::yellowCrystalEarnedOnline);
    f("crystalDisplayOnline", &LobbyUI::crystalDisplayOnline);
    f("yellowCrystalDisplayOnline", &LobbyUI::yellowCrystalDisplayOnline);
    f("restartButton", &LobbyUI::restartButton);
    f("winImageLocal", &LobbyUI::winImageLocal);
    f("resultTitle", &LobbyUI::resultTitle);
    f("resultDetail", &LobbyUI::resultDetail);
    f("crystalsEarnedLocal", &LobbyUI::crystalsEarnedLocal);
    f("yellowCrystalsEarnedLocal", &LobbyUI::yellowCrystalsEarnedLocal);
    f("crystalsDisplayLocal", &LobbyUI::crystalsDisplayLocal);
    f("yellowCrystalsDisplayLocal", &LobbyUI::yellowCrystalsDisplayLocal);
    f("lobbySkinIdUI", &LobbyUI::lobbySkinIdUI);
    // This is a plain flag among the references; Awake overwrites it from the settings.
    f("skinOrAbility", &LobbyUI::skinOrAbility);
    f("ready1Button", &LobbyUI::ready1Button);
    f("ready2Button", &LobbyUI::ready2Button);
    f("ready4s1Button", &LobbyUI::ready4s1Button);
    f("ready4s2Button", &LobbyUI::ready4s2Button);
    f("ready4s3Button", &LobbyUI::ready4s3Button);
    f("ready4s4Button", &LobbyUI::ready4s4Button);
    f("crystalsEarnedCampaign", &LobbyUI::crystalsEarnedCampaign);
    f("yellowCrystalsEarnedCampaign", &LobbyUI::yellowCrystalsEarnedCampaign);
    f("crystalsDisplayCampaign", &LobbyUI::crystalsDisplayCampaign);
    f("yellowCrystalsDisplayCampaign", &LobbyUI::yellowCrystalsDisplayCampaign);
    f("campaignRestartCaption", &LobbyUI::campaignRestartCaption);
    f("campaignRestartImage", &LobbyUI::campaignRestartImage);
    f("campaignAdditionalSpawner", &LobbyUI::campaignAdditionalSpawner);
    f("Campaign02", &LobbyUI::Campaign02);
    f("settingsScreen", &LobbyUI::settingsScreen);
    f("split2Top", &LobbyUI::split2Top);
    f("split4Top", &LobbyUI::split4Top);
    f("campaignRewardCaption", &LobbyUI::campaignRewardCaption);
    f("levelPopup", &LobbyUI::levelPopup);
    f("levelName", &LobbyUI::levelName);
    f("levelDescription", &LobbyUI::levelDescription);
    f("levelGoal", &LobbyUI::levelGoal);
    f("levelReward", &LobbyUI::levelReward);
    f("campaignPopup", &LobbyUI::campaignPopup);
    f("campaignName", &LobbyUI::campaignName);
    f("campaignDescription", &LobbyUI::campaignDescription);
    f("campaignImage", &LobbyUI::campaignImage);
    f("campaignNotice", &LobbyUI::campaignNotice);
    f("crystalsDisplayMain", &LobbyUI::crystalsDisplayMain);
    f("yellowCrystalsDisplayMain", &LobbyUI::yellowCrystalsDisplayMain);
    f("onlineHostButton", &LobbyUI::onlineHostButton);
    f("onlineJoinButton", &LobbyUI::onlineJoinButton);
    f("onlineSearchButton", &LobbyUI::onlineSearchButton);
    f("joinButton", &LobbyUI::joinButton);
    f("searchGameButton", &LobbyUI::searchGameButton);
    f("codeText", &LobbyUI::codeText);
    f("joinErrorText", &LobbyUI::joinErrorText);
    f("usersCountDisplay", &LobbyUI::usersCountDisplay);
    f("codeTextInput", &LobbyUI::codeTextInput);
    f("searchActiveCaption1", &LobbyUI::searchActiveCaption1);
    f("searchActiveCaption2", &LobbyUI::searchActiveCaption2);
    f("spinner", &LobbyUI::spinner);
    f("serverSelectDisplays", &LobbyUI::serverSelectDisplays);
    f("connectionStatusText", &LobbyUI::connectionStatusText);
    f("regionSelector", &LobbyUI::regionSelector);
    f("regionList", &LobbyUI::regionList);
    f("searchResultText", &LobbyUI::searchResultText);
    f("rematchStatusText", &LobbyUI::rematchStatusText);
    f("onlineHintText", &LobbyUI::onlineHintText);
}

// Claims the shared instance and restores which of the two selection screens was used last. Only
// the value 1 means the skin screen; any other value leads to the ability screen.
void LobbyUI::Awake() {
    platform::ClaimInstance(Instance, this);
    skinOrAbility = progress::settings::Get(progress::settings::kSkinScreenActive) == 1;
}

// Prepares the texts and maps, then opens the first screen. The order matters: SetScreen stores
// whatever the nickname field holds, so the saved name has to be in that field before SetScreen
// runs, or it would be replaced by the field's initial text.
void LobbyUI::Start() {
    if (auto nick = progress::settings::Get(progress::settings::kNickName)) {
        if (platform::InputField* in = nickNameInput.get()) in->SetText(*nick);
        SetText(playerNameHostText, *nick);
        SetText(playerNameClientText, *nick);
        SetText(playerNameSearchText, *nick);
    }
    // Switched off before StartOnline at the end, so that a state set there is not overwritten by
    // this line.
    SetInteractable(onlineModeButton, false);
    // The campaign maps start hidden; their buttons and texts are needed before they show.
    for (auto* map : {Campaign01.get(), Campaign02.get()})
        if (map)
            if (auto* m = map->GetComponent<CampaignMap>()) m->Build();
    // StartScreenObject runs first, as the argument. It may show a notice or create the won
    // planet's picture, and SetScreen is written to leave both standing for this one call.
    SetScreen(StartScreenObject());
    StartOnline();
}

// Shows a message that outlives the next screen change. Without " (" in the text, find gives npos
// and substr keeps the whole line; "Level is broken (no planets)" becomes "Level is broken".
void LobbyUI::ShowNotice(const std::string& text) {
    // One line for the player: the engineer's detail in brackets stays in the log.
    std::string line = text.substr(0, text.find(" ("));
    SetText(campaignNotice, line);
    if (platform::Text* t = campaignNotice.get()) t->object()->SetActive(true);
    // SetScreen hides the notice unless this flag is set, and clears the flag afterwards. The
    // notice therefore survives the one SetScreen that follows and goes with the next.
    _keepNotice = true;
}

// Picks the screen to open from RestartValue and fills its texts on the way. It is more than a
// lookup: it shows notices, clears messages, creates the won planet's picture and may start the
// rematch routine, so calling it again repeats those effects.
platform::Object* LobbyUI::StartScreenObject() {
    const auto& rv = *progress::SaveManager::RestartValue;
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // Without a SaveManager the totals read 0 and the screens still open. These are the player's
    // totals; what the last round earned comes from RestartValue, except for the yellow crystals
    // below.
    const int crystals = sm ? sm->crystalsCount : 0;
    const int yellow = sm ? sm->yellowCrystalsCount : 0;
    // The online and local result screens take the round's yellow crystals from here, whereas the
    // campaign result uses RestartValue's own YellowCrystalsCount.
    const int yellowRound = sm ? sm->yellowCrystalsOnRound : 0;
    platform::Object* screen = nullptr;
    switch (rv.StartScreen) {
        case progress::StartScreen::ModeSelectScreen:
            screen = modeSelectScreen.get();
            // At most one notice is shown: when both messages are set, the match message wins and
            // the online message stays stored, as its branch is not reached.
            if (!rv.matchMessage.empty()) {
                ShowNotice("This match cannot be played: " + rv.matchMessage);
                // The notice sits where the tagline is: it takes its place while shown.
                if (platform::Object* tag = screen ? screen->Find("Tagline") : nullptr) tag->SetActive(false);
                progress::SaveManager::RestartValue->matchMessage.clear();  // said once
            } else if (!rv.onlineMessage.empty()) {
                ShowNotice(OnlineEndNotice(rv.onlineMessage));
                // SetScreen makes the tagline visible again when it hides the notice.
                if (platform::Object* tag = screen ? screen->Find("Tagline") : nullptr) tag->SetActive(false);
                progress::SaveManager::RestartValue->onlineMessage.clear();
            }
            break;
        case progress::StartScreen::Campaign: {
            if (!rv.campaignMessage.empty()) {
                // A level that could not be played: back to its map, with the reason.
                screen = CurrentCampaignMap();
                ShowNotice("This level cannot be played: " + rv.campaignMessage);
                break;
            }
            SetText(campaignRestartCaption, rv.isCampaignLevelWin ? "you win" : "you need more practice");
            progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
            if (platform::Image* img = campaignRestartImage.get(); img && pm)
                img->sprite = rv.isCampaignLevelWin ? pm->levelWin : pm->levelLoose;
            // Emptied before ShowWonPlanet, which writes the caption only once it has created the
            // planet's picture. The other way round the new caption would be lost.
            SetText(campaignRewardCaption, "");
            // An id of 0 means that no planet was won. A lost level shows none either, even if an
            // id is set.
            if (rv.winShieldId != 0 && rv.isCampaignLevelWin) ShowWonPlanet(rv.winShieldId);
            SetText(crystalsEarnedCampaign, std::to_string(rv.CrystalsCount));
            SetText(yellowCrystalsEarnedCampaign, std::to_string(rv.YellowCrystalsCount));
            SetText(crystalsDisplayCampaign, std::to_string(crystals));
            SetText(yellowCrystalsDisplayCampaign, std::to_string(yellow));
            screen = restartCampaign.get();
            platform::LogInfo(std::string("menu: campaign result: ") +
                              (rv.isCampaignLevelWin ? "you win" : "you need more practice") +
                              ", crystals earned " + std::to_string(rv.CrystalsCount) + ", yellow " +
                              std::to_string(rv.YellowCrystalsCount) + ", planet " +
                              std::to_string(rv.winShieldId));
            break;
        }
        case progress::StartScreen::ScreenOnline:
            // The winner's peer is the one that earned the winner's crystals.
            SetText(onlineResultTitle, OnlineVerdict(rv.CrystalsCount));
            SetText(winnerText, WinnerLine(rv.WinnerName));
            SetText(crystalEarnedOnline, std::to_string(rv.CrystalsCount));
            SetText(yellowCrystalEarnedOnline, std::to_string(yellowRound));
            SetText(yellowCrystalDisplayOnline, std::to_string(yellow));
            SetText(crystalDisplayOnline, std::to_string(crystals));
            screen = restartScreenOnline.get();
            // The rematch driver is asked last in the condition, so TakeRematch is not called when
            // there is no NetworkManager to carry the rematch out. The press itself is put off by
            // the delay from the game options.
            if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get();
                nm && engine().Service<flow::CommandLineDriver>().TakeRematch())
                StartRoutine(PressRematchLater(flow::GameOptions::Of(engine()).rematchDelay));
            break;
        // The three local modes share one result screen. RestartValue's StartScreen still tells
        // them apart afterwards, and OnRestartButton uses it to go back to the right one.
        case progress::StartScreen::Split2Mode:
        case progress::StartScreen::Split4Mode:
        case progress::StartScreen::AI2Mode:
            if (platform::Image* img = winImageLocal.get()) img->sprite = rv.WinnerImage;
            SetText(crystalsEarnedLocal, std::to_string(rv.CrystalsCount));
            SetText(yellowCrystalsEarnedLocal, std::to_string(yellowRound));
            SetText(crystalsDisplayLocal, std::to_string(crystals));
            SetText(yellowCrystalsDisplayLocal, std::to_string(yellow));
            // With no title in RestartValue the label keeps the text and size it has in the scene.
            if (platform::Text* t = resultTitle.get(); t && !rv.resultTitle.empty()) {
                // "PLAYER 2 WINS" and "TIE! PLAYER 1 WINS" have to fit the line that "YOU WIN" fills.
                if (_titleFontSize <= 0) _titleFontSize = t->fontSize;
                t->text = rv.resultTitle;
                const std::size_t n = rv.resultTitle.size();
                // The factor depends on the number of characters: "YOU WIN" has 7 and keeps full
                // size, "PLAYER 2 WINS" has 13 and gets 0.68, "TIE! PLAYER 1 WINS" has 18 and gets
                // 0.5.
                t->fontSize = _titleFontSize * (n > 14 ? 0.5f : n > 9 ? 0.68f : 1.0f);
            }
            SetText(resultDetail, rv.resultDetail);
            if (!rv.resultTitle.empty())
                platform::LogInfo("menu: result: " + rv.resultTitle +
                                  (rv.resultDetail.empty() ? "" : " / " + rv.resultDetail));
            screen = restartScreen.get();
            platform::LogInfo("menu: result screen: winner skin \"" + rv.WinnerImage +
                              "\", crystals earned " + std::to_string(rv.CrystalsCount) + ", crystals " +
                              std::to_string(crystals));
            break;
    }
    // A screen this menu does not hold (online or campaign results before those screens
    // exist) opens the mode selection rather than nothing.
    return screen ? screen : modeSelectScreen.get();
}

// Finds the open screen by asking the objects themselves rather than a stored value, and returns
// the first active one in list order or null. It looks at the same screens as SetScreen hides, so
// a new screen has to be added to both lists. Pop-ups and the split modes' top parts are not
// counted.
platform::Object* LobbyUI::CurrentScreen() const {
    for (const auto* s :
         {&modeSelectScreen, &onlineModeScreen, &hostGameScreen, &joinGameScreen, &searchScreen,
          &restartScreenOnline, &restartScreen, &skinSelectScreen, &abilitySelectScreen, &localModesScreen,
          &splitModesScreen, &split2Mode, &AI2Mode, &split4Mode, &CampaignsSelect, &restartCampaign,
          &Campaign01, &Campaign02, &settingsScreen})
        if (platform::Object* o = s->get(); o && o->ActiveSelf()) return o;
    return nullptr;
}

// The one way from screen to screen: resets what belonged to the old screen, hides the whole list
// and then shows the given one. With null everything is hidden and nothing opens. Opening the
// screen already on show is allowed and resets it in the same way, including its ready flags and
// pop-ups.
void LobbyUI::SetScreen(platform::Object* screen) {
    // A half-finished ready check must not carry over: if player 1 was ready and the screen was
    // left, both players have to press again.
    ready1 = ready2 = false;
    ready4s1 = ready4s2 = ready4s3 = ready4s4 = false;
    // The name is copied before it is stored and handed round, so the setting, the input field and
    // the three name labels end up with the same text.
    std::string nick = nickNameInput ? nickNameInput->text : std::string();
    // The won planet's picture is created before the campaign result opens, so it has to be spared
    // when that screen is the target. Any other target removes it.
    if (platform::Object* bonus = campaignAdditionalBonusObject.get();
        bonus && screen != restartCampaign.get()) {
        engine().Destroy(bonus);
        campaignAdditionalBonusObject.reset();
    }
    // The nickname is stored on each screen change rather than on each key press, so a typed name
    // takes effect when the player leaves the screen.
    progress::settings::Set(progress::settings::kNickName, nick);
    if (platform::InputField* in = nickNameInput.get()) in->SetText(nick);
    SetText(playerNameHostText, nick);
    SetText(playerNameClientText, nick);
    SetText(playerNameSearchText, nick);
    // The target is switched off here as well if it is in the list, and comes back on further
    // down, after the rest has been put in order.
    for (const auto* s :
         {&modeSelectScreen, &onlineModeScreen, &hostGameScreen, &joinGameScreen, &searchScreen,
          &restartScreenOnline, &restartScreen, &skinSelectScreen, &abilitySelectScreen, &localModesScreen,
          &splitModesScreen, &split2Mode, &AI2Mode, &split4Mode, &CampaignsSelect, &restartCampaign,
          &Campaign01, &Campaign02, &settingsScreen})
        if (platform::Object* o = s->get()) o->SetActive(false);
    // The test for a null screen is needed: with no screen given and split2Mode unset, both sides
    // would be null, compare equal and switch the top part on.
    if (platform::Object* top = split2Top.get()) top->SetActive(screen && screen == split2Mode.get());
    if (platform::Object* top = split4Top.get()) top->SetActive(screen && screen == split4Mode.get());
    // A ready screen that opens takes presses again.
    if (screen && screen == split2Mode.get()) {
        // Each ready button switches itself off when pressed. Since the flags were cleared above,
        // the buttons have to be released too, or nobody could get ready again.
        SetInteractable(ready1Button, true);
        SetInteractable(ready2Button, true);
    }
    if (screen && screen == split4Mode.get())
        for (auto* b : {&ready4s1Button, &ready4s2Button, &ready4s3Button, &ready4s4Button})
            SetInteractable(*b, true);
    // The pop-ups belong to the screen they were opened on.
    for (auto* popup : {&levelPopup, &campaignPopup})
        if (platform::Object* o = popup->get()) o->SetActive(false);
    // Skipped for the screen change right after ShowNotice. On the following one the notice goes
    // and the tagline takes its place again.
    if (platform::Text* t = campaignNotice.get(); t && !_keepNotice) {
        t->object()->SetActive(false);
        if (platform::Object* ms = modeSelectScreen.get())
            if (platform::Object* tag = ms->Find("Tagline")) tag->SetActive(true);
    }
    // Cleared on each call, so the exception holds for a single screen change.
    _keepNotice = false;
    if (screen) screen->SetActive(true);
    LoadSkin();
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // Read afresh on each screen change, so crystals gained or spent meanwhile show up as soon as
    // a screen is opened.
    SetText(crystalsDisplayMain, std::to_string(sm ? sm->crystalsCount : 0));
    SetText(yellowCrystalsDisplayMain, std::to_string(sm ? sm->yellowCrystalsCount : 0));
    if (screen) platform::LogInfo("menu: screen " + screen->name);
    // A map tells which levels are open, for scripted runs (--verbose).
    if (auto* map = screen ? screen->GetComponent<CampaignMap>() : nullptr) {
        // Builds one word per level in map order, separated by blanks, for example "completed open
        // closed". Empty references are skipped, so the position in the line is the level's place
        // only while none is missing.
        std::string states;
        for (const auto& ref : map->Levels())
            if (const CampaignLevel* l = ref.get())
                states += std::string(states.empty() ? "" : " ") +
                          (l->levelState == CampaignLevel::LevelState::Completed ? "completed"
                           : l->levelState == CampaignLevel::LevelState::Open    ? "open"
                                                                                 : "closed");
        platform::LogInfo("menu: levels " + states);
    }
}

// An empty reference is ignored, so screens without the button need no check in the callers.
void LobbyUI::SetInteractable(const platform::Ref<platform::Button>& b, bool on) {
    if (platform::Button* button = b.get()) button->interactable = on;
}

void LobbyUI::OnBackToMain() { SetScreen(modeSelectScreen.get()); }
void LobbyUI::OnButtonLocalModes() { SetScreen(localModesScreen.get()); }

void LobbyUI::OnSplitModesButton() {
    battle::SoundManager* snd = battle::SoundManager::Instance.get();
    // Without a SoundManager the sound is played under its plain name "PressButton", so the button
    // is not tied to that component being present.
    platform::Sound::Play(engine(), snd ? snd->pressButton : std::string("PressButton"));
    SetScreen(splitModesScreen.get());
}

void LobbyUI::OnSplit2Button() { SetScreen(split2Mode.get()); }
void LobbyUI::OnSplit4Button() { SetScreen(split4Mode.get()); }
void LobbyUI::OnSettingsButton() { SetScreen(settingsScreen.get()); }

void LobbyUI::OnButtonAi2() { SetScreen(AI2Mode.get()); }

// Reopens whichever of the two selection screens was used last. The flag is changed only by
// SkinSelectButton and AbilitySelectButton, which also store it for Awake to read in the next run
// of the menu.
void LobbyUI::OnSkinSelectButton() {
    SetScreen(skinOrAbility ? skinSelectScreen.get() : abilitySelectScreen.get());
}

void LobbyUI::SkinSelectButton() {
    skinOrAbility = true;
    SetScreen(skinSelectScreen.get());
    progress::settings::Set(progress::settings::kSkinScreenActive, 1);
}

void LobbyUI::AbilitySelectButton() {
    skinOrAbility = false;
    SetScreen(abilitySelectScreen.get());
    progress::settings::Set(progress::settings::kSkinScreenActive, 0);
}

void LobbyUI::LoadSkin() {
    if (menu::SkinIdUI* s = lobbySkinIdUI.get()) s->SetImage();
}

// Leads from the local result back to the screen of the mode just played, where split-screen
// players have to get ready again. For the campaign, online and mode selection values it does
// nothing.
void LobbyUI::OnRestartButton() {
    switch (progress::SaveManager::RestartValue->StartScreen) {
        case progress::StartScreen::Split2Mode:
            SetScreen(split2Mode.get());
            break;
        case progress::StartScreen::Split4Mode:
            SetScreen(split4Mode.get());
            break;
        case progress::StartScreen::AI2Mode:
            SetScreen(AI2Mode.get());
            break;
        default:
            break;
    }
}

// Only sets the request and returns, so code after the call still runs. The exit code is set along
// with it so that leaving through the menu counts as success.
void LobbyUI::ExitApplication() {
    engine().exitCode = 0;
    engine().quitRequested = true;
}

void LobbyUI::OnButtonStartAI2() {
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) nm->OnButtonStartAI2();
}

// ------------------------------------------------------------------ campaigns

void LobbyUI::OnButtonCampaigns() { SetScreen(CampaignsSelect.get()); }

// Campaign numbers start at 1; 0, -1 and numbers above 2 give null, which callers use as "no such
// map". A further campaign needs a line here and one in GetCampaignIndex, its inverse.
platform::Object* LobbyUI::GetCampaign(int index) const {
    if (index == 1) return Campaign01.get();
    if (index == 2) return Campaign02.get();
    return nullptr;
}

int LobbyUI::GetCampaignIndex(const platform::Object* cmp) const {
    // Needed because a map reference may be empty: a null argument would then equal Campaign01's
    // null and be reported as campaign 1.
    if (!cmp) return -1;
    if (cmp == Campaign01.get()) return 1;
    if (cmp == Campaign02.get()) return 2;
    return -1;
}

// Differs from BackToCampaign when no campaign has been chosen: for a stored 0 this gives the
// first map, whereas BackToCampaign opens the campaign choice. For a stored 5 both end at the
// campaign choice.
platform::Object* LobbyUI::CurrentCampaignMap() const {
    const progress::SaveManager* sm = progress::SaveManager::Instance.get();
    const int current = sm ? sm->currentCampaign : 0;
    // No campaign chosen yet (0 or -1): the first one. An index that names no map shows the
    // campaign choice rather than an empty menu.
    if (current <= 0) return Campaign01.get();
    platform::Object* map = GetCampaign(current);
    return map ? map : CampaignsSelect.get();
}

// Opens a campaign's card and makes that campaign the current one. The number is found from the
// object that carries info, so info has to sit on the map object itself; elsewhere
// GetCampaignIndex gives -1.
void LobbyUI::SetCampaign(CampaignInfo* info) {
    if (!info) return;
    if (platform::Object* p = campaignPopup.get()) p->SetActive(true);
    SetText(campaignName, info->title);
    SetText(campaignDescription, info->description);
    // The previous card's picture is removed first, since a second card can be opened without
    // StartCampaign or CancelCampaign in between and the pictures would pile up under the same
    // parent.
    if (platform::Object* old = campaignUIAnim.get()) engine().Destroy(old);
    campaignUIAnim.reset();
    if (platform::Object* parent = campaignImage.get(); parent && !info->ui.empty()) {
        if (platform::Object* pic = engine().Instantiate(info->ui, {}, 0, parent)) {
            pic->SetLocalScale({0.6f, 0.6f, 1});
            campaignUIAnim = platform::MakeRef(pic);
        }
    }
    if (progress::SaveManager* sm = progress::SaveManager::Instance.get()) {
        // Stored as soon as the card opens, because StartCampaign takes no argument and reads the
        // campaign back from SaveManager. CancelCampaign closes the card but leaves this choice in
        // place.
        sm->currentCampaign = GetCampaignIndex(info->object());
        sm->SaveProgress();
    }
}

// Closes the card and opens the map that SetCampaign stored, so it relies on SetCampaign having
// run before.
void LobbyUI::StartCampaign() {
    if (platform::Object* p = campaignPopup.get()) p->SetActive(false);
    if (platform::Object* pic = campaignUIAnim.get()) engine().Destroy(pic);
    campaignUIAnim.reset();
    BackToCampaign();
}

void LobbyUI::CancelCampaign() {
    if (platform::Object* pic = campaignUIAnim.get()) engine().Destroy(pic);
    campaignUIAnim.reset();
    if (platform::Object* p = campaignPopup.get()) p->SetActive(false);
}

// Opens the stored campaign's map, or the campaign choice when the number names none. A missing
// SaveManager counts as -1 and so also ends at the choice.
void LobbyUI::BackToCampaign() {
    const progress::SaveManager* sm = progress::SaveManager::Instance.get();
    if (platform::Object* map = GetCampaign(sm ? sm->currentCampaign : -1))
        SetScreen(map);
    else
        SetScreen(CampaignsSelect.get());
}

void LobbyUI::LoadCurrentCampaign() { SetScreen(CurrentCampaignMap()); }

void LobbyUI::LoadCampaignLevel() {
    flow::NetworkManager* nm = flow::NetworkManager::Instance.get();
    // Without a chosen level the fight scene would have nothing to play, so the call is ignored
    // and the menu stays as it is.
    if (!nm || !nm->currentCampaignLevel) return;
    // Set before the scene changes. The level editor's try-outs run in the same scene and come
    // back to the editor, so a campaign start has to name the lobby itself.
    nm->trainingReturnScene = "Lobby";
    nm->ChangeScene("FightTraining");
}

void LobbyUI::OpenLevelEditor() {
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) nm->ChangeScene("LevelEditor");
}

void LobbyUI::HideLevelPopUp() {
    if (platform::Object* p = levelPopup.get()) p->SetActive(false);
}

// Fills and opens the level card. A completed level shows "Completed" in place of its reward; an
// open one shows "First win: " and the reward, or an empty line when it has none, so that no bare
// prefix is left.
void LobbyUI::ShowLevelOffer(const progress::LevelRecord& level, bool completed) {
    const auto& l = level._levelDescription;
    if (platform::Object* p = levelPopup.get()) p->SetActive(true);
    SetText(levelName, l.name);
    SetText(levelDescription, l.description);
    SetText(levelGoal, LevelGoalText(l));
    const std::string reward = LevelRewardText(l);
    SetText(levelReward, completed ? "Completed" : reward.empty() ? "" : "First win: " + reward);
}

// Adds the won planet's picture and caption to the campaign result. If the planet is not in the
// catalogue, the parent is unset or the picture cannot be created, it returns early and the
// caption stays empty.
void LobbyUI::ShowWonPlanet(int planetId) {
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const battle::BattlePlanet* planet = pm ? pm->GetPlanetById(planetId) : nullptr;
    platform::Object* parent = campaignAdditionalSpawner.get();
    if (!planet || !parent) return;
    // The catalogue's planets carry a still picture; it turns slowly on the result screen.
    platform::Object* o = engine().Instantiate("Menu/WonPlanet", {}, 0, parent);
    if (!o) return;
    o->SetLocalScale({0.4f, 0.4f, 1});
    if (auto* img = o->GetComponent<platform::Image>()) img->sprite = planet->planetImage;
    // Kept so that SetScreen can destroy the picture when the campaign result is left.
    campaignAdditionalBonusObject = platform::MakeRef(o);
    SetText(campaignRewardCaption, "New planet: " + planet->shortDescription);
}

// Takes one player's press: sets the flag, locks the button against a second press and starts the
// match if this was the last one needed. The button is locked whatever v is, and only opening the
// ready screen through SetScreen releases it. The other ready setters work the same way.
void LobbyUI::SetReady1(bool v) {
    ready1 = v;
    SetInteractable(ready1Button, false);
    CheckReady2();
}
void LobbyUI::SetReady2(bool v) {
    ready2 = v;
    SetInteractable(ready2Button, false);
    CheckReady2();
}
void LobbyUI::SetReady4S1(bool v) {
    ready4s1 = v;
    SetInteractable(ready4s1Button, false);
    CheckReady4();
}
void LobbyUI::SetReady4S2(bool v) {
    ready4s2 = v;
    SetInteractable(ready4s2Button, false);
    CheckReady4();
}
void LobbyUI::SetReady4S3(bool v) {
    ready4s3 = v;
    SetInteractable(ready4s3Button, false);
    CheckReady4();
}
void LobbyUI::SetReady4S4(bool v) {
    ready4s4 = v;
    SetInteractable(ready4s4Button, false);
    CheckReady4();
}

// Called after each press, so the order of the players does not matter: the first press falls
// through the return, the second one starts the match.
void LobbyUI::CheckReady2() {
    if (!(ready1 && ready2)) return;
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) nm->OnButtonStartLocal2();
}

// The four-player form of CheckReady2; three presses do nothing and the fourth starts the match.
void LobbyUI::CheckReady4() {
    if (!(ready4s1 && ready4s2 && ready4s3 && ready4s4)) return;
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) nm->OnButtonStartLocal4();
}

// Makes the component and its actions known by name. The action strings are what the interface
// refers to, so they have to stay as they are even when a method is renamed. It has to run before
// a scene that uses these names is loaded.
void RegisterLobbyUI() {
    using platform::UiActions;
    platform::ComponentRegistry::Get().Add<LobbyUI>("LobbyUI");
    using Fn = std::function<void(LobbyUI&, const std::string&)>;
    // Methods that can be called directly are registered by member pointer; the ones further down
    // that need a value of their own go through a small function instead.
    UiActions::Register<LobbyUI>("LobbyUI.OnBackToMain", &LobbyUI::OnBackToMain);
    UiActions::Register<LobbyUI>("LobbyUI.OnOnlineModeButton", &LobbyUI::OnOnlineModeButton);
    UiActions::Register<LobbyUI>("LobbyUI.OnHostGame", &LobbyUI::OnHostGame);
    UiActions::Register<LobbyUI>("LobbyUI.OnJoinGame", &LobbyUI::OnJoinGame);
    UiActions::Register<LobbyUI>("LobbyUI.CodeInputUpdate", &LobbyUI::CodeInputUpdate);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonJoinGame", &LobbyUI::OnButtonJoinGame);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonSearchGame", &LobbyUI::OnButtonSearchGame);
    UiActions::Register<LobbyUI>("LobbyUI.OnSearchRoom", &LobbyUI::OnSearchRoom);
    UiActions::Register<LobbyUI>("LobbyUI.BackToLobby", &LobbyUI::BackToLobby);
    UiActions::Register<LobbyUI>("LobbyUI.BackToOnlineMode", &LobbyUI::BackToOnlineMode);
    UiActions::Register<LobbyUI>("LobbyUI.OnRejoinAcceptButton", &LobbyUI::OnRejoinAcceptButton);
    UiActions::Register<LobbyUI>("LobbyUI.OnRegionButton", &LobbyUI::OnRegionButton);
    UiActions::Register<LobbyUI>("LobbyUI.CloseRegionSelector", &LobbyUI::CloseRegionSelector);
    UiActions::Register<LobbyUI>("LobbyUI.OnSettingsButton", &LobbyUI::OnSettingsButton);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonLocalModes", &LobbyUI::OnButtonLocalModes);
    UiActions::Register<LobbyUI>("LobbyUI.OnSplitModesButton", &LobbyUI::OnSplitModesButton);
    UiActions::Register<LobbyUI>("LobbyUI.OnSplit2Button", &LobbyUI::OnSplit2Button);
    UiActions::Register<LobbyUI>("LobbyUI.OnSplit4Button", &LobbyUI::OnSplit4Button);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonAi2", &LobbyUI::OnButtonAi2);
    UiActions::Register<LobbyUI>("LobbyUI.OnSkinSelectButton", &LobbyUI::OnSkinSelectButton);
    UiActions::Register<LobbyUI>("LobbyUI.SkinSelectButton", &LobbyUI::SkinSelectButton);
    UiActions::Register<LobbyUI>("LobbyUI.AbilitySelectButton", &LobbyUI::AbilitySelectButton);
    UiActions::Register<LobbyUI>("LobbyUI.LoadSkin", &LobbyUI::LoadSkin);
    UiActions::Register<LobbyUI>("LobbyUI.OnRestartButton", &LobbyUI::OnRestartButton);
    UiActions::Register<LobbyUI>("LobbyUI.ExitApplication", &LobbyUI::ExitApplication);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonStartAI2", &LobbyUI::OnButtonStartAI2);
    UiActions::Register<LobbyUI>("LobbyUI.OnButtonCampaigns", &LobbyUI::OnButtonCampaigns);
    UiActions::Register<LobbyUI>("LobbyUI.StartCampaign", &LobbyUI::StartCampaign);
    UiActions::Register<LobbyUI>("LobbyUI.CancelCampaign", &LobbyUI::CancelCampaign);
    UiActions::Register<LobbyUI>("LobbyUI.BackToCampaign", &LobbyUI::BackToCampaign);
    UiActions::Register<LobbyUI>("LobbyUI.LoadCurrentCampaign", &LobbyUI::LoadCurrentCampaign);
    UiActions::Register<LobbyUI>("LobbyUI.LoadCampaignLevel", &LobbyUI::LoadCampaignLevel);
    UiActions::Register<LobbyUI>("LobbyUI.HideLevelPopUp", &LobbyUI::HideLevelPopUp);
    UiActions::Register<LobbyUI>("LobbyUI.OpenLevelEditor", &LobbyUI::OpenLevelEditor);
    // The campaign's card names its map: "1" or "2".
    UiActions::Register<LobbyUI>(
        "LobbyUI.SetCampaign", Fn([](LobbyUI& l, const std::string& arg) {
            // Any argument other than "1" or "2" becomes 0, for which GetCampaign gives null;
            // SetCampaign then returns without opening the card.
            platform::Object* map = l.GetCampaign(arg == "2" ? 2 : arg == "1" ? 1 : 0);
            l.SetCampaign(map ? map->GetComponent<CampaignInfo>() : nullptr);
        }));
    // The ready actions ignore the button's argument and pass true, so a press can only make a
    // player ready. Taking it back happens through SetScreen.
    UiActions::Register<LobbyUI>("LobbyUI.SetReady1",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady1(true); }));
    UiActions::Register<LobbyUI>("LobbyUI.SetReady2",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady2(true); }));
    UiActions::Register<LobbyUI>("LobbyUI.SetReady4S1",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady4S1(true); }));
    UiActions::Register<LobbyUI>("LobbyUI.SetReady4S2",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady4S2(true); }));
    UiActions::Register<LobbyUI>("LobbyUI.SetReady4S3",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady4S3(true); }));
    UiActions::Register<LobbyUI>("LobbyUI.SetReady4S4",
                                 Fn([](LobbyUI& l, const std::string&) { l.SetReady4S4(true); }));
}

}  // namespace menu
