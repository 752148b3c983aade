// The effects of collected bonuses on the planet, and sniper mode's gun step.
#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/LifePanel.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/Shield.h"

namespace battle {

namespace {
constexpr float kInfiniteAmmoSeconds = 7;
constexpr float kSniperSeconds = 7;
constexpr float kBrakeSeconds = 12;
constexpr float kShieldOffSeconds = 10;
constexpr float kSharedPowerSeconds = 4;
constexpr float kSniperHalfWindow = 25;
constexpr float kSniperSlowdown = 0.2f;
}  // namespace

void BattlePlanet::BonusPierceShot() {
    if (!net::FromMaster(*this, "BonusPierceShot")) return;
    pierceShotCount += 1;
    if (auto* bc = bonusCanvas.get()) bc->PierceShot(pierceShotCount);
}

void BattlePlanet::BonusDoubleShot() {
    if (!net::FromMaster(*this, "BonusDoubleShot")) return;
    doubleShotCount += 3;
    if (auto* bc = bonusCanvas.get()) bc->DoubleShot(doubleShotCount);
}

void BattlePlanet::BonusInfiniteAmmo() {
    if (!net::FromMaster(*this, "BonusInfiniteAmmo")) return;
    infiniteAmmoTimer += kInfiniteAmmoSeconds;
    if (auto* bc = bonusCanvas.get()) bc->InfiniteAmmo(infiniteAmmoTimer);
}

void BattlePlanet::BonusSniperMode() {
    if (!net::FromMaster(*this, "BonusSniperMode")) return;
    sniperModeTimer += kSniperSeconds;
    if (auto* bc = bonusCanvas.get()) bc->SniperMode(sniperModeTimer);
    if (auto* r = radar.get()) r->SetActive(true);
    if (auto* a = aim.get()) a->SetActive(true);
}

void BattlePlanet::BonusBrakeEfficiency() {
    if (!net::FromMaster(*this, "BonusBrakeEfficiency")) return;
    brakeTimer += kBrakeSeconds;
}

void BattlePlanet::BonusShieldOff() {
    if (!net::FromMaster(*this, "BonusShieldOff")) return;
    shieldOffTimer += kShieldOffSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(shieldOffTimer);
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh) continue;
        if (MatchContext::IsLocal()) {
            sh->PowerLowShield(shieldOffTimer);
        } else {
            // online: the owner sends "PowerLowShield" with shieldOffTimer (online match).
        }
    }
}

void BattlePlanet::ShieldOffOnShared() {
    shieldOffTimer = kSharedPowerSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(kSharedPowerSeconds);
    if (!MatchContext::IsLocal()) {
        // online: the owner sends "PowerLowShield" for each shared-power segment (online match).
        return;
    }
    for (auto& s : shields)
        if (Shield* sh = s.get(); sh && sh->sharedPower) sh->PowerLowShield(shieldOffTimer);
}

void BattlePlanet::BonusShield() {
    if (!net::FromMaster(*this, "BonusShield")) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh) continue;
        if (MatchContext::IsLocal()) {
            sh->RestoreShield();
        } else {
            // online: the owner sends "RestoreShield" on the segment (online match).
        }
    }
}

void BattlePlanet::BonusShieldRespawn() {
    if (!net::FromMaster(*this, "BonusShieldRespawn")) return;
    if (!hasRespawnShield) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh || !sh->hasRespawn) continue;
        if (MatchContext::IsLocal()) {
            sh->RestoreShield();
        } else {
            // online: the owner sends "RestoreShield" on the segment (online match).
        }
    }
}

void BattlePlanet::BonusLife() {
    if (!net::FromMaster(*this, "BonusLife")) return;
    if (curHealth >= maxHealth) return;
    curHealth += 1;
    if (auto* lp = LifePanel.get()) lp->SetLife(curHealth);
}

void BattlePlanet::BonusYellowCrystal() {
    if (!net::FromMaster(*this, "BonusYellowCrystal")) return;
    if (!MatchContext::IsLocal()) {
        // online: only on the owner of the planet (online match).
        return;
    }
    if (isBot) return;
    MatchContext::AddYellowCrystal();
}

void BattlePlanet::SniperModeApply() {
    float z = GunAngle();
    if (z < kSniperHalfWindow || z > 360.0f - kSniperHalfWindow) {
        _sniperZone = true;
        _rotationSpeed = minSpeed * kSniperSlowdown;
        TurnGun(_rotationSpeed);
    } else {
        _sniperZone = false;
        _rotationSpeed = _normalSpeed;
        TurnGun(_normalSpeed);
    }
}

}  // namespace battle
