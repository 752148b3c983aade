// A spinner: turns its object by rotationSpeed x time scale degrees every frame. Shield
// segments parented to it orbit their planet.
#pragma once

#include "platform/core/Component.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class RotationPoint : public platform::Component {
  public:
    float rotationSpeed = 0;
    static void Reflect(platform::Fields<RotationPoint>& f);
    void Update() override;
};

}  // namespace battle
