/*
 * Keeps one planet choice in step with a fixed settings key across the component's life. Enabling
 * registers the live list, reads the key and then has the inherited LoadPlanets rebuild the cards;
 * disabling or destroying writes curShieldId back.
 */
#include "menu/ShieldManager2.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/SettingsKeys.h"

namespace menu {

void ShieldManager2::Reflect(platform::Fields<ShieldManager2>& f) {
    f("skinImage", &ShieldManager2::skinImage);
    f("shieldDescriptionDisplay", &ShieldManager2::shieldDescriptionDisplay);
    f("emptyPrefab", &ShieldManager2::emptyPrefab);
    f("container", &ShieldManager2::container);
    f("shieldPrefab", &ShieldManager2::shieldPrefab);
    f("curShieldId", &ShieldManager2::curShieldId);
    f("checker", &ShieldManager2::checker);
    f("playerIndex", &ShieldManager2::playerIndex);
    f("isSplit", &ShieldManager2::isSplit);
    f("showAllShields", &ShieldManager2::showAllShields);
    f("showRadius", &ShieldManager2::showRadius);
}

// The key is read before LoadPlanets so that curShieldId already holds the stored planet when the
// list is rebuilt.
void ShieldManager2::OnEnable() {
    Instance = platform::MakeRef(this);
    curShieldId = progress::settings::Get(progress::settings::kPlanetId1);
    LoadPlanets();
}

void ShieldManager2::OnDisable() { progress::settings::Set(progress::settings::kPlanetId1, curShieldId); }

void ShieldManager2::OnDestroy() { progress::settings::Set(progress::settings::kPlanetId1, curShieldId); }

}  // namespace menu
