// What the arena boundary removes: anything that leaves the arena and is not meant to come
// back (asteroids, mines, UFOs, pickups, most visitors) carries a component with this
// interface. Objects without it (shuttles, shots, planets, shields) are left alone.
#pragma once

namespace arena {

class IShredable {
  public:
    virtual ~IShredable() = default;
    /// Removes the object with its destruction effect.
    virtual void DestroySelf() = 0;
};

}  // namespace arena
