// The skills shop of the menu: filling the weapon sockets from the save, the placement table
// by socket count, taking a skill out, buying with yellow crystals and skins without sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/SkillMgrUI.h"
#include "menu/SkillUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/LevelRecord.h"
#include "progress/RecordMapping.h"
#include "tests/menu/MenuTestSupport.h"

using menu::SkillMgrUI;
using menu::SkillUI;
using progress::SaveManager;
using T = SaveManager::SkillType;

namespace {

// Works the skills shop through the calls a tap makes and compares the sockets on screen, the
// skill flags in the live save and the save file read back from disk. The rig owns every skill, so
// a tap goes straight to the sockets unless a test clears acquiredSkills first. Opening builds the
// sockets from the save, which is why tests set the socket count and flags before Open(), or
// between closing and opening again.
struct SkillRig : menutest::MenuRig {
    /// The menu with every skill owned and `sockets` weapon sockets.
    explicit SkillRig(int sockets) {
        LoadLobby();
        Save().sockets = sockets;
        // The cast relies on the SkillType values running without gaps from 0 to QuickLooting; a
        // type added after it would stay unowned here.
        for (int t = 0; t <= static_cast<int>(T::QuickLooting); ++t)
            *SaveManager::SkillFlag(Save().acquiredSkills, static_cast<T>(t)) = true;
    }
    SkillMgrUI& Open() {
        Lobby().AbilitySelectButton();
        SkillMgrUI* m = SkillMgrUI::Instance.get();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    SkillUI* Skill(T t) {
        for (SkillUI* s : engine->FindAll<SkillUI>(true))
            if (s->skillType == t) return s;
        ADD_FAILURE() << "no button for skill " << static_cast<int>(t);
        return nullptr;
    }
    /// The skill type in each socket (-1 for an empty one).
    std::vector<int> Sockets(SkillMgrUI& m) {
        std::vector<int> out;
        for (auto& s : m.activeSkills) out.push_back(s ? static_cast<int>(s->skillType) : -1);
        return out;
    }
    // Reads the save's flag and not the socket, so a test that checks this beside Sockets() proves
    // that the two agree.
    bool Placed(T t) { return SaveManager::HasSkill(Save().skillList, t); }
};

// Plain ints, so that the tables can mix skills with -1 for an empty socket and with a minus sign
// for a skill tapped again.
constexpr int A = static_cast<int>(T::DensePlasma), B = static_cast<int>(T::ToxicFind),
              C = static_cast<int>(T::MinePunch), D = static_cast<int>(T::UfoControl);

}  // namespace

TEST(SkillShop, PlacementBySocketCount) {
    struct Case {
        int sockets;
        std::vector<int> taps;      // skills tapped in order (negative: tapped again to take it out)
        std::vector<int> expected;  // sockets 0 to 2 afterwards
    };
    // Each expected list has three entries whatever the socket count, since sockets the skin lacks
    // stay at -1. With all sockets full the newcomer takes the last usable one: A, B, C and then D
    // in three sockets ends as A, B, D.
    const std::vector<Case> cases = {
        {1, {A}, {A, -1, -1}},
        {1, {A, B}, {B, -1, -1}},  // the one socket changes hands
        {2, {A, B}, {A, B, -1}},
        {2, {A, B, C}, {A, C, -1}},  // the last socket changes hands, socket 0 stays
        {3, {A, B, C}, {A, B, C}},
        {3, {A, B, C, D}, {A, B, D}},
        {3, {A, B, C, -B, D}, {A, D, C}},  // a freed socket 1 is taken first
    };
    for (const Case& c : cases) {
        // Each case needs its own rig because the socket count must be in the save before the
        // screen opens.
        SkillRig rig(c.sockets);
        SkillMgrUI& m = rig.Open();
        // The sign only helps the reader of the table: placing and taking out are the same
        // Switch() call, and the state of the button decides which one happens.
        for (int tap : c.taps) rig.Skill(static_cast<T>(tap < 0 ? -tap : tap))->Switch();
        EXPECT_EQ(rig.Sockets(m), c.expected) << c.sockets << " sockets";
        // The flags of the save follow the sockets, and every change is saved.
        progress::saved::GameSave disk;
        progress::saved::loadRecordFile(SaveManager::FilePath(), disk);
        // Skills that lost their place or were not tapped are checked too: after A, B, C in two
        // sockets, B must be gone from the live save, the file and its button.
        for (int t : {A, B, C, D}) {
            bool inSocket = std::find(c.expected.begin(), c.expected.end(), t) != c.expected.end();
            EXPECT_EQ(rig.Placed(static_cast<T>(t)), inSocket)
                << "skill " << t << ", " << c.sockets << " sockets";
            EXPECT_EQ(SaveManager::HasSkill(disk.skillList, static_cast<T>(t)), inSocket);
            EXPECT_EQ(rig.Skill(static_cast<T>(t))->isActive, inSocket);
        }
        // Socket pictures: the skill's picture, opaque; empty sockets transparent.
        for (std::size_t k = 0; k < 3; ++k) {
            platform::Image* img = m.selectedSkills[k].get();
            if (c.expected[k] < 0) {
                EXPECT_FLOAT_EQ(img->color.a, 0);
            } else {
                EXPECT_EQ(img->sprite, rig.Skill(static_cast<T>(c.expected[k]))->activeImage->sprite);
                EXPECT_FLOAT_EQ(img->color.a, 1);
            }
        }
    }
}

TEST(SkillShop, TakingASkillOutEmptiesTheDescription) {
    SkillRig rig(2);
    SkillMgrUI& m = rig.Open();
    SkillUI* a = rig.Skill(T::DensePlasma);
    a->Switch();
    EXPECT_EQ(m.skillDescriptionDisplay->text, a->description);
    // With an empty description, the check above and the one after the second tap could not tell a
    // filled display from a cleared one.
    EXPECT_FALSE(a->description.empty());
    EXPECT_TRUE(a->activeImage->IsEnabled());
    EXPECT_FALSE(a->passiveImage->IsEnabled());
    a->Switch();
    EXPECT_EQ(m.skillDescriptionDisplay->text, "");
    EXPECT_FALSE(rig.Placed(T::DensePlasma));
    EXPECT_FALSE(a->activeImage->IsEnabled());
    EXPECT_TRUE(a->passiveImage->IsEnabled());
}

TEST(SkillShop, OpeningWithAOneSocketSkinKeepsTheFirstSavedSkill) {
    SkillRig rig(1);
    // Three skills are flagged for a single socket, so opening has to trim the save as well as
    // fill the socket.
    rig.Save().skillList.densePlasma = true;
    rig.Save().skillList.toxicFind = rig.Save().skillList.quickLooting = true;
    SkillMgrUI& m = rig.Open();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{A, -1, -1}));
    SaveManager::SkillList only;
    only.densePlasma = true;
    // Comparing the whole list shows that the flags of the two skills without a socket were
    // cleared, not just left off the screen.
    EXPECT_EQ(rig.Save().skillList, only);
    // The parent of the picture is what gets hidden, so a socket the skin lacks vanishes whole,
    // while an empty usable one stays with a transparent picture.
    EXPECT_TRUE(m.selectedSkills[0]->object()->Parent()->ActiveSelf());
    EXPECT_FALSE(m.selectedSkills[1]->object()->Parent()->ActiveSelf());
    EXPECT_FALSE(m.selectedSkills[2]->object()->Parent()->ActiveSelf());
    // Closing forgets the sockets; opening again rebuilds them from the save.
    rig.Lobby().OnBackToMain();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{-1, -1, -1}));
    // The reference m is used across closing and opening again, so these tests count on the screen
    // object surviving a close.
    rig.Lobby().AbilitySelectButton();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{A, -1, -1}));
}

TEST(SkillShop, ASkillTheTrimmingTookOutIsPlacedByTheFirstTap) {
    SkillRig rig(2);
    SkillMgrUI& m = rig.Open();
    rig.Skill(T::DensePlasma)->Switch();
    rig.Skill(T::ToxicFind)->Switch();
    ASSERT_EQ(rig.Sockets(m), (std::vector<int>{A, B, -1}));
    rig.Lobby().OnBackToMain();
    rig.Save().sockets = 1;  // a skin with one socket was chosen meanwhile
    rig.Lobby().AbilitySelectButton();
    ASSERT_EQ(rig.Sockets(m), (std::vector<int>{A, -1, -1}));
    SkillUI* b = rig.Skill(T::ToxicFind);
    // The button was active before the screen closed. Had it stayed so, the next Switch() would
    // take the skill out instead of placing it, and the player would need two taps.
    EXPECT_FALSE(b->isActive) << "the button follows the sockets as they are now";
    b->Switch();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{B, -1, -1})) << "one tap places it";
    EXPECT_TRUE(rig.Placed(T::ToxicFind));
    EXPECT_FALSE(rig.Placed(T::DensePlasma));
    EXPECT_EQ(m.skillDescriptionDisplay->text, b->description);
}

TEST(SkillShop, BuyingWithExactlyEnoughYellowCrystalsOwnsTheSkillWithoutPlacingIt) {
    SkillRig rig(2);
    // Ownership is cleared before opening, so that the buttons come up with their price tags.
    rig.Save().acquiredSkills = {};
    SkillMgrUI& m = rig.Open();
    SkillUI* s = rig.Skill(T::MinePunch);
    // The balances of 29 and 30 below are built around this price, so the test stops here if the
    // price differs.
    ASSERT_EQ(s->cost, 30);
    EXPECT_TRUE(s->priceTag->ActiveSelf());
    EXPECT_EQ(s->priceDisplay->text, "30");

    rig.Save().yellowCrystalsCount = 29;
    s->Switch();  // not owned: the dialog opens
    ASSERT_TRUE(m.buySkillDialog->ActiveSelf());
    EXPECT_EQ(m.buyPopUpPrice->text, "30");
    EXPECT_EQ(m.buyPopUpText->text, s->description);
    // One crystal short: nothing may be deducted or owned, and the reason is added below the
    // description.
    m.BuySkill();
    EXPECT_TRUE(m.buySkillDialog->ActiveSelf()) << "a refused purchase keeps the dialog and says why";
    EXPECT_EQ(m.buyPopUpText->text, s->description + "\n\nNot enough yellow crystals");
    EXPECT_FALSE(s->isAcquired);
    EXPECT_EQ(rig.Save().yellowCrystalsCount, 29);
    // The refused purchase left the dialog open, so it is closed here before the second attempt.
    m.HideBuyDialog();

    rig.Save().yellowCrystalsCount = 30;
    s->Switch();
    m.BuySkill();
    // 30 - 30 leaves 0, which shows that a balance equal to the price is enough.
    EXPECT_EQ(rig.Save().yellowCrystalsCount, 0);
    EXPECT_TRUE(s->isAcquired);
    EXPECT_FALSE(s->priceTag->ActiveSelf());
    EXPECT_TRUE(SaveManager::HasSkill(rig.Save().acquiredSkills, T::MinePunch));
    // Owning and placing are separate flags: the purchase sets the one in acquiredSkills and
    // leaves skillList alone.
    EXPECT_FALSE(rig.Placed(T::MinePunch));
    EXPECT_FALSE(s->isActive);
    EXPECT_EQ(m.yellowCrystalDisplay->text, "0");
    progress::saved::GameSave disk;
    progress::saved::loadRecordFile(SaveManager::FilePath(), disk);
    EXPECT_TRUE(disk.acquiredSkills.minePunch);
    EXPECT_EQ(disk.yellowCrystalsCount, 0);
    // A second tap places it.
    s->Switch();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{C, -1, -1}));
}

TEST(SkillShop, WithoutSocketsTheHintShowsAndOwnedSkillsIgnoreTaps) {
    SkillRig rig(0);
    SkillMgrUI& m = rig.Open();
    EXPECT_EQ(m.skillDescriptionDisplay->text, "You should choose a skin with Weapon Sockets available");
    rig.Skill(T::DensePlasma)->Switch();
    EXPECT_EQ(rig.Sockets(m), (std::vector<int>{-1, -1, -1}));
    EXPECT_FALSE(rig.Placed(T::DensePlasma));
    EXPECT_FALSE(m.selectedSkills[1]->object()->Parent()->ActiveSelf());
    // This colour belongs to the ring on the parent object, not to the skill picture inside it.
    EXPECT_LT(m.selectedSkills[0]->object()->Parent()->GetComponent<platform::Image>()->color.a, 0.5f)
        << "the one socket ring left is faint, not an empty socket to fill";
}

TEST(SkillShop, TheSocketHintFollowsTheSkinsThePlayerOwns) {
    struct Case {
        int sockets;             // of the chosen skin
        std::vector<int> owned;  // skins
        std::string hint;
    };
    // The hint depends on the chosen skin and on the owned ones: without sockets, owning skin 6 as
    // well turns the general hint into one that points to the player's own skins.
    const Case cases[] = {
        {0, {1}, SkillMgrUI::kNoSocketsHint},
        {0, {1, 6}, "Your skin has no weapon sockets: choose one of yours that has them in SKINS"},
        {2, {1, 6}, "Tap a skill to buy it or to put it in a weapon socket"},
    };
    for (const Case& c : cases) {
        SkillRig rig(0);
        rig.Save().skillList = {};
        rig.Save().acquiredSkins = c.owned;
        // The first opening happens without sockets in each case, so the last case also proves
        // that the hint is worked out anew and not kept from before.
        rig.Open();
        rig.Lobby().OnBackToMain();
        // The skin with sockets was chosen meanwhile: the screen opens again with its count.
        rig.Save().sockets = c.sockets;
        SkillMgrUI& m = rig.Open();
        EXPECT_EQ(m.skillDescriptionDisplay->text, c.hint)
            << c.sockets << " sockets, " << c.owned.size() << " skins";
    }
}

// Yellow crystals drop rarely in battle; the first campaign level's first win is what lets a
// new player own a skill early.
TEST(SkillShop, TheFirstCampaignLevelsFirstWinPaysForTheCheapestSkill) {
    SkillRig rig(1);
    rig.Open();
    // Starts above the prices in use. If no button were found it would stay this high and the
    // comparison at the end would fail.
    int cheapest = 1 << 30;
    for (SkillUI* s : rig.engine->FindAll<SkillUI>(true)) cheapest = std::min(cheapest, s->cost);
    const auto book = progress::LoadCampaignBook(SPINSHOT_RESOURCE_DIR);
    ASSERT_FALSE(book.empty());
    // Points into book, so book has to stay alive and unchanged until the asset has been loaded.
    const progress::MapLevel* first = nullptr;
    for (const auto& l : book[0].levels)
        if (l.isFirst && !first) first = &l;
    ASSERT_NE(first, nullptr);
    const progress::LevelRecord level = progress::LoadLevelAsset(first->asset, SPINSHOT_RESOURCE_DIR, "");
    EXPECT_GE(level._levelDescription.winYellowCrystals, cheapest) << first->asset;
}
