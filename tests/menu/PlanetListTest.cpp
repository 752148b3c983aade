// Planet selection: the scrolling planet lists of the ready screens (placement, the choice
// under the marker, the glide back, the opponent list with its locks) and the arrow carousel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/BattlePlanet.h"
#include "menu/PlanetSelectUI.h"
#include "menu/ShieldIdUI.h"
#include "menu/ShieldManager.h"
#include "menu/ShieldManager2.h"
#include "platform/core/Installed.h"
#include "platform/core/Sound.h"
#include "platform/core/Storage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/menu/MenuTestSupport.h"

using menu::ShieldIdUI;
using menu::ShieldManager;

namespace {

/// The menu with the given planets unlocked, on the screen against the computer.
struct ListRig : menutest::MenuRig {
    // The save data is reached through SaveManager::Instance, which is expected to be set once the
    // lobby has run its frames, so the scene loads first. Tests store their settings between this
    // constructor and OpenComputerScreen(), because the lists read both when they are placed.
    explicit ListRig(std::vector<int> unlocked) {
        LoadLobby();
        Save().availablePlanetsId = std::move(unlocked);
    }
    // One frame is enough: six frames make 0.1 s, so a single step of about 0.017 s outlasts the
    // delay.
    void OpenComputerScreen() {
        Lobby().OnButtonAi2();
        Frames(1);  // the 0.01 s placement
    }
    ShieldManager& Own() { return *Get<ShieldManager>("Menu/AI2/You"); }
    ShieldManager& Opponent() { return *Get<ShieldManager>("Menu/AI2/Opponent"); }
};

// Ids in list order. An empty entry becomes -1, so it shows up as a mismatch in the comparison
// instead of being dereferenced.
std::vector<int> CardIds(const ShieldManager& m) {
    std::vector<int> ids;
    for (auto& c : m._shieldIdUis) ids.push_back(c ? c->id : -1);
    return ids;
}

/// Puts the card with this position in the list at dx list units right of the marker.
void PutCard(ShieldManager& m, int index, float dx) {
    // The content moves, not the card: each further index shifts the content one slot to the left.
    // With slots of 360, index 2 and dx 0 give -540 - 720 = -1260, one unit from the -1261 at
    // which the list itself rests for that card.
    m.Content()->anchoredPosition.x = -540.0f - ShieldManager::kSlot * static_cast<float>(index) + dx;
}

}  // namespace

TEST(PlanetList, PlacesTheStoredPlanetUnderTheMarker) {
    ListRig rig({3, 1, 5});
    // Must be stored before the screen opens, since the placement looks the planet up then.
    platform::Settings().SetInt("PlanetId", 5);
    rig.OpenComputerScreen();
    ShieldManager& m = rig.Own();
    EXPECT_TRUE(m.loaded);
    EXPECT_EQ(CardIds(m), (std::vector<int>{3, 1, 5}));
    EXPECT_EQ(m.container->Children().size(), 5u) << "three cards between two spacers";
    // Five children of 360 units each, the spacers included, give 1800.
    EXPECT_FLOAT_EQ(m.Content()->sizeDelta.x, 1800);
    EXPECT_FLOAT_EQ(m.Content()->sizeDelta.y, 435);
    // Index i rests at -541 - 360 * i, and planet 5 is at index 2 of {3, 1, 5}: -541 - 720 =
    // -1261. The position follows the place in the unlocked list, not the id.
    EXPECT_FLOAT_EQ(m.Content()->anchoredPosition.x, -1261);
    EXPECT_EQ(m.curShieldId, 5);
    ASSERT_NE(m.curShieldIdUI.get(), nullptr);
    EXPECT_EQ(m.curShieldIdUI->id, 5);
    EXPECT_FLOAT_EQ(m.curShieldIdUI->object()->LocalScale().x, ShieldIdUI::kBigScale);
    EXPECT_EQ(m.shieldDescriptionDisplay->text, rig.Catalogue().GetShieldById(5)->shortDescription);
}

TEST(PlanetList, AStoredPlanetThatIsNotUnlockedPlacesTheSecondCard) {
    ListRig rig({3, 1, 5});
    // Planet 7 is not among the unlocked ones, so no card matches it.
    platform::Settings().SetInt("PlanetId", 7);
    rig.OpenComputerScreen();
    ShieldManager& m = rig.Own();
    // Index 1 rests at -541 - 360 = -901, and the card there is planet 1.
    EXPECT_FLOAT_EQ(m.Content()->anchoredPosition.x, -901);
    // The card found there becomes the choice and is stored.
    EXPECT_EQ(m.curShieldId, 1);
    EXPECT_EQ(platform::Settings().GetInt("PlanetId", 0), 1);
}

TEST(PlanetList, ChoosesTheCardCloseToTheMarkerAndEnlargesItWhenVeryClose) {
    ListRig rig({3, 1, 5});
    rig.OpenComputerScreen();
    ShieldManager& m = rig.Own();
    // Squared distances just inside and just outside 15000 and 1000 (list units).
    struct Case {
        float dx;
        bool chosen;
        bool big;
    };
    // Squared, the four offsets are 14999, about 15001, 999 and about 1000.5, so each limit is
    // tested from both sides. Between the two limits a card is chosen but keeps its normal size.
    for (Case c : {Case{std::sqrt(14999.0f), true, false}, Case{122.48f, false, false},
                   Case{std::sqrt(999.0f), true, true}, Case{31.63f, true, false}}) {
        PutCard(m, 0, -100000);  // nothing near the marker
        m.OnUpdateView();
        // Setting and field go back to planet 1 while no card is near, so a 5 found after the next
        // update can only come from that update.
        platform::Settings().SetInt("PlanetId", 1);
        m.curShieldId = 1;
        PutCard(m, 2, c.dx);  // planet 5
        ShieldIdUI& card = *m._shieldIdUis[2];
        m.OnUpdateView();
        const float d = m.DistanceSq(card);
        EXPECT_EQ(m.curShieldId == 5, c.chosen) << "d=" << d;
        EXPECT_EQ(platform::Settings().GetInt("PlanetId", 0) == 5, c.chosen) << "d=" << d;
        if (c.chosen) {
            EXPECT_FLOAT_EQ(card.object()->LocalScale().x, c.big ? ShieldIdUI::kBigScale : 1.0f) << "d=" << d;
        }
        // The third case leaves the card at kBigScale and the fourth expects 1, so the card is
        // reset between cases.
        card.SetInactive();
    }
}

TEST(PlanetList, GlidesTheChosenCardBackUnderTheMarker) {
    ListRig rig({3, 1, 5});
    platform::Settings().SetInt("PlanetId", 1);
    rig.OpenComputerScreen();
    ShieldManager& m = rig.Own();
    ASSERT_FLOAT_EQ(m.TargetX(), -901);
    m.Content()->anchoredPosition.x = -901 + 100;  // released 100 units off, still nearest to planet 1
    rig.Frames(6);                                 // 0.1 s at 600 units per second
    EXPECT_NEAR(m.Content()->anchoredPosition.x, -901 + 40, 0.01);
    // Another 0.5 s allows 300 units of travel for the 40 that remain, so the exact match shows
    // that the glide stops on its target instead of overshooting.
    rig.Frames(30);
    EXPECT_FLOAT_EQ(m.Content()->anchoredPosition.x, -901);
    EXPECT_EQ(m.curShieldId, 1);
}

TEST(PlanetList, OpponentListShowsEveryOfferedPlanetWithLocksAndStoresLockedChoices) {
    ListRig rig({1, 4});
    platform::Settings().SetInt("PlanetsUnlocked1", 4);
    rig.OpenComputerScreen();
    ShieldManager& m = rig.Opponent();
    std::vector<int> offered;
    for (auto& p : rig.Catalogue().battlePlanets)
        if (p && p->showInAIChallenge) offered.push_back(p->id);
    // The order counts too: the cards follow the catalogue, and the unlocked set {1, 4} decides
    // only which of them show a lock.
    ASSERT_EQ(CardIds(m), offered);
    for (auto& c : m._shieldIdUis)
        EXPECT_EQ(c->locked->ActiveSelf(), c->id != 1 && c->id != 4) << "planet " << c->id;
    // It opens on the stored opponent.
    EXPECT_FLOAT_EQ(m.Content()->anchoredPosition.x, -181 - 360 * 4);
    // Planet 4 is the fourth card, so -181 - 360 * 4 = -1621 equals the usual -541 - 360 * 3.
    EXPECT_EQ(m.curShieldId, 4);
    // A locked planet may be chosen; player 2's key and the opponent key both keep it.
    PutCard(m, 2, 0);
    m.OnUpdateView();
    EXPECT_EQ(m.curShieldId, 3);
    EXPECT_EQ(platform::Settings().GetInt("PlanetId2", 0), 3);
    EXPECT_EQ(platform::Settings().GetInt("PlanetsUnlocked1", 0), 3);
    EXPECT_EQ(platform::Settings().GetInt("PlanetId", 0), 0) << "player 1's planet is not touched";
    // The chosen opponent looks as the computer's planet looks in the match: player 2's skin
    // on the planet chosen, whatever the player's own skin.
    ASSERT_TRUE(m.curShieldIdUI);
    EXPECT_EQ(m.curShieldIdUI->planetImage->sprite, rig.Catalogue().GetSkinById(2)->sprite);
    EXPECT_EQ(m.curShieldIdUI->shieldImage->sprite, rig.Catalogue().GetPlanetById(3)->shieldImage);
}

TEST(PlanetList, SplitScreenCardsShowTheSkinOfTheirPlayer) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    platform::Settings().SetInt("Skin", 6);
    rig.Lobby().OnSplit4Button();
    rig.Frames(1);
    for (int player = 1; player <= 4; ++player) {
        ShieldManager* m = ShieldManager::ForPlayer(player);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->curShieldIdUI.get(), nullptr);
        // Player 1 wears the stored skin, here 6, while players 2 to 4 wear the skin whose id is
        // their player number.
        const int skin = player == 1 ? 6 : player;
        EXPECT_EQ(m->curShieldIdUI->planetImage->sprite, rig.Catalogue().GetSkinById(skin)->sprite) << player;
        EXPECT_EQ(m->skinImage->sprite, rig.Catalogue().GetSkinById(skin)->sprite) << player;
    }
}

TEST(PlanetList, SecondVariantKeepsItsOwnKey) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    rig.Save().availablePlanetsId = {1, 2, 3};
    platform::Settings().SetInt("PlanetId1", 2);
    // A second-variant list built from the same template as the menu's lists.
    platform::Object* canvas = rig.engine->CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    // The canvas stays inactive while the list is built, so the second variant does not start
    // before its references and player index are filled in.
    canvas->SetActive(false);
    platform::Object* list = rig.engine->Instantiate("Menu/PlanetList", {}, 0, canvas);
    ASSERT_NE(list, nullptr);
    ShieldManager* plain = list->GetComponent<ShieldManager>();
    auto* v2 = list->AddComponent<menu::ShieldManager2>();
    v2->emptyPrefab = plain->emptyPrefab;
    v2->shieldPrefab = plain->shieldPrefab;
    v2->container = plain->container;
    v2->checker = plain->checker;
    v2->playerIndex = 3;
    // Both components share one container, so the plain one is switched off before the canvas goes
    // active and only the variant fills and scrolls the list.
    plain->SetEnabled(false);
    canvas->SetActive(true);
    rig.Frames(1);
    EXPECT_EQ(menu::ShieldManager2::Instance.get(), v2);
    EXPECT_EQ(v2->curShieldId, 2);
    PutCard(*v2, 2, 0);
    v2->OnUpdateView();
    // This 3 is the planet at index 2 of {1, 2, 3}; the 3 in the key is the player index.
    // PlanetId1 keeps its 2 until the list is deactivated.
    EXPECT_EQ(platform::Settings().GetInt("PlanetId3", 0), 3) << "scrolling stores its player's key";
    EXPECT_EQ(platform::Settings().GetInt("PlanetId1", 0), 2);
    canvas->SetActive(false);
    EXPECT_EQ(platform::Settings().GetInt("PlanetId1", 0), 3) << "leaving stores the variant's own key";
}

TEST(PlanetCarousel, StepsThroughTheWholeCatalogueAndStopsAtTheEnds) {
    menutest::MenuRig rig;
    rig.LoadLobby();
    struct ButtonSounds final : platform::SoundOutput {
        int presses = 0;
        // The comparison adds 1 for the button clip and 0 for any other sound.
        void Play(const std::string& clip, float, float) override { presses += clip == "PressButton"; }
    };
    auto heard = std::make_shared<ButtonSounds>();
    platform::StandIn<platform::SoundOutput>(*rig.engine, heard);
    const int& sounds = heard->presses;
    platform::Object* o = rig.engine->CreateObject("Carousel");
    auto* c = o->AddComponent<menu::PlanetSelectUI>();
    platform::Image* imgs[3];
    for (auto*& i : imgs) i = rig.engine->CreateObject("Image", o)->AddComponent<platform::Image>();
    c->planetImage = platform::MakeRef(imgs[0]);
    c->slideLeft = platform::MakeRef(imgs[1]);
    c->slideRight = platform::MakeRef(imgs[2]);
    progress::PrefabManager& pm = rig.Catalogue();
    const auto& planets = pm.battlePlanets;
    // The checks below read planets[2] and need a middle planet with a neighbour on both sides.
    ASSERT_GE(planets.size(), 3u);
    const int first = planets.front()->id, last = planets.back()->id;

    c->ChoosePlanet(first);
    // The middle picture is the one with the shield, the side pictures are the plain ones, and a
    // side without a neighbour gets the empty picture.
    EXPECT_EQ(imgs[0]->sprite, planets[0]->planetImageWithShield);
    EXPECT_EQ(imgs[1]->sprite, pm.emptyPlanetImage);
    EXPECT_EQ(imgs[2]->sprite, planets[1]->planetImage);
    c->SlideLeft();
    EXPECT_EQ(c->curSlideId, first);
    EXPECT_EQ(sounds, 1) << "the arrow sounds even at the end";
    c->SlideRight();
    EXPECT_EQ(c->curSlideId, planets[1]->id);
    EXPECT_EQ(imgs[1]->sprite, planets[0]->planetImage);
    EXPECT_EQ(imgs[2]->sprite, planets[2]->planetImage);
    // Locked planets are part of the carousel too.
    for (std::size_t i = 2; i < planets.size(); ++i) c->SlideRight();
    // The carousel stood on planets[1], so size - 2 steps bring it to the last planet.
    EXPECT_EQ(c->curSlideId, last);
    EXPECT_EQ(imgs[2]->sprite, pm.emptyPlanetImage);
    EXPECT_EQ(imgs[1]->sprite, planets[planets.size() - 2]->planetImage);
    c->SlideRight();
    EXPECT_EQ(c->curSlideId, last);
    EXPECT_EQ(platform::Settings().GetInt("planetId", 0), last);
    // One press left, one right, size - 2 in the loop and one more at the end make size + 1; with
    // three planets that is 4. ChoosePlanet() itself makes no button sound.
    EXPECT_EQ(sounds, static_cast<int>(planets.size()) + 1);
}

TEST(PlanetList, NarrowListsShowOnlyTheCardsNearTheMarker) {
    ListRig rig({1, 2, 3});
    rig.Lobby().OnSplit4Button();
    rig.Frames(1);
    ShieldManager& m = *ShieldManager::ForPlayer(1);
    ASSERT_GT(m.showRadius, 0);
    // Cards outside the radius stay in the list with their objects inactive, so visibility is read
    // from the object and not from the list's length.
    auto shown = [&] {
        std::vector<int> ids;
        for (auto& c : m._shieldIdUis)
            if (c->object()->ActiveSelf()) ids.push_back(c->id);
        return ids;
    };
    EXPECT_EQ(shown(), std::vector<int>{1});
    PutCard(m, 1, m.showRadius - 1);  // planet 2 comes close while planet 1 moves away
    m.OnUpdateView();
    // Planet 2 is one unit inside the radius. Planet 1 lies a slot to its left, so with a radius
    // of 100 and slots of 360 it would be 261 units from the marker and hidden; planet 3 is a slot
    // further right.
    EXPECT_EQ(shown(), std::vector<int>{2});
}
