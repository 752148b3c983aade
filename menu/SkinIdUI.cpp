/*
 * Passes a skin button's taps on to the live SkinsManager and draws the button's parts. Without a
 * live shop the taps do nothing. The shop fills in id, picture and price when it creates the
 * button, and calls ShowSelector as the choice moves.
 */
#include "menu/SkinIdUI.h"

#include "menu/SkinsManager.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

void SkinIdUI::Reflect(platform::Fields<SkinIdUI>& f) {
    f("_spriteRenderer", &SkinIdUI::_spriteRenderer);
    f("selector", &SkinIdUI::selector);
    f("id", &SkinIdUI::id);
    f("pricePlaceholder", &SkinIdUI::pricePlaceholder);
    f("priceDisplay", &SkinIdUI::priceDisplay);
    f("socketsDisplay", &SkinIdUI::socketsDisplay);
}

void SkinIdUI::ChooseMe() {
    if (SkinsManager* shop = SkinsManager::Instance.get()) shop->ChooseMe(*this);
}

void SkinIdUI::BuyMePopup() {
    if (SkinsManager* shop = SkinsManager::Instance.get()) {
        // BuyMePopUp takes its skin from buyingSkinId, so the button is recorded first.
        shop->buyingSkinId = platform::MakeRef(this);
        shop->BuyMePopUp();
    }
}

void SkinIdUI::SetImage() {
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const progress::SkinId* skin =
        pm ? pm->GetSkinById(progress::settings::Get(progress::settings::kSkin)) : nullptr;
    // The old picture stays when the stored skin is not found.
    if (platform::Image* img = _spriteRenderer.get(); img && skin) img->sprite = skin->sprite;
}

void SkinIdUI::ShowSelector(bool on) {
    if (platform::Image* s = selector.get()) s->SetEnabled(on);
}

}  // namespace menu
