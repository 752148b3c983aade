#include "battle/TapZone.h"

#include <algorithm>

#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Reflect.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/Input.h"
#include "platform/ui/UiSystem.h"

namespace battle {

void TapZone::Reflect(platform::Fields<TapZone>& f) { f("battlePlanet", &TapZone::battlePlanet); }

void TapZone::Update() {
    BattlePlanet* planet = battlePlanet.get();
    if (!planet) return;
    if (!MatchContext::IsLocal(engine())) {
        // online: only the zone of the local player's planet reads touches (comes with the
        // online match).
        if (!planet->networkPlayer || !planet->networkPlayer->isLocal) return;
    }
    ManageMultiTouch();
}

void TapZone::ManageMultiTouch() {
    BattlePlanet* planet = battlePlanet.get();
    platform::Input* input = platform::CurrentInput();
    if (!planet || !input) return;
    const auto& touches = input->Touches();
    // The zone, the camera and the interface are looked up only when a touch began (this runs
    // every frame for every zone).
    const bool began = std::any_of(touches.begin(), touches.end(),
                                   [](const auto& t) { return t.phase == platform::TouchPhase::Began; });
    auto& physics = engine().physics();
    const int zoneLayer = began ? physics.NameToLayer("tapZone") : -1;
    const platform::LayerMask mask = zoneLayer >= 0 ? (1u << zoneLayer) : 0u;
    platform::Camera* cam = mask ? platform::Camera::Main(engine()) : nullptr;
    platform::UiSystem* ui = cam ? platform::UiSystem::Current() : nullptr;
    if (cam && mask) {
        for (const auto& t : touches) {
            if (t.phase != platform::TouchPhase::Began) continue;
            if (ui && ui->TouchConsumed(t.id)) continue;  // a tap on a button is not a shot
            platform::Vec2 world = cam->ScreenToWorld({t.x, t.y});
            auto hit = physics.Raycast(world, {0, 0}, kRayLength, mask);
            if (!hit) continue;
            auto* zone = hit.object ? hit.object->GetComponent<TapZone>() : nullptr;
            if (zone && zone->battlePlanet.get() == planet) {
                planet->Fire(0);
                return;  // one shot per zone per frame
            }
        }
    }
    // Every player also has a fire key (players 1 to 4 sit on layers 6 to 9).
    int player = planet->layer - 5;
    if (player >= 1 && player <= 4 && input->FirePressed(player)) planet->Fire(0);
}

}  // namespace battle
