// The skin shop of the menu: the grid built from the save, the purchase offer, buying with
// blue crystals and choosing an owned skin (which sets the weapon sockets).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "menu/SkinIdUI.h"
#include "menu/SkinsManager.h"
#include "platform/core/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/RecordMapping.h"
#include "tests/menu/MenuTestSupport.h"

using menu::SkinIdUI;
using menu::SkinsManager;
using progress::SaveManager;

namespace {

// Opens the skin shop from the lobby and checks its grid, its purchase offer, the live save, the
// stored "Skin" setting and the save file. A tap is a ChooseMe() call, which selects an owned skin
// or opens the offer for another; Buy() or HideBuyPopup() then settles that offer. Skin() returns
// a reference into the catalogue, so a test can set a price or socket count for the shop to read.
struct ShopRig : menutest::MenuRig {
    ShopRig() { LoadLobby(); }
    SkinsManager& Open() {
        Lobby().SkinSelectButton();
        SkinsManager* s = SkinsManager::Instance.get();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    SkinIdUI* Button(SkinsManager& shop, int id) {
        for (auto& b : shop._skinIdUis)
            if (b && b->id == id) return b.get();
        ADD_FAILURE() << "no button for skin " << id;
        return nullptr;
    }
    progress::SkinId& Skin(int id) {
        for (auto& s : Catalogue().allSkins)
            if (s.id == id) return s;
        // A reference has no null to return, so an unknown id throws and ends the test, while
        // Button() records a failure and returns null.
        throw std::runtime_error("no skin");
    }
    bool SelectorShown(SkinIdUI* b) { return b->selector->IsEnabled(); }
};

}  // namespace

TEST(SkinShop, OffersEveryCatalogueSkinWithPricesOnTheOnesNotOwned) {
    ShopRig rig;
    rig.Save().acquiredSkins = {1, 3};
    rig.Save().crystalsCount = 42;
    SkinsManager& shop = rig.Open();
    ASSERT_EQ(shop._skinIdUis.size(), rig.Catalogue().allSkins.size());
    for (auto& b : shop._skinIdUis) {
        const progress::SkinId& s = rig.Skin(b->id);
        EXPECT_EQ(b->_spriteRenderer->sprite, s.sprite);
        EXPECT_EQ(b->priceDisplay->text, std::to_string(s.cost));
        // Only a count of 1 takes the singular; 0 reads "0 sockets".
        EXPECT_EQ(b->socketsDisplay->text,
                  s.sockets == 1 ? "1 socket" : std::to_string(s.sockets) + " sockets");
        EXPECT_EQ(b->pricePlaceholder->ActiveSelf(), b->id != 1 && b->id != 3) << b->id;
        EXPECT_EQ(rig.SelectorShown(b.get()), b->id == 1) << "skin 1 is the stored choice";
    }
    EXPECT_EQ(shop.blueCrystalDisplay->text, "42");
    EXPECT_FALSE(shop.buyMePopup->ActiveSelf());
}

TEST(SkinShop, BuyingWithTooFewCrystalsChangesNothingAndWithExactlyEnoughOwnsSelectsAndStoresIt) {
    ShopRig rig;
    // Price and sockets are fixed here so that the numbers below do not depend on the catalogue:
    // 99 is one short of the price and 100 is exactly enough.
    rig.Skin(4).cost = 100;
    rig.Skin(4).sockets = 2;
    rig.Save().crystalsCount = 99;
    SkinsManager& shop = rig.Open();
    SkinIdUI* b = rig.Button(shop, 4);
    ASSERT_NE(b, nullptr);

    b->ChooseMe();
    ASSERT_TRUE(shop.buyMePopup->ActiveSelf());
    // An open offer locks both the grid and the OK button until it is settled or hidden.
    EXPECT_FALSE(shop.interactable);
    EXPECT_FALSE(shop.okButton->interactable);
    EXPECT_EQ(shop.costDisplay->text, "100");
    EXPECT_FALSE(shop.buyButton->interactable) << "99 crystals do not buy a skin of 100";
    EXPECT_TRUE(shop.buyHint->object()->ActiveSelf());
    EXPECT_EQ(shop.buyHint->text, "Not enough crystals");
    // While the offer is open the other buttons ignore taps.
    rig.Button(shop, 1)->ChooseMe();
    EXPECT_EQ(shop.buyingSkinId.get(), b);

    // Called directly although the buy button is disabled, so Buy() has to check the balance
    // itself.
    shop.Buy();
    EXPECT_TRUE(shop.buyMePopup->ActiveSelf()) << "a refused purchase keeps the offer and its reason";
    EXPECT_EQ(shop.buyHint->text, "Not enough crystals");
    shop.HideBuyPopup();
    EXPECT_FALSE(shop.buyMePopup->ActiveSelf());
    EXPECT_TRUE(shop.interactable);
    EXPECT_TRUE(shop.okButton->interactable);
    EXPECT_EQ(rig.Save().crystalsCount, 99);
    EXPECT_FALSE(rig.Save().IsAcquired(4));
    // With 1 as the fallback this holds whether the setting is missing or still names skin 1.
    EXPECT_EQ(platform::Settings().GetInt("Skin", 1), 1);
    EXPECT_TRUE(b->pricePlaceholder->ActiveSelf());

    rig.Save().crystalsCount = 100;
    // The balance was changed behind the shop's back, so opening the offer again has to compare it
    // with the price afresh.
    b->ChooseMe();
    EXPECT_TRUE(shop.buyButton->interactable);
    EXPECT_FALSE(shop.buyHint->object()->ActiveSelf());
    shop.Buy();
    EXPECT_EQ(rig.Save().crystalsCount, 0);
    EXPECT_TRUE(rig.Save().IsAcquired(4));
    EXPECT_EQ(platform::Settings().GetInt("Skin", 1), 4);
    EXPECT_EQ(shop.curSkinId, 4);
    EXPECT_EQ(shop.curSkinIdUI.get(), b);
    EXPECT_TRUE(rig.SelectorShown(b));
    EXPECT_FALSE(rig.SelectorShown(rig.Button(shop, 1)));
    EXPECT_FALSE(b->pricePlaceholder->ActiveSelf());
    // Buying also selects the skin, and selecting copies its socket count into the save.
    EXPECT_EQ(rig.Save().sockets, 2);
    EXPECT_EQ(shop.blueCrystalDisplay->text, "0");
    // Saved at once.
    progress::saved::GameSave disk;
    progress::saved::loadRecordFile(SaveManager::FilePath(), disk);
    EXPECT_EQ(disk.crystalsCount, 0);
    EXPECT_NE(std::find(disk.acquiredSkins.begin(), disk.acquiredSkins.end(), 4), disk.acquiredSkins.end());
}

TEST(SkinShop, OfferShowsTheSocketsOfTheSkin) {
    ShopRig rig;
    SkinsManager& shop = rig.Open();
    struct Case {
        int sockets;
        bool slot1, slot2, text;
        const char* caption;
    };
    // The first socket picture shows even for a skin without sockets; only the caption disappears
    // then.
    for (Case c :
         {Case{0, false, false, false, nullptr}, Case{1, false, false, true, "+1 weapon slot"},
          Case{2, true, false, true, "+2 weapon slots"}, Case{3, true, true, true, "+3 weapon slots"}}) {
        rig.Skin(5).sockets = c.sockets;
        rig.Button(shop, 5)->ChooseMe();
        EXPECT_TRUE(shop.slots[0]->ActiveSelf());
        EXPECT_EQ(shop.slots[1]->ActiveSelf(), c.slot1) << c.sockets;
        EXPECT_EQ(shop.slots[2]->ActiveSelf(), c.slot2) << c.sockets;
        EXPECT_EQ(shop.popupDescription->object()->ActiveSelf(), c.text) << c.sockets;
        if (c.caption) {
            EXPECT_EQ(shop.popupDescription->text, c.caption);
        }
        // The shown socket pictures are centred: their positions add up to nothing.
        float sum = 0;
        // At least one picture is counted because the first one shows at 0 sockets too, and alone
        // it must sit in the middle. Two pictures balance when they stand at -d and d.
        for (int i = 0; i < std::max(1, c.sockets); ++i)
            sum += shop.slots[static_cast<std::size_t>(i)]
                       ->GetComponent<platform::RectTransform>()
                       ->anchoredPosition.x;
        EXPECT_NEAR(sum, 0, 1e-3) << c.sockets;

        // While an offer is open the buttons ignore taps, so the next round would still see this
        // one.
        shop.HideBuyPopup();
    }
}

TEST(SkinShop, ChoosingAOneSocketSkinKeepsOnlyTheFirstSocketSkill) {
    ShopRig rig;
    SaveManager& sm = rig.Save();
    // Skin 10 (three sockets) is the one chosen when the shop opens.
    sm.acquiredSkins = {1, 2, 10};
    ASSERT_EQ(rig.Skin(10).sockets, 3);
    // The stored choice, the socket count and the flags all agree on three sockets, so opening has
    // nothing to trim.
    platform::Settings().SetInt("Skin", 10);
    sm.sockets = 3;
    sm.skillList.densePlasma = sm.skillList.toxicFind = sm.skillList.quickLooting = true;
    ASSERT_EQ(rig.Skin(2).sockets, 1);
    SkinsManager& shop = rig.Open();
    // Proves that opening kept all three skills, so the trimming seen below comes from choosing
    // skin 2.
    ASSERT_TRUE(sm.skillList.toxicFind && sm.skillList.quickLooting);
    rig.Button(shop, 2)->ChooseMe();
    EXPECT_EQ(sm.sockets, 1);
    SaveManager::SkillList only;
    only.densePlasma = true;
    EXPECT_EQ(sm.skillList, only);
    progress::saved::GameSave disk;
    progress::saved::loadRecordFile(SaveManager::FilePath(), disk);
    EXPECT_EQ(disk.skillList, only);
    EXPECT_EQ(disk.sockets, 1);
}

TEST(SkinShop, AStoredSkinThatIsNotOwnedOpensWithItsOffer) {
    ShopRig rig;
    // Skin 7 is stored as the choice but is not among the owned skins, so opening cannot select it
    // and offers it instead.
    platform::Settings().SetInt("Skin", 7);
    SkinsManager& shop = rig.Open();
    EXPECT_TRUE(shop.buyMePopup->ActiveSelf());
    ASSERT_NE(shop.buyingSkinId.get(), nullptr);
    EXPECT_EQ(shop.buyingSkinId->id, 7);
}
