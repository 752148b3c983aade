// The visitors that drift across the arena between the asteroids: four vehicles (Tesla,
// Sputnik, RickMorty, Shuttle) that drop a bonus pickup when shot down, and the astronaut (or
// the alien) who floats out of a Tesla, a shuttle or a UFO, cannot be destroyed, is pushed by
// shots and answers with a phrase. Each is launched once and then drifts under physics with
// no steering. Local paths are complete; online paths are marked where the online match
// joins them.
#pragma once

#include <cstdint>
#include <string>

#include "arena/Shredable.h"
#include "battle/IDamageable.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class AudioSource;
class Animator;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace arena {

using battle::IDamageable;
using battle::ObjectType;

/// What every visitor shares: the first child's audio source, the launch, the visibility flag.
class VisitorBase : public platform::Component, public IDamageable {
  public:
    static constexpr float kSoundOutlives = 3.0f;

    platform::Ref<platform::AudioSource> audioSource;
    bool _visible = false;

    void Start() override;
    void OnBecameVisible() override { _visible = true; }
    void OnBecameInvisible() override { _visible = false; }

    void MakePunch(platform::Vec2) override {}
    void DamageAsteroid(int) override {}
    platform::Object* ReturnGameObject() override { return object(); }
    void TakeControl(battle::BattlePlanet*) override {}
    bool IsVisible() override { return _visible; }

  protected:
    /// The push along the heading at start (engine force units, once).
    virtual float LaunchForce() const = 0;
    /// The kind's own step after the launch.
    virtual void AfterLaunch() {}
    void PlayClip(const std::string& clip);
    /// Creates a passenger template here, turned at random (local play; online network-created).
    void Release(const std::string& path);
};

/// A vehicle: shot down for a bonus drop, removed with its burst, sparks and sound.
class Vehicle : public VisitorBase {
  public:
    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid(platform::Object*) override {}
    void JustDestroy() override { DestroySelf(); }
    void DestroySelf();
    /// The destruction show (every peer).
    void DestroyFX();
    /// "DestroyFX" as it arrives: only from the owner (the master client).
    void DestroyFXOnline();

    virtual platform::Color FxColor() const = 0;
    virtual platform::Color SparksColor() const { return FxColor(); }
    virtual float BurstSize() const = 0;

  protected:
    /// PrefabManager.RandomBonus at this vehicle (on the deciding peer).
    void DropBonus();

  private:
    bool removing_ = false;
};

/// A vehicle the arena boundary removes when it leaves (every one but the shuttle).
class ShredableVehicle : public Vehicle, public IShredable {
  public:
    void DestroySelf() override { Vehicle::DestroySelf(); }
};

class Tesla final : public ShredableVehicle {
  public:
    static void Reflect(platform::Fields<Tesla>&) {}
    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid() override;
    ObjectType ReturnType() override { return ObjectType::Tesla; }
    platform::Color FxColor() const override { return platform::Color::Red(); }
    float BurstSize() const override { return 1.0f; }

  protected:
    float LaunchForce() const override { return 15; }
    void AfterLaunch() override;
};

class Sputnik final : public ShredableVehicle {
  public:
    static void Reflect(platform::Fields<Sputnik>&) {}
    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid() override;
    ObjectType ReturnType() override { return ObjectType::Sputnik; }
    platform::Color FxColor() const override { return platform::Color::Cyan(); }
    float BurstSize() const override { return 0.8f; }

  protected:
    float LaunchForce() const override { return 25; }
    void AfterLaunch() override { object()->Rotate(90); }
};

class RickMorty final : public ShredableVehicle {
  public:
    static void Reflect(platform::Fields<RickMorty>&) {}
    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid() override;
    ObjectType ReturnType() override { return ObjectType::RickMorty; }
    platform::Color FxColor() const override { return platform::Color::Magenta(); }
    float BurstSize() const override { return 1.0f; }

  protected:
    float LaunchForce() const override { return 15; }
};

/// The first shot cripples the shuttle (flame out, smoke); it breaks up 4 s later. The arena
/// boundary leaves it alone.
class Shuttle final : public Vehicle {
  public:
    static constexpr float kBreakUpDelay = 4.0f;
    static constexpr float kSmokeDelay = 0.5f;

    platform::Ref<platform::Object> fire;
    platform::Ref<platform::Object> smoke;
    bool damaged = false;

    static void Reflect(platform::Fields<Shuttle>& f);
    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid() override;
    ObjectType ReturnType() override { return ObjectType::Shuttle; }
    platform::Color FxColor() const override { return platform::Color::Red(); }
    platform::Color SparksColor() const override { return platform::Color::Yellow(); }
    float BurstSize() const override { return 0.8f; }
    /// The crippling hit's show (every peer).
    void FirstShot();
    /// "FirstShot" as it arrives: only from the master client.
    void FirstShotOnline();

  protected:
    float LaunchForce() const override { return 25; }
    void AfterLaunch() override { object()->Rotate(90); }

  private:
    platform::Routine DestroyDelayed();
    platform::Routine DelayedSmoke();
};

/// The astronaut and the alien (isAlien): pushed by shots, never destroyed by them.
class Astronaut final : public VisitorBase, public IShredable {
  public:
    static constexpr float kPush = 50;
    static constexpr float kBubbleSeconds = 2.0f;
    /// The burst it leaves with when removed online.
    static constexpr float kBurstSize = 1.2f;

    platform::Ref<platform::Animator> _animator;
    platform::Ref<platform::Text> message;
    /// The speech bubble (holds message); shown while the astronaut speaks.
    platform::Ref<platform::Object> bubble;
    bool isAlien = false;
    /// The voice that speaks the phrase over the hit's sound ("" for none).
    std::string voiceClip;
    float rotationSpeed = 3;

    static void Reflect(platform::Fields<Astronaut>& f);
    void Update() override;
    void LateUpdate() override;

    using battle::IDamageable::DamageAsteroid;  // the other overloads keep their bodies
    void DamageAsteroid() override {}
    /// Hit by a shot: tr is the shot (or the astronaut itself for an ownerless shot).
    void DamageAsteroid(platform::Object* tr) override;
    ObjectType ReturnType() override { return ObjectType::Astronaut; }
    void JustDestroy() override {}
    /// Removed by the boundary: locally without a show, online with its burst on every peer
    /// ("DestroyFX").
    void DestroySelf() override;
    /// The hit's show and phrase (every peer).
    void HitSelf();
    /// The remote calls as they arrive: "HitSelf" only from the master client, "DestroyFX"
    /// only from the owner.
    void HitSelfOnline();
    void DestroyFXOnline();

  protected:
    float LaunchForce() const override { return 15; }
    void AfterLaunch() override;

  private:
    platform::Routine HideBubble();
    platform::RoutineHandle bubbleRoutine_;
    std::uint64_t hits_ = 0;
};

/// Registers the visitors' remote calls.
void RegisterVisitorRpcs();

}  // namespace arena
