// A bonus pickup: drifts through the arena after one launch push, spins, and gives its effect
// to the planet whose shot (or absorber) collects it. The projectile's hit rules decide who
// gets which effect; this component launches, shows the collection (sound, floating text,
// sparks, burst) and removes itself. Local paths are complete; online paths are marked where
// the online match joins them.
#pragma once

#include <string>

#include "arena/Shredable.h"
#include "arena/SpawnedPickup.h"
#include "battle/IDamageable.h"
#include "battle/PickupLink.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class AudioSource;
class Collider2D;
class Rigidbody2D;
template <class T>
class Fields;
}  // namespace platform

namespace arena {

using battle::IDamageable;
using battle::ObjectType;

class Bonus : public platform::Component,
              public IDamageable,
              public battle::BonusFields,
              public ISpawnedPickup,
              public IShredable {
  public:
    using BonusType = battle::BonusType;

    static constexpr float kColliderDelay = 0.2f;
    static constexpr float kSoundOutlives = 3.0f;
    static constexpr float kBurstSize = 1.2f;

    float rotationSpeed = 0;
    platform::Ref<platform::AudioSource> audioSource;
    platform::Color bonusClr = platform::Color::White();
    std::string bonusText;
    std::string bonusSFX;
    bool setNormalAsteroidSpeed = false;
    bool _visible = false;

    static void Reflect(platform::Fields<Bonus>& f);

    void Start() override;
    void Update() override;
    void OnBecameVisible() override { _visible = true; }
    void OnBecameInvisible() override { _visible = false; }

    // --- IDamageable ---
    void DamageAsteroid() override {}
    /// Local collection: tr is the collecting planet's object, or null for nobody.
    void DamageAsteroid(platform::Object* tr) override;
    void MakePunch(platform::Vec2) override {}
    /// Online collection on the peer that resolved the hit.
    void DamageAsteroid(int playerId) override;
    ObjectType ReturnType() override { return ObjectType::Bonus; }
    platform::Object* ReturnGameObject() override { return object(); }
    void TakeControl(battle::BattlePlanet*) override {}
    void JustDestroy() override {}
    bool IsVisible() override { return _visible; }

    /// A spawner launches this pickup at asteroid speed (call before it starts).
    void SetNormalAsteroidSpeed() override { setNormalAsteroidSpeed = true; }
    /// The pickup was created already owned: it collects itself for planet oId.
    void SetOnlineOwner(int oId);
    /// Moves the pickup to a physics layer (the absorber's hook).
    void SetLayer(int layer);
    void AssignLayer(int layer);
    /// Removed without a show (the boundary, the respawn-shield collection online).
    void DestroySelf() override;
    /// The collection show, online on every peer.
    void DestroyAsteroid(int playerId);
    /// The remote calls as they arrive: "SetOnlineOwner", "AssignLayer", "DestroyAsteroid"
    /// and "DestroySelf" come from the master client only (anything else is dropped and
    /// logged); SetOnlineOwner and AssignLayer check that themselves.
    void DestroyAsteroidOnline(int playerId);
    void DestroySelfOnline();
    static void RegisterRpcs();
    /// The collection show, local play; player may be null.
    void DestroyAsteroid(platform::Object* player);

    /// The launch force drawn at start, by kind (exposed for tests).
    float DrawLaunchForce() const;

  private:
    platform::Routine DelayedCollider();
    void Show(platform::Object* player, bool withText);
    platform::Ref<platform::Collider2D> collider_;
    bool collected_ = false;
    bool shown_ = false;
};

}  // namespace arena
