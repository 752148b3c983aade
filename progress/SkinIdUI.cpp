/*
 * Links one skin entry to the shop and the catalogue: choosing and buying go to the SkinsManager
 * instance, the picture comes from PrefabManager. A missing instance or image makes the call do
 * nothing.
 */
#include "progress/SkinIdUI.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SettingsKeys.h"
#include "progress/SkinsManager.h"

namespace progress {

void SkinIdUI::Reflect(platform::Fields<SkinIdUI>& f) {
    f("_spriteRenderer", &SkinIdUI::_spriteRenderer);
    f("selector", &SkinIdUI::selector);
    f("id", &SkinIdUI::id);
    f("pricePlaceholder", &SkinIdUI::pricePlaceholder);
    f("priceDisplay", &SkinIdUI::priceDisplay);
}

void SkinIdUI::ChooseMe() {
    if (SkinsManager* shop = SkinsManager::Instance.get()) shop->ChooseMe(*this);
}

void SkinIdUI::BuyMePopup() {
    if (SkinsManager* shop = SkinsManager::Instance.get()) {
        // Set before the popup opens, so the shop already knows which entry is being bought.
        shop->buyingSkinId = platform::MakeRef(this);
        shop->BuyMePopUp();
    }
}

void SkinIdUI::SetImage() {
    PrefabManager* pm = PrefabManager::Instance.get();
    // Looks up the skin stored in the settings, not this entry's `id`.
    const SkinId* skin = pm ? pm->GetSkinById(settings::Get(settings::kSkin)) : nullptr;
    if (platform::Image* img = _spriteRenderer.get(); img && skin) img->sprite = skin->sprite;
}

void SkinIdUI::ShowSelector(bool on) {
    if (platform::Image* s = selector.get()) s->SetEnabled(on);
}

}  // namespace progress
