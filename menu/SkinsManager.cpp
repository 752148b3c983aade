/*
 * Builds a grid of skin buttons, and handles choosing and buying through one shared state.
 * Enabling the screen reads the stored skin, rebuilds the grid and then chooses that skin by the
 * same path as a tap. An owned skin is stored at once together with its socket count; any other
 * becomes buyingSkinId and opens the offer. While the offer is open, interactable is false and
 * further choices are ignored, so the offer has to be closed before a bought skin can be chosen.
 */
#include "menu/SkinsManager.h"

#include <string>

#include "menu/SkinIdUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

namespace {

void SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* label = t.get()) label->text = s;
}

void Show(const platform::Ref<platform::Object>& o, bool on) {
    if (platform::Object* obj = o.get()) obj->SetActive(on);
}

}  // namespace

// The run-time state (_skinIdUis, curSkinIdUI, buyingSkinId) is not listed here; it is filled
// while the shop runs.
void SkinsManager::Reflect(platform::Fields<SkinsManager>& f) {
    f("container", &SkinsManager::container);
    f("skinPrefab", &SkinsManager::skinPrefab);
    f("buyMePopup", &SkinsManager::buyMePopup);
    f("okButton", &SkinsManager::okButton);
    f("curSkinId", &SkinsManager::curSkinId);
    f("interactable", &SkinsManager::interactable);
    f("costDisplay", &SkinsManager::costDisplay);
    f("planetImage", &SkinsManager::planetImage);
    f("popupDescription", &SkinsManager::popupDescription);
    f("slots", &SkinsManager::slots);
    f("buyButton", &SkinsManager::buyButton);
    f("buyHint", &SkinsManager::buyHint);
    f("slotSpacing", &SkinsManager::slotSpacing);
    f("blueCrystalDisplay", &SkinsManager::blueCrystalDisplay);
    f("yellowCrystalDisplay", &SkinsManager::yellowCrystalDisplay);
    f("columns", &SkinsManager::columns);
    f("cellSize", &SkinsManager::cellSize);
}

void SkinsManager::OnEnable() {
    // The preference is read before the grid is built, because LoadSkins ends by choosing
    // curSkinId.
    Instance = platform::MakeRef(this);
    LoadPrefs();
    LoadSkins();
    RefreshCrystals();
}

void SkinsManager::LoadPrefs() { curSkinId = progress::settings::Get(progress::settings::kSkin); }

void SkinsManager::RefreshCrystals() {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    SetText(blueCrystalDisplay, std::to_string(sm ? sm->crystalsCount : 0));
    SetText(yellowCrystalDisplay, std::to_string(sm ? sm->yellowCrystalsCount : 0));
}

void SkinsManager::LoadSkins() {
    platform::Object* box = container.get();
    if (!box) return;
    // The loop walks a copy of the child list, so removing children cannot disturb the iteration.
    for (platform::Object* child : std::vector<platform::Object*>(box->Children())) {
        child->SetActive(false);
        engine().Destroy(child);
    }
    _skinIdUis.clear();
    // Forgets the old selection, so the next choice does not try to clear the frame of a discarded
    // button.
    curSkinIdUI.reset();
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    std::vector<int> offer = sm ? sm->availableSkinsId : std::vector<int>{};
    if (offer.empty() && pm)
        for (const progress::SkinId& s : pm->allSkins) offer.push_back(s.id);
    // At least one column, since cols divides below.
    const int cols = columns > 0 ? columns : 1;
    int index = 0;
    for (int id : offer) {
        const progress::SkinId* skin = pm ? pm->GetSkinById(id) : nullptr;
        // An unknown id is skipped without raising index, so it leaves no gap in the grid.
        if (!skin) {
            platform::LogWarningOnce("skin shop: skin " + std::to_string(id) + " is not in the catalogue");
            continue;
        }
        platform::Object* o = engine().Instantiate(skinPrefab, {}, 0, box);
        SkinIdUI* button = o ? o->GetComponent<SkinIdUI>() : nullptr;
        // A template without the button component ends the whole build, as every later id would
        // use the same template. The container is then not resized and no skin is chosen.
        if (!button) {
            platform::LogWarningOnce("skin shop: \"" + skinPrefab + "\" made no SkinIdUI");
            if (o) engine().Destroy(o);
            return;
        }
        if (platform::Image* img = button->_spriteRenderer.get()) img->sprite = skin->sprite;
        button->id = skin->id;
        SetText(button->priceDisplay, std::to_string(skin->cost));
        SetText(button->socketsDisplay,
                skin->sockets == 1 ? "1 socket" : std::to_string(skin->sockets) + " sockets");
        Show(button->pricePlaceholder, !(sm && sm->IsAcquired(skin->id)));
        button->ShowSelector(false);
        if (auto* rt = o->GetComponent<platform::RectTransform>()) {
            // Anchored at the container's (0, 0) corner with a centred pivot, so the position is
            // the cell's centre. With 3 columns and 160 by 190 cells, index 4 is column 1, row 1,
            // at (240, 285).
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->pivot = {0.5f, 0.5f};
            rt->anchoredPosition = {cellSize.x * (static_cast<float>(index % cols) + 0.5f),
                                    cellSize.y * (static_cast<float>(index / cols) + 0.5f)};
        }
        _skinIdUis.push_back(platform::MakeRef(button));
        ++index;
    }
    if (auto* rt = box->GetComponent<platform::RectTransform>()) {
        // Rounds up so that a partly filled row counts: 7 buttons in 3 columns give (7 + 2) / 3 =
        // 3 rows, and no buttons give 0.
        const int rows = (index + cols - 1) / cols;
        rt->sizeDelta = {cellSize.x * static_cast<float>(cols), cellSize.y * static_cast<float>(rows)};
    }
    ChooseActiveSkinId(curSkinId);
}

// Works on a copy of the list, so a choice that changes _skinIdUis cannot break the loop. An id
// without a button selects nothing.
void SkinsManager::ChooseActiveSkinId(int id) {
    for (auto& ref : std::vector<platform::Ref<SkinIdUI>>(_skinIdUis))
        if (SkinIdUI* b = ref.get(); b && b->id == id) b->ChooseMe();
}

void SkinsManager::ChooseMe(SkinIdUI& button) {
    if (!interactable) return;
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // Without a save manager every skin counts as not owned. Past this block sm is not null.
    if (!sm || !sm->IsAcquired(button.id)) {
        buyingSkinId = platform::MakeRef(&button);
        BuyMePopUp();
        return;
    }
    // The old frame goes off before the new one comes on, so choosing the current button again
    // leaves its frame visible.
    if (SkinIdUI* prev = curSkinIdUI.get()) prev->ShowSelector(false);
    button.ShowSelector(true);
    progress::settings::Set(progress::settings::kSkin, button.id);
    curSkinIdUI = platform::MakeRef(&button);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    // The socket count is set before the skill update and the save, so both follow the new skin. A
    // skin absent from the catalogue keeps the previous count.
    if (const progress::SkinId* skin = pm ? pm->GetSkinById(button.id) : nullptr) sm->sockets = skin->sockets;
    sm->UpdateSkillsOnSocketsCountChange();
    sm->SaveProgress();
}

const char* SkinsManager::SocketText(int sockets) {
    switch (sockets) {
        case 0:
            return "";
        case 1:
            return "+1 weapon slot";
        case 2:
            return "+2 weapon slots";
        case 3:
            return "+3 weapon slots";
        default:
            // Null differs from the empty text: the caller then leaves the description label as it
            // was.
            return nullptr;
    }
}

void SkinsManager::BuyMePopUp() {
    SkinIdUI* button = buyingSkinId.get();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const progress::SkinId* skin = button && pm ? pm->GetSkinById(button->id) : nullptr;
    // Leaves before interactable is cleared, so an offer that cannot be shown does not block the
    // grid.
    if (!skin) return;
    if (platform::Image* img = planetImage.get()) img->sprite = skin->sprite;
    SetText(costDisplay, std::to_string(skin->cost));
    Show(buyMePopup, true);
    interactable = false;
    // Slot 0 is not switched here. With 2 sockets slot 1 shows and slot 2 hides.
    for (std::size_t i = 1; i < slots.size() && i <= 2; ++i)
        Show(slots[i], static_cast<int>(i) < skin->sockets);
    if (const char* text = SocketText(skin->sockets)) {
        if (platform::Text* label = popupDescription.get()) {
            label->text = text;
            label->object()->SetActive(skin->sockets != 0);
        }
    }
    if (platform::Button* ok = okButton.get()) ok->interactable = false;
    // The shown socket pictures sit centred over the planet.
    const int shown = std::clamp(skin->sockets, 1, 3);
    // With a spacing of 70, three pictures sit at -70, 0 and 70, two at -35 and 35, and one at 0.
    // A skin without sockets still centres slot 0.
    for (int i = 0; i < shown && i < static_cast<int>(slots.size()); ++i)
        if (platform::Object* s = slots[static_cast<std::size_t>(i)].get())
            if (auto* rt = s->GetComponent<platform::RectTransform>())
                rt->anchoredPosition.x =
                    slotSpacing * (static_cast<float>(i) - 0.5f * static_cast<float>(shown - 1));
    // Buy still refuses too few crystals; the offer says so before the tap.
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // Crystals equal to the price are enough.
    const bool affordable = sm && sm->crystalsCount >= skin->cost;
    if (platform::Button* b = buyButton.get()) b->interactable = affordable;
    if (platform::Text* hint = buyHint.get()) {
        hint->text = affordable ? "" : "Not enough crystals";
        hint->object()->SetActive(!affordable);
    }
}

void SkinsManager::HideBuyPopup() {
    Show(buyMePopup, false);
    interactable = true;
    if (platform::Button* ok = okButton.get()) ok->interactable = true;
}

void SkinsManager::Buy() {
    SkinIdUI* button = buyingSkinId.get();
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const progress::SkinId* skin = button && pm ? pm->GetSkinById(button->id) : nullptr;
    // Too few crystals: the offer stays open with its "Not enough crystals".
    if (skin && sm && sm->crystalsCount < skin->cost) return;
    // Closing restores interactable, without which the ChooseMe below would be ignored.
    HideBuyPopup();
    // With no skin or no save the offer just closes and nothing is charged.
    if (!skin || !sm) return;
    sm->crystalsCount -= skin->cost;
    // Ownership is recorded before the button is chosen, because choosing a skin not owned would
    // open the offer again.
    sm->acquiredSkins.push_back(skin->id);
    Show(button->pricePlaceholder, false);
    button->ChooseMe();
    curSkinId = skin->id;
    sm->SaveProgress();
    progress::settings::Set(progress::settings::kSkin, skin->id);
    RefreshCrystals();
}

}  // namespace menu
