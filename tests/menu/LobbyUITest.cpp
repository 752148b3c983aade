// The main menu: which screen opens after each kind of match, the ready buttons of the local
// ready screens, the nickname and the skin-or-skills choice kept in the settings store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/NetworkManager.h"
#include "flow/ServerManager.h"
#include "menu/LobbyUI.h"
#include "platform/core/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "tests/menu/MenuTestSupport.h"

using progress::SaveManager;
using progress::StartScreen;

namespace {

/// The names of the visible screens.
std::vector<std::string> Visible(menu::LobbyUI& l) {
    std::vector<std::string> out;
    for (auto* s : {&l.modeSelectScreen, &l.restartScreen, &l.skinSelectScreen, &l.abilitySelectScreen,
                    &l.localModesScreen, &l.splitModesScreen, &l.split2Mode, &l.split4Mode, &l.AI2Mode,
                    &l.restartCampaign, &l.onlineModeScreen, &l.restartScreenOnline})
        if (platform::Object* o = s->get(); o && o->ActiveSelf()) out.push_back(o->name);
    return out;
}

}  // namespace

TEST(LobbyUI, OpensTheScreenTheLastMatchNamed) {
    struct Case {
        StartScreen start;
        const char* screen;
    };
    for (Case c :
         {Case{StartScreen::ModeSelectScreen, "ModeSelect"}, Case{StartScreen::Split2Mode, "Result"},
          Case{StartScreen::Split4Mode, "Result"}, Case{StartScreen::AI2Mode, "Result"},
          Case{StartScreen::ScreenOnline, "OnlineResult"}, Case{StartScreen::Campaign, "CampaignResult"}}) {
        menutest::MenuRig rig;
        SaveManager::RestartValue->StartScreen = c.start;
        rig.LoadLobby();
        EXPECT_EQ(Visible(rig.Lobby()), std::vector<std::string>{c.screen}) << static_cast<int>(c.start);
    }
}

TEST(LobbyUI, LocalResultShowsTheWinnersSkinAndTheCrystals) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    // A finished two-player match: the winner had skin 2, one crystal was earned.
    rig.Save().AddAndSaveCrystals(1);
    SaveManager::RestartValue->StartScreen = StartScreen::Split2Mode;
    SaveManager::RestartValue->SkinId(2);
    rig.engine->LoadScene("Lobby");
    rig.Frames(2);
    menu::LobbyUI& l = rig.Lobby();
    ASSERT_EQ(Visible(l), std::vector<std::string>{"Result"});
    EXPECT_EQ(l.winImageLocal->sprite, rig.Catalogue().GetSkinById(2)->sprite);
    EXPECT_EQ(l.crystalsEarnedLocal->text, "1");
    EXPECT_EQ(l.crystalsDisplayLocal->text, "1");
    EXPECT_EQ(l.yellowCrystalsEarnedLocal->text, "0");
    // Play again reopens the two-player ready screen.
    rig.Get<platform::Button>("Menu/Result/Again")->Click();
    EXPECT_EQ(Visible(l), std::vector<std::string>{"Split2"});
}

TEST(LobbyUI, TwoPlayerMatchNeedsBothReadyButtonsAndPressedOnesStayDisabledUntilTheScreenOpensAgain) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    l.OnSplit2Button();
    platform::Button* r1 = l.ready1Button.get();
    platform::Button* r2 = l.ready2Button.get();
    ASSERT_TRUE(r1 && r2);
    r1->Click();
    EXPECT_TRUE(l.ready1);
    EXPECT_FALSE(r1->interactable);
    rig.Frames(2);
    EXPECT_EQ(rig.engine->SceneName(), "Lobby") << "one player alone must not start the match";

    // Leaving clears the flags; coming back makes the pressed button work again.
    l.OnBackToMain();
    EXPECT_FALSE(l.ready1);
    EXPECT_FALSE(r1->interactable);
    l.OnSplit2Button();
    EXPECT_TRUE(r1->interactable);
    EXPECT_TRUE(r2->interactable);
    r2->Click();
    l.OnSplit2Button();  // any screen change clears the flags, the same screen too
    EXPECT_FALSE(l.ready2);
    r1->Click();
    rig.Frames(1);
    EXPECT_EQ(rig.engine->SceneName(), "Lobby");
    r2->Click();
    rig.Frames(1);
    EXPECT_EQ(rig.engine->SceneName(), "Fight2Local");
}

TEST(LobbyUI, FourPlayerMatchStartsOnlyWhenAllFourAreReady) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    l.OnSplit4Button();
    std::vector<platform::Button*> buttons = {l.ready4s1Button.get(), l.ready4s2Button.get(),
                                              l.ready4s3Button.get(), l.ready4s4Button.get()};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_NE(buttons[i], nullptr);
        EXPECT_TRUE(buttons[i]->interactable);
        buttons[i]->Click();
        EXPECT_FALSE(buttons[i]->interactable);
        rig.Frames(1);
        EXPECT_EQ(rig.engine->SceneName(), i + 1 < buttons.size() ? "Lobby" : "Fight4Local")
            << "after " << i + 1;
    }
}

TEST(LobbyUI, NicknameIsStoredAtEveryScreenChangeAndComesBack) {
    {
        menutest::MenuRig rig;
        rig.LoadLobby();
        menu::LobbyUI& l = rig.Lobby();
        l.nickNameInput->SetText("Ada");
        l.OnButtonLocalModes();
        EXPECT_EQ(platform::Settings().GetString("NickName"), "Ada");
        l.nickNameInput->SetText("Grace");
        l.OnBackToMain();
        EXPECT_EQ(platform::Settings().GetString("NickName"), "Grace");
        // A new visit of the menu shows it again.
        rig.engine->LoadScene("Lobby");
        rig.Frames(2);
        EXPECT_EQ(rig.Lobby().nickNameInput->text, "Grace");
    }
}

TEST(LobbyUI, SkinButtonOpensTheScreenChosenLast) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    EXPECT_FALSE(platform::Settings().HasKey("SkinScreenActive"));
    l.OnSkinSelectButton();
    EXPECT_EQ(Visible(l), std::vector<std::string>{"SkinSelect"});
    l.AbilitySelectButton();
    EXPECT_EQ(platform::Settings().GetInt("SkinScreenActive", -1), 0);
    rig.engine->LoadScene("Lobby");
    rig.Frames(2);
    rig.Lobby().OnSkinSelectButton();
    EXPECT_EQ(Visible(rig.Lobby()), std::vector<std::string>{"AbilitySelect"});
    rig.Lobby().SkinSelectButton();
    EXPECT_EQ(platform::Settings().GetInt("SkinScreenActive", -1), 1);
}

TEST(LobbyUI, EveryButtonOfTheMenuReachesAScreenOrAMatch) {
    // Walk the menu as a player: each tap lands on exactly one screen.
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    struct Step {
        const char* button;
        const char* screen;
    };
    for (Step s :
         {Step{"Menu/ModeSelect/Play", "LocalModes"}, Step{"Menu/LocalModes/Computer", "AI2"},
          Step{"Menu/AI2/Back", "LocalModes"}, Step{"Menu/LocalModes/Split", "SplitModes"},
          Step{"Menu/SplitModes/Four", "Split4"}, Step{"Menu/Split4/Back", "SplitModes"},
          Step{"Menu/SplitModes/Two", "Split2"}, Step{"Menu/Split2/Back", "SplitModes"},
          Step{"Menu/SplitModes/Back", "LocalModes"}, Step{"Menu/LocalModes/Back", "ModeSelect"},
          Step{"Menu/ModeSelect/Shop", "SkinSelect"}, Step{"Menu/SkinSelect/SkillsTab", "AbilitySelect"},
          Step{"Menu/AbilitySelect/SkinsTab", "SkinSelect"}, Step{"Menu/SkinSelect/Ok", "ModeSelect"},
          Step{"Menu/ModeSelect/SkinPreview", "SkinSelect"}, Step{"Menu/SkinSelect/Back", "ModeSelect"}}) {
        platform::Button* b = rig.Get<platform::Button>(s.button);
        ASSERT_NE(b, nullptr) << s.button;
        b->Click();
        EXPECT_EQ(Visible(l), std::vector<std::string>{s.screen}) << s.button;
    }
    l.OnButtonAi2();
    rig.Get<platform::Button>("Menu/AI2/Fight")->Click();
    rig.Frames(1);
    EXPECT_EQ(rig.engine->SceneName(), "Fight2AI");
}

TEST(LobbySearch, JoinsOnlyOpenRoomsWaitingForOnePlayerOfItsKind) {
    using R = platform::net::NetRoomInfo;
    const std::vector<R> rooms = {
        {"111AAAAA", 0, 2, true},                             // empty
        {"111BBBBB", 2, 2, true},                             // full
        {"111CCCCC", 1, 2, false},                            // closed
        {"112DDDDD", 1, 2, true},                             // a bot's room
        {"QWERT", 1, 2, true},                                // hosted by code: never found
        {"111EEEEE", 1, 2, true},  {"111FFFFF", 1, 2, true},  // the searcher's own room in the last phase
        {"A112GGGGG", 1, 2, true},                            // "112" anywhere in the name
    };
    EXPECT_EQ(menu::LobbyUI::JoinableRooms(rooms, "111", "111"),
              (std::vector<std::string>{"111EEEEE", "111FFFFF"}));
    EXPECT_EQ(menu::LobbyUI::JoinableRooms(rooms, "111FFFFF", "112"),
              (std::vector<std::string>{"112DDDDD", "A112GGGGG"}));
    EXPECT_TRUE(menu::LobbyUI::JoinableRooms(rooms, "", "113").empty());
}

// The online screens' words for the player: why ONLINE is closed, the winner of an online
// match whose players have no nicknames, a join error that goes with the code it was about,
// a search that ended alone, and a rematch that cannot come.
TEST(LobbyOnline, TellsThePlayerWhatTheButtonsCannot) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    rig.Frames(30);  // the status check runs every 0.3 s
    ASSERT_TRUE(l.onlineHintText);
    EXPECT_EQ(l.onlineHintText->text, "Type a nickname to play online");
    auto* hintButton = l.onlineHintText->object()->GetComponent<platform::Button>();
    ASSERT_NE(hintButton, nullptr);
    EXPECT_FALSE(hintButton->IsEnabled());
    l.nickNameInput->SetText("Alice");
    rig.Frames(30);
    // Tests stay off the network: the room service is never reached. The line is then the
    // way to another region, as ONLINE (and the region button behind it) stays closed.
    EXPECT_EQ(l.onlineHintText->text, "Connecting to the room service... - tap for regions");
    EXPECT_TRUE(hintButton->IsEnabled());
    hintButton->Click();
    EXPECT_TRUE(l.regionSelector->ActiveSelf());
    l.CloseRegionSelector();
    EXPECT_EQ(menu::LobbyUI::OnlineHint(false, true, "no answer from 127.0.0.1:7350"),
              "Not connected: no answer from 127.0.0.1:7350 - tap for regions");
    EXPECT_EQ(menu::LobbyUI::OnlineHint(true, true, ""), "");

    // A wrong code's error goes away when the code is edited.
    l.OnJoinGame();
    l.OnJoinRoomFailed(1, "no room named 'ABCDE'");
    ASSERT_TRUE(l.joinErrorText->object()->ActiveSelf());
    l.codeTextInput->SetText("ABCD");
    EXPECT_FALSE(l.joinErrorText->object()->ActiveSelf());
    EXPECT_FALSE(rig.Get<platform::Button>("Menu/JoinGame/JoinButton")->interactable);

    // The search ended without an opponent: the search screen says so until the next search.
    l.OnButtonSearchGame();
    flow::NetworkManager& nm = *flow::NetworkManager::Instance.get();
    nm.isSearchingOnlineGame = true;
    rig.Frames(30);
    EXPECT_FALSE(l.searchResultText->object()->ActiveSelf());
    EXPECT_TRUE(l.spinner->ActiveSelf());
    nm.isSearchingOnlineGame = false;
    rig.Frames(30);
    EXPECT_TRUE(l.searchResultText->object()->ActiveSelf());
    EXPECT_FALSE(l.spinner->ActiveSelf());
    l.BackToOnlineMode();
    l.OnButtonSearchGame();
    EXPECT_FALSE(l.searchResultText->object()->ActiveSelf());
}

TEST(LobbyOnline, ResultSaysWhoWonForThisPeerNamesTheWinnerAndSaysWhenNoRematchCanCome) {
    struct Case {
        const char* name;
        int crystals;
        const char* shown;
        const char* verdict;
    };
    for (Case c : {Case{"Alice", 25, "Winner: Alice", "YOU WIN"}, Case{"Bob", 1, "Winner: Bob", "YOU LOSE"},
                   Case{"", 25, "", "YOU WIN"}, Case{"", 1, "", "YOU LOSE"}}) {
        menutest::MenuRig rig;
        SaveManager::RestartValue->StartScreen = StartScreen::ScreenOnline;
        SaveManager::RestartValue->WinnerName = c.name;
        SaveManager::RestartValue->CrystalsCount = c.crystals;
        rig.LoadLobby();
        menu::LobbyUI& l = rig.Lobby();
        EXPECT_EQ(l.winnerText->text, c.shown) << c.name << " " << c.crystals;
        EXPECT_EQ(l.onlineResultTitle->text, c.verdict)
            << "the loser is told so too, as against the computer";
        EXPECT_EQ(l.crystalEarnedOnline->text, std::to_string(c.crystals));
        // Off the network, the rematch cannot come: the button closes and the screen says why.
        rig.Frames(30);
        EXPECT_FALSE(l.restartButton->interactable);
        EXPECT_EQ(l.rematchStatusText->text, "The connection was lost: no rematch");
    }
}

TEST(LobbyOnline, RegionListChoosesAndStoresTheRegion) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    flow::ServerManager& sm = *flow::ServerManager::Instance.get();
    // Nothing listens on these ports of loopback.
    sm.servers = {flow::ServerEntry{"local", "This computer", "127.0.0.1:1", false},
                  flow::ServerEntry{"lan", "Home server", "127.0.0.1:2", false}};
    sm.server = sm.servers[0];
    l.OnOnlineModeButton();
    l.OnRegionButton();
    ASSERT_TRUE(l.regionSelector->ActiveSelf());
    const auto& rows = l.regionList->Children();
    ASSERT_EQ(rows.size(), 2u);
    auto caption = [](platform::Object* row) {
        return row->Find("Label")->GetComponent<platform::Text>()->text;
    };
    EXPECT_EQ(caption(rows[0]), "This computer");
    EXPECT_EQ(caption(rows[1]), "Home server");
    // The region in use is marked.
    EXPECT_EQ(rows[0]->GetComponent<platform::Image>()->sprite, "button_primary");
    EXPECT_EQ(rows[1]->GetComponent<platform::Image>()->sprite, "button_secondary");
    rows[1]->GetComponent<platform::Button>()->Click();
    EXPECT_FALSE(l.regionSelector->ActiveSelf());
    EXPECT_EQ(sm.GetServerAlias(), "lan");
    EXPECT_EQ(platform::Settings().GetString("Alias"), "lan");
    EXPECT_EQ(l.serverSelectDisplays.at(0)->text, "Home server");
    // Opened again: the list is made anew with the new mark, and CLOSE leaves it unchanged.
    l.OnRegionButton();
    rig.Frames(1);
    ASSERT_EQ(l.regionList->Children().size(), 2u);
    EXPECT_EQ(l.regionList->Children()[1]->GetComponent<platform::Image>()->sprite, "button_primary");
    rig.Get<platform::Button>("Menu/RegionSelect/Panel/Close")->Click();
    EXPECT_FALSE(l.regionSelector->ActiveSelf());
    EXPECT_EQ(sm.GetServerAlias(), "lan");
}
