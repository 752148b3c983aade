// The persistent holder of the shared sound clips (clip names of resources/Sounds), reached
// through Instance and, by the battle, as its engine's Sounds. The first copy that wakes survives every scene
// change; later copies deactivate their own object.
#pragma once

#include <string>

#include "battle/BattleServices.h"
#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace battle {

class SoundManager : public platform::Component, public Sounds {
  public:
    static inline platform::PerEngineRef<SoundManager> Instance;

    std::string planetShot = "PlanetShot";
    std::string planetExplosion = "PlanetExplosion";
    std::string hitAsteroid = "HitAsteroid";
    std::string hitShield = "HitShield";
    std::string hitShieldIndestructible = "HitShieldIndestructible";
    std::string shortCircuit = "ShortCircuit";
    std::string pressButton = "PressButton";
    std::string houston = "Houston";

    static void Reflect(platform::Fields<SoundManager>& f);

    void Awake() override;

    /// Plays clip once on a new object "separateSound" that removes itself 2 s (game time)
    /// later, so the sound is not cut when whatever caused it is destroyed at once.
    void SeparateSound(const std::string& clip);

    // The battle's shared clips while this is the instance.
    std::string Clip(BattleSound s) const override;
    void PlaySeparate(platform::Engine&, const std::string& clip) override { SeparateSound(clip); }
};

}  // namespace battle
