// The two computer gunners: the local bot fires when the gun passes a drawn angle near its
// rest direction; the online bot looks along the gun every physics step and fires at what it
// sees, with an error drawn from its skill values.
#include <cmath>

#include "battle/BattlePlanet.h"
#include "battle/IDamageable.h"
#include "battle/MatchContext.h"
#include "battle/PickupLink.h"
#include "battle/Projectile.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace battle {

namespace {
// Degrees the gun may be off the drawn angle and still fire.
constexpr float kOnTarget = 5;
constexpr float kMuzzleRay = 1.2f;
constexpr float kBonusReachX = 2.3f;
float U(float a, float b) { return platform::Random::Range(a, b); }
}  // namespace

// Waits for two things in turn: the cool-down, then the gun passing nextAutoAngle. The timer
// restarts only with a shot, so a gun that is ready stays ready until it reaches the angle.
void BattlePlanet::BotFire() {
    if (!isBot && !autoGunner) return;
    gunner.autoCoolDownTimer += static_cast<float>(engine().DeltaTime());
    if (gunner.autoCoolDownTimer < gunner.autoCoolDown) return;
    float a = gunner.nextAutoAngle;
    float z = GunAngle();
    // GunAngle runs from 0 to 360 while the drawn angle may be negative, so the negative case
    // measures back from 360. With a = -20 and z = 342 the sum is -20 + 18 = -2, which is within 5
    // and fires.
    bool onTarget = a >= 0 ? std::abs(z - a) < kOnTarget : std::abs(a + (360.0f - z)) < kOnTarget;
    if (!onTarget) return;
    gunner.autoCoolDownTimer = 0;
    Fire(0);
    // A new angle is drawn after each shot, so the bot doesn't keep firing in the same direction.
    // An autoRange of 30 gives -30 to 30.
    gunner.nextAutoAngle = U(-gunner.autoRange, gunner.autoRange);
}

void BattlePlanet::SetOBTargetMask() {
    gunner.obTargetMask = 0;
    // Layers 6 to 10 give the mask 0x7C0. A bot on layer 8 then loses its own bit, leaving 0x6C0,
    // so its short ray passes over its own layer.
    for (int l = 6; l <= 10; ++l) gunner.obTargetMask |= 1u << l;
    int own = object()->Layer();
    // The range check matters because shifting by a negative count, or by 32 or more, is
    // undefined.
    if (own >= 0 && own < 32) gunner.obTargetMask ^= 1u << own;
}

// Both accuracy values are half-widths of the random firing error in degrees, so a smaller number
// aims better. Base and current are set together so that the bot can fire before the routines
// first update them.
void BattlePlanet::SetOBValues(float accuracy, float coolDown, float preciseAccuracy) {
    gunner.obBaseAccuracy = gunner.obCurrentAccuracy = accuracy;
    gunner.obBaseCoolDown = gunner.obCurrentCoolDown = coolDown;
    gunner.obPreciseAccuracy = preciseAccuracy;
}

void BattlePlanet::StartOnlineBot() {
    // The online bot's identity gives its aiming values before the planet starts; without
    // one the fixed values apply.
    if (gunner.obBaseAccuracy == 0 && gunner.obBaseCoolDown == 0 && gunner.obPreciseAccuracy == 0)
        SetOBValues(12, 1, 5);
    StartRoutine(PassPlanetChecker());
    StartRoutine(UpdateOBValues());
    StartRoutine(UpdateOBCoolDown());
}

platform::Routine BattlePlanet::PassPlanetChecker() {
    for (;;) {
        co_await platform::WaitSeconds{1};
        // Drawn once a second: inside the sniper zone there is a 1 in 100 chance that the bot
        // spares planets until the next draw. Outside the zone the flag is cleared.
        gunner._onlineBotPassPlanetThisRound = gun._sniperZone ? platform::Random::Value() < 0.01f : false;
    }
}

platform::Routine BattlePlanet::UpdateOBValues() {
    for (;;) {
        co_await platform::WaitSeconds{4};
        float r = platform::Random::Value();
        // With a base of 12, a draw below 0.2 gives 8.4, one above 0.8 gives 16.8, and the rest
        // keep 12. Working from the base stops the changes from compounding.
        gunner.obCurrentAccuracy = r < 0.2f
                                       ? gunner.obBaseAccuracy * 0.7f
                                       : (r > 0.8f ? gunner.obBaseAccuracy * 1.4f : gunner.obBaseAccuracy);
    }
}

platform::Routine BattlePlanet::UpdateOBCoolDown() {
    for (;;) {
        co_await platform::WaitSeconds{0.5};
        // Polled, so the bot may notice the start or end of infinite ammo up to half a second
        // late. During it the delay drops to 0.1 s and a base error of 12 becomes 10.2.
        if (bonuses.infiniteAmmoTimer > 0) {
            gunner.obCurrentAccuracy = gunner.obBaseAccuracy * 0.85f;
            gunner.obCurrentCoolDown = 0.1f;
        } else {
            gunner.obCurrentAccuracy = gunner.obBaseAccuracy;
            gunner.obCurrentCoolDown = gunner.obBaseCoolDown;
        }
    }
}

void BattlePlanet::OnlineBotFire() {
    gunner.autoCoolDownTimer += static_cast<float>(engine().FixedDeltaTime());
    // Checked before the ray is cast, so a cooling gun costs no physics query.
    if (gunner.autoCoolDownTimer < gunner.obCurrentCoolDown) return;
    const float a = gunner.obCurrentAccuracy, p = gunner.obPreciseAccuracy;
    // The ray starts at the fire point if there is one, else at the gun joint, else at the planet.
    // Its direction never comes from the fire point.
    platform::Object* fp = firePoint ? firePoint.get() : (gunJoint ? gunJoint.get() : object());
    platform::Vec2 dir = gunJoint ? gunJoint->Up() : object()->Up();
    platform::Vec2 from = fp->Position().xy();
    auto& physics = engine().physics();
    // All hits along the ray are examined, so a target behind another object still counts.
    auto hits = physics.RaycastAll(from, dir, gunner.obAimRay, platform::kAllLayers);

    // This kind of planet has its own targeting and returns before the general rules. It shoots at
    // planets, and at a heal bonus only when two lives or fewer remain. A precise value of 5 gives
    // an error of up to 4.5 degrees.
    if (hasSharedPowerShield) {
        gunner.obCurrentCoolDown = 5;
        for (auto& h : hits) {
            if (!h.object) continue;
            auto* bonus = h.object->GetComponent<BonusFields>();
            bool heal = health.curHealth <= 2 && bonus && bonus->bonusType == BonusType::Heal;
            if (heal || h.object->GetComponent<BattlePlanet>()) Fire(U(-0.9f * p, 0.9f * p));
        }
        return;
    }
    if (shortDescription == "Decelerator") {
        // A second, short ray looks only for a projectile right at the muzzle. The shortened
        // cool-down applies just around that Fire call and then returns to the base value.
        auto near = physics.Raycast(from, dir, kMuzzleRay, gunner.obTargetMask);
        if (near && near.object && near.object->GetComponent<Projectile>()) {
            gunner.obCurrentCoolDown = 0.1f;
            Fire(U(-gunner.obBaseAccuracy, gunner.obBaseAccuracy));
            gunner.obCurrentCoolDown = gunner.obBaseCoolDown;
        }
    }
    // Read once before the loop, so a shot fired for one hit doesn't change how the remaining hits
    // are judged.
    const int n = bonuses.pierceShotCount;
    for (auto& h : hits) {
        if (!h.object) continue;
        auto* d = h.object->GetComponent<battle::IDamageable>();
        // With piercing shots left this branch is skipped, and only planets are considered.
        if (n <= 0 && d) {
            using T = battle::ObjectType;
            bool candidate = false;
            switch (d->ReturnType()) {
                case T::Bonus: {
                    auto* bonus = h.object->GetComponent<BonusFields>();
                    platform::Object* go = d->ReturnGameObject();
                    // Without an object the distance becomes huge, which rules the bonus out. For
                    // a bot at x = 1, a bonus at x = 3 is within 2.3 but one at 3.5 is not.
                    float dx = go ? go->Position().x - object()->Position().x : 1e9f;
                    candidate = std::abs(dx) < kBonusReachX && bonus && bonus->isBotTarget;
                    break;
                }
                case T::Shuttle:
                case T::Sputnik:
                case T::Tesla:
                case T::Ufo:
                case T::RickMorty:
                    candidate = d->IsVisible();
                    break;
                default:
                    break;
            }
            if (candidate) {
                // The sniper zone takes priority over the brake bonus. With p = 5 and a = 12 the
                // error is up to 5 in the zone, 7.2 with the brake and 12 otherwise.
                if (gun._sniperZone)
                    Fire(U(-p, p));
                else if (bonuses.brakeTimer > 0)
                    Fire(U(-0.6f * a, 0.6f * a));
                else
                    Fire(U(-a, a));
            }
        } else if (h.object->GetComponent<BattlePlanet>() && !gunner._onlineBotPassPlanetThisRound) {
            // The brake helps more against planets: a = 12 gives 6. A piercing shot outside the
            // zone waits for a slow gun, below 135 for a minSpeed of 100, and uses the fixed
            // offset p instead of a random one.
            if (gun._sniperZone)
                Fire(U(-p, p));
            else if (n <= 0)
                Fire(bonuses.brakeTimer > 0 ? U(-0.5f * a, 0.5f * a) : U(-a, a));
            else if (gun.minSpeed * 1.35f > gun._rotationSpeed)
                Fire(p);
        }
    }
}

}  // namespace battle
