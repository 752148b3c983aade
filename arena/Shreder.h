// The arena's boundary: trigger areas just outside the playing field that remove whatever
// drifts out of it for good (asteroids, mines, UFOs, pickups, most visitors), with its
// destruction effect. Anything without IShredable (shuttles, planets, shields) is left alone.
#pragma once

#include "platform/core/Component.h"

namespace arena {

class Shreder : public platform::Component {
  public:
    void OnTriggerEnter2D(platform::Collider2D& other) override;
};

}  // namespace arena
