// The selective-gravity skill's absorber on a planet: a hook area (absHook) that catches bonus
// pickups drifting by, moves them to the planet's layer and pulls them in, and an absorb area
// (a Projectile with isAbsorber, owned by the planet) that collects them like a shot of the
// planet would. The absorber object stays inactive until the skill switches it on.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider2D;
template <class T>
class Fields;
}  // namespace platform
namespace battle {
class BattlePlanet;
class Projectile;
}  // namespace battle

namespace arena {

class Bonus;
class absHook;

class Absorber : public platform::Component {
  public:
    platform::Ref<battle::Projectile> absorbArea;
    platform::Ref<absHook> hookArea;
    /// The layer caught pickups move to: the planet's (its SetLayer keeps it in step).
    int layerToTransit = 0;

    static void Reflect(platform::Fields<Absorber>& f);
    void OnEnable() override;

    /// Online: the absorb area collects for the planet with this id.
    void SetOwner(int id);
    void SetLocalOwner(battle::BattlePlanet* planet);
};

// Lower case: the name the game's data uses for this component.
class absHook : public platform::Component {
  public:
    static constexpr float kPull = 300;

    /// The caught pickups being pulled in; one entering twice is in it twice.
    std::vector<platform::Ref<Bonus>> bnsList;
    platform::Ref<Absorber> _absorber;

    static void Reflect(platform::Fields<absHook>& f);
    void OnTriggerEnter2D(platform::Collider2D& other) override;
    void FixedUpdate() override;
};

}  // namespace arena
