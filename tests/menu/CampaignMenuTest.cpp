// The campaign in the menu: the way from the PLAY screen to a level, the level buttons'
// states from the completion records, the level offer, the campaign result, and the book's
// content checked against the game's real catalogue and templates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "MenuTestSupport.h"
#include "battle/BattlePlanet.h"
#include "battle/LifePanel.h"
#include "flow/F2lScreenUI.h"
#include "flow/NetworkManager.h"
#include "flow/TrainingManager.h"
#include "menu/CampaignLevel.h"
#include "menu/LevelEditor.h"
#include "platform/core/Camera.h"
#include "platform/core/Physics.h"
#include "platform/core/Template.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"
#include "platform/view/SpriteRenderer.h"

using menu::CampaignLevel;
using LevelState = menu::CampaignLevel::LevelState;

namespace {

// Gathers the level buttons of one map in the order of the map's own list. A reference that
// resolves to null is left out, so the result can be shorter than Levels(), and the tests check
// its size before they index it. The pointers do not own the buttons.
std::vector<CampaignLevel*> MapLevels(menutest::MenuRig& rig, const char* map) {
    std::vector<CampaignLevel*> out;
    for (auto& r : rig.Get<menu::CampaignMap>(std::string("Menu/") + map)->Levels())
        if (CampaignLevel* l = r.get()) out.push_back(l);
    return out;
}

// Joins the names of the active screens with commas, in the order of the list below. Two open
// screens would read "A,B", so comparing with a single name also proves that the other listed
// screens are closed. The names are those of the objects, not of the members: restartCampaign
// shows up as "CampaignResult". Popups are not in the list and so do not appear.
std::string Shown(menu::LobbyUI& l) {
    std::string out;
    for (auto* s : {&l.modeSelectScreen, &l.localModesScreen, &l.CampaignsSelect, &l.Campaign01,
                    &l.Campaign02, &l.restartCampaign})
        if (platform::Object* o = s->get(); o && o->ActiveSelf()) out += (out.empty() ? "" : ",") + o->name;
    return out;
}

// The result refers to the string inside the live component, so it has to be read before that
// component goes away. The path must name an object with a Text, because the pointer is used
// unchecked.
const std::string& Text(menutest::MenuRig& rig, const std::string& path) {
    return rig.Get<platform::Text>(path)->text;
}

// Goes the whole way by clicking the buttons a player would click, so each step relies on the
// screen the one before it opened. Campaign 2 is picked and cancelled first, to prove that a
// cancelled choice leaves nothing behind for the real pick of campaign 1.
TEST(CampaignMenu, FromPlayToTheOfferOfTheFirstLevel) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    menu::LobbyUI& l = rig.Lobby();
    rig.Get<platform::Button>("Menu/ModeSelect/Play")->Click();
    rig.Get<platform::Button>("Menu/LocalModes/Campaign")->Click();
    EXPECT_EQ(Shown(l), "CampaignsSelect");
    EXPECT_EQ(Text(rig, "Menu/CampaignsSelect/Campaign1/Title"), "Inner Orbit");
    rig.Get<platform::Button>("Menu/CampaignsSelect/Campaign2")->Click();
    EXPECT_TRUE(l.campaignPopup->ActiveSelf());
    EXPECT_FALSE(Text(rig, "Menu/CampaignsSelect/CampaignPopup/Name").empty());
    ASSERT_TRUE(l.campaignUIAnim);
    EXPECT_FLOAT_EQ(l.campaignUIAnim->LocalScale().x, 0.6f);
    // The choice reaches the save as soon as the popup opens, before Start is pressed. Picking
    // campaign 1 later replaces the 2.
    EXPECT_EQ(rig.Save().currentCampaign, 2);
    rig.Get<platform::Button>("Menu/CampaignsSelect/CampaignPopup/Cancel")->Click();
    rig.Frames(1);
    EXPECT_FALSE(l.campaignPopup->ActiveSelf());
    EXPECT_FALSE(l.campaignUIAnim);

    rig.Get<platform::Button>("Menu/CampaignsSelect/Campaign1")->Click();
    rig.Get<platform::Button>("Menu/CampaignsSelect/CampaignPopup/Start")->Click();
    EXPECT_EQ(Shown(l), "Campaign01");
    EXPECT_EQ(rig.Save().currentCampaign, 1);

    std::vector<CampaignLevel*> levels = MapLevels(rig, "Campaign01");
    // The second level serves as the closed one below, so a map with a single level has to stop
    // the test here.
    ASSERT_GE(levels.size(), 2u);
    // A closed level ignores the tap.
    levels[1]->myButton->Click();
    EXPECT_FALSE(l.levelPopup->ActiveSelf());
    // A tap on a closed level must also leave no level chosen, not just keep the popup shut, since
    // the chosen record is what the fight is later built from.
    EXPECT_FALSE(flow::NetworkManager::Instance->currentCampaignLevel);
    levels[0]->myButton->Click();
    ASSERT_TRUE(l.levelPopup->ActiveSelf());
    // This reference is read once more after the fight has replaced the lobby, so the record has
    // to outlive the button it was reached through.
    const auto& first = levels[0]->myLevelRecord->_levelDescription;
    EXPECT_EQ(flow::NetworkManager::Instance->currentCampaignLevel, levels[0]->myLevelRecord);
    EXPECT_EQ(l.levelName->text, first.name);
    EXPECT_EQ(l.levelDescription->text, first.description);
    EXPECT_EQ(l.levelGoal->text, menu::LevelGoalText(first));
    EXPECT_NE(l.levelReward->text.find("blue crystals"), std::string::npos);
    rig.Get<platform::Button>("Menu/LevelPopup/Play")->Click();
    rig.Frames(2);
    EXPECT_EQ(rig.engine->SceneName(), "FightTraining");
    ASSERT_NE(flow::TrainingManager::Instance.get(), nullptr);
    // Closes the chain: the description behind the tapped button is the one the fight scene runs,
    // compared by value.
    EXPECT_EQ(flow::TrainingManager::Instance->Level, first);
}

// Follows three neighbouring buttons while one completion record is added. The record turns the
// first level from Open to Completed and its follower from Closed to Open, while the third stays
// Closed because the second is not done yet.
TEST(CampaignMenu, ButtonsFollowTheCompletionRecords) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    rig.Lobby().SetScreen(rig.Lobby().Campaign01.get());
    std::vector<CampaignLevel*> levels = MapLevels(rig, "Campaign01");
    ASSERT_GE(levels.size(), 3u);
    // Reads the buttons afresh at every call, so the same lambda serves before and after the
    // record is saved. It indexes three levels without a check and relies on the size assertion
    // above.
    auto state = [&] {
        std::vector<LevelState> s;
        for (int i = 0; i < 3; ++i) s.push_back(levels[static_cast<std::size_t>(i)]->levelState);
        return s;
    };
    EXPECT_EQ(state(), (std::vector<LevelState>{LevelState::Open, LevelState::Closed, LevelState::Closed}));
    EXPECT_TRUE(levels[0]->openImage->object()->ActiveSelf());
    EXPECT_TRUE(levels[1]->closedImage->object()->ActiveSelf());
    EXPECT_FALSE(levels[1]->myButton->interactable);

    // Completion is recorded under the id in the level's description, not under the button or its
    // place on the map. Saving alone is not expected to change the buttons; the map has to be
    // opened again.
    rig.Save().SaveLevelCompleteRecord(levels[0]->myLevelRecord->_levelDescription.id);
    // The states are worked out again whenever the map opens.
    rig.Lobby().SetScreen(rig.Lobby().modeSelectScreen.get());
    rig.Lobby().SetScreen(rig.Lobby().Campaign01.get());
    EXPECT_EQ(state(),
              (std::vector<LevelState>{LevelState::Completed, LevelState::Open, LevelState::Closed}));
    EXPECT_TRUE(levels[0]->completeImage->object()->ActiveSelf());
    EXPECT_FALSE(levels[0]->openImage->object()->ActiveSelf());
    EXPECT_TRUE(levels[1]->myButton->interactable);
    // A completed level is offered again, marked as done.
    levels[0]->myButton->Click();
    EXPECT_EQ(rig.Lobby().levelReward->text, "Completed");

    // A state outside the three hides the pictures and leaves the button alone.
    levels[2]->SetStatus(static_cast<LevelState>(7));
    for (auto* img : {&levels[2]->openImage, &levels[2]->closedImage, &levels[2]->completeImage})
        EXPECT_FALSE((*img)->object()->ActiveSelf());
    // The level was Closed before the odd state was set, so its button was already off, and it
    // must still be off now.
    EXPECT_FALSE(levels[2]->myButton->interactable);
}

// Plays the win and the loss through the same lobby code, each with a new rig so that nothing
// spawned by the win can be seen in the loss. The result values are filled in before LoadLobby,
// because the lobby picks its first screen and texts from them while loading.
TEST(CampaignMenu, TheResultShowsTheWinTheRewardAndTheWonPlanet) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won);
        menutest::MenuRig rig;
        auto& rv = *progress::SaveManager::RestartValue;
        rv.StartScreen = progress::StartScreen::Campaign;
        rv.isCampaignLevelWin = won;
        rv.CrystalsCount = won ? 10 : 0;
        rv.YellowCrystalsCount = won ? 5 : 0;
        // This id is looked up among the planets further down, so 3 stands for the planet with id
        // 3. With 0 nothing is unlocked, and no planet object may be made.
        rv.winShieldId = won ? 3 : 0;
        rig.LoadLobby();
        menu::LobbyUI& l = rig.Lobby();
        EXPECT_EQ(Shown(l), "CampaignResult");
        EXPECT_EQ(l.campaignRestartCaption->text, won ? "you win" : "you need more practice");
        EXPECT_EQ(l.campaignRestartImage->sprite,
                  won ? rig.Catalogue().levelWin : rig.Catalogue().levelLoose);
        EXPECT_EQ(l.crystalsEarnedCampaign->text, won ? "10" : "0");
        EXPECT_EQ(l.yellowCrystalsEarnedCampaign->text, won ? "5" : "0");
        if (!won) {
            EXPECT_FALSE(l.campaignAdditionalBonusObject);
            // The remaining checks look into the spawned planet, which a loss does not have.
            continue;
        }
        ASSERT_TRUE(l.campaignAdditionalBonusObject);
        platform::Object* planet = l.campaignAdditionalBonusObject.get();
        EXPECT_EQ(planet->Parent(), l.campaignAdditionalSpawner.get());
        EXPECT_FLOAT_EQ(planet->LocalScale().x, 0.4f);
        EXPECT_EQ(planet->GetComponent<platform::Image>()->sprite,
                  rig.Catalogue().GetPlanetById(3)->planetImage);
        // Only the planet's short description has to occur in the caption, so the words around it
        // are free to change.
        EXPECT_NE(l.campaignRewardCaption->text.find(rig.Catalogue().GetPlanetById(3)->shortDescription),
                  std::string::npos);
        // MAP goes back to the current campaign; the won planet goes with the screen.
        rig.Save().currentCampaign = 1;
        // The saved campaign number decides which map opens: 1 leads to Campaign01. The frame that
        // follows lets the removal of the planet finish before its reference is checked.
        rig.Get<platform::Button>("Menu/CampaignResult/Map")->Click();
        rig.Frames(1);
        EXPECT_EQ(Shown(l), "Campaign01");
        EXPECT_FALSE(l.campaignAdditionalBonusObject);
    }
}

TEST(CampaignMenu, ARefusedLevelReopensItsMapWithTheReason) {
    menutest::MenuRig rig;
    auto& rv = *progress::SaveManager::RestartValue;
    // The start screen is the same as for a campaign result, yet the map opens instead. The filled
    // message makes the difference, so it must be set before the lobby loads.
    rv.StartScreen = progress::StartScreen::Campaign;
    rv.campaignMessage = "level \"x\": planets[0].id: planet 77 is not in the catalogue";
    rig.LoadLobby();
    EXPECT_EQ(Shown(rig.Lobby()), "Campaign01");
    ASSERT_TRUE(rig.Lobby().campaignNotice->object()->ActiveSelf());
    EXPECT_NE(rig.Lobby().campaignNotice->text.find("planet 77"), std::string::npos);
    // Leaving for the main screen has to take the notice down, or the old reason would stay in
    // view there.
    rig.Lobby().OnBackToMain();
    EXPECT_FALSE(rig.Lobby().campaignNotice->object()->ActiveSelf());
}

// Covers the whole life of a match message: it is shown once in shortened form, cleared from the
// restart values, taken down on the way back, and absent at the next load of the lobby.
TEST(CampaignMenu, AnUnplayableMatchSaysWhyOnceOnTheModeSelect) {
    menutest::MenuRig rig;
    auto& rv = *progress::SaveManager::RestartValue;
    rv.StartScreen = progress::StartScreen::ModeSelectScreen;
    // The part in brackets is the detail for the log. The notice keeps the text up to "cannot be
    // made" and puts "This match cannot be played: " in front of it.
    rv.matchMessage = "the shot of planet \"Terra\" cannot be made (Shots/BlueShot.json: no NoSuchPart)";
    rig.LoadLobby();
    EXPECT_EQ(Shown(rig.Lobby()), "ModeSelect");
    ASSERT_TRUE(rig.Lobby().campaignNotice->object()->ActiveSelf());
    EXPECT_EQ(rig.Lobby().campaignNotice->text,
              "This match cannot be played: the shot of planet \"Terra\" cannot be made")
        << "one line for the player; the file detail stays in the log";
    // Showing the message uses it up. If it stayed in the restart values, the second LoadLobby
    // below would show it again.
    EXPECT_TRUE(rv.matchMessage.empty());
    platform::Object* tagline = rig.engine->FindObject("Menu")->Find("ModeSelect/Tagline");
    ASSERT_NE(tagline, nullptr);
    EXPECT_FALSE(tagline->ActiveSelf()) << "the notice takes the tagline's place";
    rig.Lobby().OnBackToMain();
    EXPECT_FALSE(rig.Lobby().campaignNotice->object()->ActiveSelf());
    EXPECT_TRUE(tagline->ActiveSelf());
    rig.LoadLobby();  // the next visit is quiet
    EXPECT_FALSE(rig.Lobby().campaignNotice->object()->ActiveSelf());
}

// Loads every level the book names and puts it through CheckLevel against the real catalogue and
// templates, so a wrong planet id or path in the data fails here and not in front of a player. The
// sets outside the loop gather facts about the whole book, those inside about one campaign.
TEST(CampaignBook, EveryLevelOfTheMapCanBePlayed) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    platform::TemplateLibrary& templates = rig.engine->Templates();
    const auto book = progress::LoadCampaignBook(templates.ResourceDir());
    ASSERT_GE(book.size(), 2u);
    // CheckLevel asks these three callbacks whether an id or path exists, and returns an empty
    // string when it has no complaint. The callbacks capture the rig and the templates by
    // reference, so the world must not outlive them.
    progress::LevelWorld world;
    world.hasPlanet = [&](int id) { return rig.Catalogue().GetPlanetById(id) != nullptr; };
    world.hasSkin = [&](int id) { return rig.Catalogue().GetSkinById(id) != nullptr; };
    world.hasTemplate = [&](const std::string& p) { return templates.Exists(p); };
    std::set<std::string> ids;
    std::set<progress::saved::CampaignWinCriteria> criteria;
    std::set<int> unlocks;
    std::size_t count = 0;
    for (const progress::CampaignDef& c : book) {
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(c.title.empty());
        EXPECT_FALSE(c.description.empty());
        EXPECT_TRUE(templates.Exists(c.picture)) << c.picture;
        // Holds the levels already passed in this campaign. A level may name only these as its
        // predecessors, which rules out a level that waits for itself, for a later one in a
        // circle, or for one from another campaign.
        std::set<std::string> assets;
        int firsts = 0;
        for (const progress::MapLevel& m : c.levels) {
            SCOPED_TRACE(m.asset);
            const progress::LevelRecord rec =
                progress::LoadLevelAsset(m.asset, templates.ResourceDir(), platform::DataDir());
            const auto& l = rec._levelDescription;
            EXPECT_EQ(progress::CheckLevel(l, world), "");
            // The ids must differ across the whole book, not just within a campaign, because
            // completion is saved by id: finishing one level would otherwise mark its namesake as
            // completed too.
            EXPECT_TRUE(ids.insert(l.id).second) << "repeated id " << l.id;
            EXPECT_FALSE(l.name.empty());
            EXPECT_FALSE(l.description.empty());
            int players = 0;
            // Each planet adds 1 only if it is both the campaign player and human, so a sum of 1
            // means exactly one planet for the person playing.
            for (const auto& p : l.planets) players += p.isCampaignPlayer && p.isHuman;
            EXPECT_EQ(players, 1);
            for (const std::string& prev : m.previous) EXPECT_TRUE(assets.count(prev)) << prev;
            firsts += m.isFirst;
            assets.insert(m.asset);
            criteria.insert(l.criteria);
            // Zero means that the level unlocks nothing and is kept out. As this is a set, two
            // levels that unlock the same planet count once towards the three asked for below.
            if (l.winShieldId) unlocks.insert(l.winShieldId);
            ++count;
        }
        EXPECT_EQ(firsts, 1);
    }
    EXPECT_GE(count, 16u);
    EXPECT_GE(unlocks.size(), 3u);
    using C = progress::saved::CampaignWinCriteria;
    for (C c : {C::KillBot, C::KillAsteroid, C::KillTesla, C::KillUfo, C::KillBonus})
        EXPECT_TRUE(criteria.count(c)) << progress::CriteriaName(c);
    EXPECT_FALSE(criteria.count(C::KillCrystal));
}

}  // namespace

namespace {

// Makes four edits, checks their effect on the model and on the arena, and takes them back one by
// one. The arena is counted only after a frame has run, which gives the editor time to rebuild it
// from the changed model.
TEST(LevelEditor, ChangesRebuildTheArenaAndUndoStepsBack) {
    menutest::MenuRig rig;
    rig.engine->LoadSceneNow("LevelEditor");
    rig.Frames(2);
    menu::LevelEditor* ed = rig.engine->FindFirst<menu::LevelEditor>();
    ASSERT_NE(ed, nullptr);
    // This is a copy, so it keeps the state before the edits and can be compared with the live
    // model after the undo calls.
    const auto start = ed->Model();
    ASSERT_EQ(start.planets.size(), 2u);
    // Only planets active in the hierarchy count, so one that still exists but is switched off
    // does not raise the number.
    auto arenaPlanets = [&] {
        int n = 0;
        for (auto* p : rig.engine->FindAll<battle::BattlePlanet>(true)) n += p->object()->ActiveInHierarchy();
        return n;
    };
    rig.Frames(1);
    EXPECT_EQ(arenaPlanets(), 2);

    // A new planet becomes the selected item, so the next three calls work on it without a
    // SelectAt. Each of the four calls is an undo step of its own, which is why the loop below
    // undoes four times.
    ed->AddPlanet();
    ed->Lives(1);
    ed->Turn(30);
    ed->MoveSelectedTo({-2, 3});
    rig.Frames(1);
    EXPECT_EQ(arenaPlanets(), 3);
    // This refers into the model's own list, so it may be read only until the undo calls take the
    // planet out again.
    const auto& added = ed->Model().planets.back();
    EXPECT_EQ(added.maxHealth, 4);
    EXPECT_FLOAT_EQ(added.position.x, -2);
    const platform::Quat turned{added.rotation.x, added.rotation.y, added.rotation.z, added.rotation.w};
    // The angle may come back as 210 or as -150, which is the same turn. Adding 360 and taking the
    // remainder gives 210 for both: 570 leaves 210, and -150 becomes 210 directly.
    EXPECT_NEAR(std::fmod(turned.AngleZ() + 360.f, 360.f), 210.f, 1e-3);
    // Selecting by touch finds the nearest item within reach.
    EXPECT_TRUE(ed->SelectAt({-1.8f, 3.1f}));
    EXPECT_EQ(ed->SelectedKind(), menu::LevelEditor::Kind::Planet);
    // No item is near enough to this point, whereas the touch before it was only about 0.22 away
    // from the planet at (-2, 3).
    EXPECT_FALSE(ed->SelectAt({3.5f, -2}));

    for (int i = 0; i < 4; ++i) ed->Undo();
    rig.Frames(1);
    EXPECT_EQ(ed->Model(), start);
    EXPECT_EQ(arenaPlanets(), 2);
    ed->Undo();  // nothing left: nothing changes
    EXPECT_EQ(ed->Model(), start);

    // The undo history keeps the last steps only.
    for (std::size_t i = 0; i < menu::LevelEditor::kUndoSteps + 10; ++i) ed->WinCount(1);
    // The undo calls above emptied the history, so these edits exceed the limit by ten and the
    // count has to stop at the limit.
    EXPECT_EQ(ed->UndoSteps(), menu::LevelEditor::kUndoSteps);
    // KillCrystal could never be won: the goal cycles past it.
    for (int i = 0; i < 6; ++i) {
        ed->CycleCriteria(1);
        // Checked after every step, because a look at the final goal alone would miss a brief stop
        // on KillCrystal.
        EXPECT_NE(ed->Model().criteria, progress::saved::CampaignWinCriteria::KillCrystal);
    }
}

}  // namespace

namespace {

// What a player must see of a level, as world boxes: each planet's body and the circle its gun's
// muzzle turns on, its lives and its bars, and each resting asteroid.
struct Seen {
    // Names the item in the failure message.
    std::string what;
    // The lower left corner, then the upper right one, in world units.
    float x0, y0, x1, y1;
};
// Measures the planets in two ways. Bodies, gun circles and life icons come from the scene
// objects, while the bars exist only in canvas coordinates and are taken from the draw list and
// converted. Asteroids are not gathered here; the test that uses this list measures them itself.
std::vector<Seen> LevelItems(platform::Engine& e) {
    std::vector<Seen> out;
    // Stores a circle as the square around it: centre (1, 2) with radius 0.5 becomes x 0.5 to 1.5
    // and y 1.5 to 2.5.
    auto circle = [&](const std::string& what, platform::Vec2 c, float r) {
        out.push_back({what, c.x - r, c.y - r, c.x + r, c.y + r});
    };
    for (battle::BattlePlanet* p : e.FindAll<battle::BattlePlanet>()) {
        const platform::Vec2 at = p->object()->Position().xy();
        const std::string name = "planet at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
        if (auto* c = dynamic_cast<platform::CircleCollider2D*>(p->_collider2D.get()))
            circle(name, at, c->radius);
        // The radius is the distance from the planet's centre to the muzzle, so the box covers the
        // gun in whatever direction it is turned, not just the present one.
        if (platform::Object* muzzle = p->firePoint.get())
            circle(name + " gun", at, (muzzle->Position().xy() - at).Length());
        if (battle::LifePanel* lives = p->LifePanel.get())
            for (auto& l : lives->lifes)
                if (platform::Object* o = l.get(); o && o->ActiveInHierarchy())
                    if (auto* sr = o->GetComponent<platform::SpriteRenderer>())
                        circle(name + " life", o->Position().xy(),
                               0.5f * sr->size.x * std::fabs(o->LossyScale().x));
    }
    // The bars are drawn on each planet's own world canvas.
    const platform::UiDrawList list = platform::BuildDrawList(e, {}, 0);
    for (const platform::UiDrawItem& it : list.items) {
        const platform::UiCanvasPlacement& cp = list.canvases[static_cast<std::size_t>(it.canvas)];
        if (!cp.world || !it.source || !it.source->GetComponent<platform::Bar>()) continue;
        // The box starts inside out, with its minimum above and its maximum below any real
        // position, so the first corner sets all four edges.
        Seen s{"bar of " + it.source->Parent()->Parent()->name, 1e9f, 1e9f, -1e9f, -1e9f};
        for (platform::Vec2 c :
             {platform::Vec2{it.rect.x, it.rect.y}, platform::Vec2{it.rect.x + it.rect.w, it.rect.y},
              platform::Vec2{it.rect.x, it.rect.y + it.rect.h},
              platform::Vec2{it.rect.x + it.rect.w, it.rect.y + it.rect.h}}) {
            // Canvas positions are measured from the top left corner with y pointing down, while
            // the world needs them from the centre with y up. On a 200 by 100 canvas with 0.01
            // units per step, the corner (0, 0) becomes (-1, 0.5).
            const platform::Vec2 local{(c.x - 0.5f * cp.referenceSize.x) * cp.unit.x,
                                       -(c.y - 0.5f * cp.referenceSize.y) * cp.unit.y};
            // The canvas may be rotated, and then any of the four corners can be the outermost
            // one. That is why each corner is converted by itself before the box is widened.
            const platform::Vec2 w = cp.origin + local.Rotated(cp.rotation);
            s.x0 = std::min(s.x0, w.x), s.y0 = std::min(s.y0, w.y);
            s.x1 = std::max(s.x1, w.x), s.y1 = std::max(s.y1, w.y);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Pushes items far beyond the editor's limits, so that they end up at the outermost places it
// allows, then starts the level and compares what is really on the screen with the camera's view.
// This ties the editor's limits to the size of the planets, guns, bars and asteroids in the fight.
TEST(LevelEditor, ALevelPlacedAtTheEditorsEdgesPlaysWithEverythingOnTheScreen) {
    menutest::MenuRig rig;
    auto until = [&](const std::function<bool()>& pred, double seconds) {
        // The limit is in engine time, not real time, so a slow machine gets the same number of
        // frames. The condition is asked once more on return, so success in the last frame still
        // counts.
        const double end = rig.engine->Time() + seconds;
        while (!pred() && rig.engine->Time() < end) rig.Frames(1);
        return pred();
    };
    rig.engine->LoadSceneNow("LevelEditor");
    rig.Frames(2);
    menu::LevelEditor* ed = rig.engine->FindFirst<menu::LevelEditor>();
    ASSERT_NE(ed, nullptr);
    // Every item dragged as far as it goes: the corners and the middles of the edges.
    const auto& start = ed->Model().planets;
    ASSERT_TRUE(ed->SelectAt({start[0].position.x, start[0].position.y}));
    ed->MoveSelectedTo({-100, -100});
    ASSERT_TRUE(ed->SelectAt({start[1].position.x, start[1].position.y}));
    ed->MoveSelectedTo({100, 100});
    for (platform::Vec2 to : {platform::Vec2{-100, 0}, platform::Vec2{100, -3}, platform::Vec2{-100, 100},
                              platform::Vec2{100, -100}}) {
        // The new planet is selected at once, so the move applies to it. With the two the editor
        // starts with, the four added here make six planets.
        ed->AddPlanet();
        ed->MoveSelectedTo(to);
    }
    for (platform::Vec2 to : {platform::Vec2{100, 2}, platform::Vec2{0, -100}, platform::Vec2{-100, -4}}) {
        ed->AddAsteroid();
        ed->MoveSelectedTo(to);
    }
    // Taken before Play, because the editor goes away with its scene. The number includes
    // asteroids the level had from the start.
    const std::size_t asteroids = ed->Model().asteroids.size();
    ed->Play();
    ASSERT_TRUE(until([&] { return rig.engine->SceneName() == "FightTraining"; }, 3));
    rig.Frames(3);
    platform::Camera* cam = platform::Camera::Main(*rig.engine);
    ASSERT_NE(cam, nullptr);
    const platform::Vec2 c = cam->object()->Position().xy();
    // The orthographic size is half the height of the view, so h and w are half extents: a size of
    // 5 with an aspect of 0.5 shows 10 by 5 units around the camera.
    const float h = cam->orthographicSize, w = h * cam->aspect;
    const std::vector<Seen> items = LevelItems(*rig.engine);
    const auto bars =
        std::count_if(items.begin(), items.end(), [](const Seen& s) { return s.what.starts_with("bar"); });
    EXPECT_GE(bars, 6 * 2) << "each planet's health and energy bars";
    // The loop below would pass on an empty list, so the counts are checked first: twelve bars and
    // at least six further boxes for the six planets.
    EXPECT_GE(items.size(), 6u * 3u);
    for (const Seen& s : items)
        EXPECT_TRUE(s.x0 >= c.x - w && s.x1 <= c.x + w && s.y0 >= c.y - h && s.y1 <= c.y + h)
            << s.what << " spans x " << s.x0 << " to " << s.x1 << ", y " << s.y0 << " to " << s.y1;
    int rocks = 0;
    for (platform::Collider2D* col : rig.engine->FindAll<platform::Collider2D>()) {
        auto* circle = dynamic_cast<platform::CircleCollider2D*>(col);
        if (!circle || col->object()->GetComponent<battle::BattlePlanet>() ||
            !col->object()->name.starts_with("Asteroid"))
            continue;
        ++rocks;
        const platform::Vec2 at = col->object()->Position().xy();
        // The collider's radius is in the object's own units and has to be scaled to the world;
        // the absolute value keeps it positive for a mirrored object.
        const float r = circle->radius * std::fabs(col->object()->LossyScale().x);
        EXPECT_TRUE(at.x - r >= c.x - w && at.x + r <= c.x + w && at.y - r >= c.y - h && at.y + r <= c.y + h)
            << col->object()->name << " at (" << at.x << ", " << at.y << ") radius " << r;
    }
    // An asteroid that never reached the arena would fail no bounds check, so the number found
    // must match the number placed.
    EXPECT_EQ(static_cast<std::size_t>(rocks), asteroids);
}

// Checks the wording first, which needs no scene, and then the round trip: editor, trial fight,
// EXIT, editor.
TEST(LevelEditor, ItSpeaksThePlayersWordsAndExitWhileTryingALevelComesBackToIt) {
    struct Named {
        const char* path;
        const char* name;
    };
    // The folder and a number at the end do not reach the player: "Hazards/Mine2" is just "mine".
    // A size goes in front of the kind, so "AsteroidBig1" reads "big asteroid".
    for (const Named& n : {Named{"Hazards/AsteroidBig1", "big asteroid"},
                           Named{"Hazards/UfoSmall", "small UFO"}, Named{"Hazards/Mine2", "mine"},
                           Named{"Pickups/PierceShot", "pierce shot"}, Named{"Visitors/Tesla", "tesla"}})
        EXPECT_EQ(menu::LevelEditor::ItemName(n.path), n.name);

    menutest::MenuRig rig;
    auto until = [&](const std::function<bool()>& pred, double seconds) {
        const double end = rig.engine->Time() + seconds;
        while (!pred() && rig.engine->Time() < end) rig.Frames(1);
        return pred();
    };
    rig.engine->LoadSceneNow("LevelEditor");
    rig.Frames(2);
    menu::LevelEditor* ed = rig.engine->FindFirst<menu::LevelEditor>();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->goalLabel->text, "Goal: planets");
    ed->Save();
    EXPECT_EQ(ed->statusLabel->text, "saved") << "no file path on the screen";

    // The editor pointer must not be used from here on, as the fight replaces its scene. The
    // return is therefore judged by the scene's name.
    ed->Play();
    ASSERT_TRUE(until([&] { return rig.engine->SceneName() == "FightTraining"; }, 3));
    rig.Frames(2);
    auto* pause = rig.engine->FindFirst<flow::F2lScreenUI>();
    ASSERT_NE(pause, nullptr);
    pause->OnExitButton();
    EXPECT_TRUE(until([&] { return rig.engine->SceneName() == "LevelEditor"; }, 3))
        << "EXIT while trying a level lands on " << rig.engine->SceneName();
}
