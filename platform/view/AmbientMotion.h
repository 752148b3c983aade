// Slow motion for scenery, in real time: a turn, a drift back and forth around the rest place,
// and a twinkle of the picture's opacity. Presentation only; the menu's planet, moons and stars
// use it. On an interface element the spin turns its Image instead of the object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;

class AmbientMotion : public Component {
  public:
    /// Degrees a second, counter-clockwise.
    float spin = 0;
    /// Largest offset from the rest place, world units, and the seconds of one back-and-forth.
    Vec2 drift{0, 0};
    float driftPeriod = 20;
    /// How far the opacity dips (0: steady, 1: out completely), and the seconds of one twinkle.
    float twinkle = 0;
    float twinklePeriod = 3;
    /// Seconds added to the clock, so that neighbours do not move in step.
    float phase = 0;
    static void Reflect(Fields<AmbientMotion>& f);

    void Start() override;
    void Update() override;

  private:
    Vec3 rest_{};
    float restRotation_ = 0;
};

}  // namespace platform
