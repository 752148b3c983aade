// Big and small asteroids, mines, UFOs and the drone's hittable body: one component whose
// kind flags come from the template. Big asteroids split into four small ones, mines burst
// into sixteen shots, UFOs shoot and can be taken over to fly around a planet and shoot at
// it. Nothing here deals damage by touching: collisions are plain physics, damage comes from
// shots only. The hit operations run where shared outcomes are decided (the one device in
// local play); where the online path joins, a comment says so.
#pragma once

#include <string>
#include <vector>

#include "arena/Shredable.h"
#include "battle/IDamageable.h"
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

class BaseAsteroid : public platform::Component, public IDamageable, public IShredable {
  public:
    static constexpr float kUfoPause = 1.5f;
    static constexpr float kCapturedUfoPause = 2.5f;
    static constexpr float kUfoAimDeviation = 10;
    static constexpr float kRoutePointPause = 1.5f;
    static constexpr float kRouteSpeed = 1;  // units per second toward the route point
    static constexpr float kPunchFuse = 1.7f;
    static constexpr float kFragmentSpread = 0.8f;
    static constexpr int kFragments = 4;
    static constexpr double kFragmentGhostTime = 1;

    bool isBig = false;
    bool isRandom = false;
    bool isMine1 = false;
    bool isBotDefender = false;
    bool isMoving = true;
    platform::Ref<platform::AudioSource> audioSource;
    bool isUfo = false;
    bool isCaptured = false;
    std::vector<platform::Ref<platform::Object>> _ufoRoutePoints;
    platform::Ref<battle::BattlePlanet> _ufoTarget;
    platform::Ref<platform::Object> _currentUfoPoint;
    platform::RoutineHandle ufoRouteUpdate;
    platform::Ref<platform::Object> ufoRedSign;
    platform::Ref<platform::Object> ufoGreenSign;
    platform::Ref<platform::Object> gunJoint;
    platform::Ref<platform::Object> gunPoint;
    bool _visible = false;
    /// Effect template shown where it breaks (debris, a shock ring); "" for none.
    std::string breakEffect;
    /// A part drawn upright whatever the heading (a UFO's hull and lights); may be absent.
    platform::Ref<platform::Object> upright;

    static void Reflect(platform::Fields<BaseAsteroid>& f);

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnBecameVisible() override { _visible = true; }
    void OnBecameInvisible() override { _visible = false; }

    // --- IDamageable ---
    void DamageAsteroid() override;
    void DamageAsteroid(platform::Object*) override {}
    void MakePunch(platform::Vec2 direction) override;
    void DamageAsteroid(int) override {}
    ObjectType ReturnType() override;
    platform::Object* ReturnGameObject() override { return object(); }
    void TakeControl(battle::BattlePlanet* target) override;
    void JustDestroy() override { DestroySelf(); }
    bool IsVisible() override { return _visible; }

    /// Sends a freshly spawned object to attack a planet (spawners with their UFO option).
    void UfoAttacksPlayer();
    /// Shows which light tells the local player whether this UFO attacks them; viewId is the
    /// target planet's id online, -1 in local play.
    void SendUfoLight(int viewId);
    void MineExplosion();
    /// Fragments cannot be hit nor collide during their first second.
    void StartWithoutColliders();
    void RandomPush();
    void DestroySelf() override;
    /// Burst, sparks and the breaking sound, on every peer.
    void DestroyFX();
    /// The remote calls as they arrive: "DestroyFX" only from the owner or the master client
    /// (the owner then removes the object), "SendUfoLight" only from the master client;
    /// anything else is dropped and logged.
    void DestroyFXOnline();
    void SendUfoLightOnline(int viewId);
    static void RegisterRpcs();

  private:
    platform::Routine UfoShot();
    platform::Routine UfoRouteUpdate();
    platform::Routine CollidersSwitchRoutine();
    platform::Routine DelayedExplode();
    platform::Rigidbody2D* Body();
    platform::Collider2D* Collider();
    /// Creates a template for the match (online by the master client only); null when it
    /// cannot be made.
    platform::Object* Create(const std::string& path, platform::Vec3 pos, float rot);
    platform::Ref<platform::Rigidbody2D> body_;
    platform::Ref<platform::Collider2D> collider_;
    bool destroyed_ = false;
};

}  // namespace arena
