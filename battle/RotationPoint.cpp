/*
 * Turns the object a fixed step per Update, scaled by the time scale but not by frame length, so
 * scale 0 stops it.
 */
#include "battle/RotationPoint.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace battle {

void RotationPoint::Reflect(platform::Fields<RotationPoint>& f) {
    f("rotationSpeed", &RotationPoint::rotationSpeed);
}

void RotationPoint::Update() { object()->Rotate(rotationSpeed * static_cast<float>(engine().timeScale)); }

}  // namespace battle
