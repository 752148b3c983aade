// One shield segment around a planet. It stops enemy shots; by its kind it breaks and
// regenerates, cannot break, slows shots (slowTime), sends them back (reflect), turns with
// the gun, orbits, drops a respawn pickup, or loses power while its planet fires.
// Invariant: collider on = _alive and _fullPower; sprite and effects shown = _alive.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class Collider2D;
class SpriteRenderer;
class AudioSource;
class Animator;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class BattlePlanet;

class Shield : public platform::Component {
  public:
    static constexpr float kOffDelay = 0.5f;
    static constexpr float kLowPowerAlpha = 0.3f;

    bool destructable = true;
    bool reflect = false;
    int regenerateTime = 0;
    bool followRotation = false;
    bool pivotDepended = false;
    bool slowTime = false;
    bool sharedPower = false;
    bool isStationary = false;
    bool hasRespawn = false;
    platform::Ref<BattlePlanet> owner;
    platform::Ref<platform::Collider2D> _collider2D;
    platform::Ref<platform::SpriteRenderer> spriteRenderer;
    platform::Ref<platform::Object> effects;
    platform::Ref<platform::Object> effectMask;
    platform::Ref<platform::Object> spawnerPoint;
    platform::RoutineHandle _powerLow;
    platform::Ref<platform::AudioSource> audioSource;
    platform::Ref<platform::Animator> _animator;
    platform::RoutineHandle regenCoroutine;
    bool _alive = true;
    bool _fullPower = true;

    static void Reflect(platform::Fields<Shield>& f);

    void Awake() override;
    void Start() override;

    void DamageShield();
    /// Sends a shot back the way initPrj came, within 5 degrees.
    void ReflectDamage(platform::Object* initPrj);
    void RestoreShield();
    /// Low power for value seconds; replaces a pending low power.
    void PowerLowShield(float value);
    void RestoreAfterKill();
    void SetLayer(int layer);
    /// Receives the segment's remote calls (once per run).
    static void RegisterRpcs();
    void Regenerate();
    void UpdateColliderAndSprite();

  private:
    platform::Routine ShieldOffAnimation();
    /// Alive again: shown, blocking, and (from a broken segment) grown back in by "On".
    void ComeBack();
    platform::Routine RegenerateRoutine();
    platform::Routine PowerLowEnd(float value);
    void Play(const std::string& clip);
};

}  // namespace battle
