// What a spawner asks of a bonus pickup it creates with setNormalAsteroidSpeed: to fly off at
// the speed of an asteroid instead of its own. The pickup component implements it.
#pragma once

namespace arena {

class ISpawnedPickup {
  public:
    virtual ~ISpawnedPickup() = default;
    virtual void SetNormalAsteroidSpeed() = 0;
};

}  // namespace arena
