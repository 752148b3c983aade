// A player's touch zone (an object on the layer "tapZone"). Each frame it fires its planet
// once for a touch that began on it, or for the player's fire key.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class BattlePlanet;

class TapZone : public platform::Component {
  public:
    static constexpr float kRayLength = 20;
    platform::Ref<BattlePlanet> battlePlanet;
    static void Reflect(platform::Fields<TapZone>& f);
    void Update() override;
    void ManageMultiTouch();
};

}  // namespace battle
