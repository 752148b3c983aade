// The drone-defence skill's drone: it creeps among its planet's drone points and, with a short
// beam, shoots down one enemy projectile that enters its zone at most every 5 s of game time.
// Its body is a BaseAsteroid flagged isBotDefender (shots can destroy it); its zone is a
// BotCollider on the physics layer "botcollider", which projectiles ignore.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider2D;
template <class T>
class Fields;
}  // namespace platform
namespace battle {
class Shield;
}

namespace arena {

class BotCollider;

class BotDefender : public platform::Component {
  public:
    static constexpr float kSpeed = 0.3f;
    static constexpr float kRouteSeconds = 0.5f;
    static constexpr float kBeamSeconds = 0.6f;

    /// The patrol points (the planet's drone points); set by the creator.
    std::vector<platform::Ref<platform::Object>> route;
    platform::Vec3 _currentUfoPoint{};
    platform::Vec2 randomShift{};
    platform::Ref<BotCollider> botCollider;
    float cooldownTimer = 5;
    float cooldownTimerLimit = 5;
    platform::Ref<platform::Object> gunJoint;
    platform::Ref<platform::Object> beam;
    platform::Ref<battle::Shield> _shield;

    static void Reflect(platform::Fields<BotDefender>& f);

    void Start() override;
    void FixedUpdate() override;

    /// The owner planet's layer: its shots are never shot down.
    void SetLayer(int lr);
    /// The drone and its shield move to the owner planet's layer.
    void SetDroneLayer(int lr);
    /// Shoots the projectile down unless the beam is cooling down.
    void Fire(platform::Object* target);
    void RShowBeam(float angleY, float angleZ);
    /// The remote calls as they arrive: "SetLayer" and "SetDroneLayer" from the drone's
    /// owner, "RShowBeam" from the master client; anything else is dropped and logged.
    void SetLayerOnline(int lr);
    void SetDroneLayerOnline(int lr);
    void RShowBeamOnline(float angleY, float angleZ);
    void DamageShieldOnline();
    static void RegisterRpcs();

  private:
    platform::Routine UpdateRoutePoint();
    platform::Routine ShowBeam();
    platform::RoutineHandle beamRoutine_;
};

class BotCollider : public platform::Component {
  public:
    platform::Ref<BotDefender> botDefender;
    int layer = 0;

    static void Reflect(platform::Fields<BotCollider>& f);
    void OnTriggerEnter2D(platform::Collider2D& other) override;
};

}  // namespace arena
