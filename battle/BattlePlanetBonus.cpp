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
    bonuses.pierceShotCount += 1;
    if (auto* bc = bonusCanvas.get()) bc->PierceShot(bonuses.pierceShotCount);
}

void BattlePlanet::BonusDoubleShot() {
    if (!net::FromMaster(*this, "BonusDoubleShot")) return;
    bonuses.doubleShotCount += 3;
    if (auto* bc = bonusCanvas.get()) bc->DoubleShot(bonuses.doubleShotCount);
}

void BattlePlanet::BonusInfiniteAmmo() {
    if (!net::FromMaster(*this, "BonusInfiniteAmmo")) return;
    bonuses.infiniteAmmoTimer += kInfiniteAmmoSeconds;
    if (auto* bc = bonusCanvas.get()) bc->InfiniteAmmo(bonuses.infiniteAmmoTimer);
}

void BattlePlanet::BonusSniperMode() {
    if (!net::FromMaster(*this, "BonusSniperMode")) return;
    bonuses.sniperModeTimer += kSniperSeconds;
    if (auto* bc = bonusCanvas.get()) bc->SniperMode(bonuses.sniperModeTimer);
    if (auto* r = radar.get()) r->SetActive(true);
    if (auto* a = aim.get()) a->SetActive(true);
}

void BattlePlanet::BonusBrakeEfficiency() {
    if (!net::FromMaster(*this, "BonusBrakeEfficiency")) return;
    bonuses.brakeTimer += kBrakeSeconds;
}

void BattlePlanet::BonusShieldOff() {
    if (!net::FromMaster(*this, "BonusShieldOff")) return;
    bonuses.shieldOffTimer += kShieldOffSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(bonuses.shieldOffTimer);
    // Online every peer runs this; the planet's owner tells its segments for all of them.
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh) continue;
        if (MatchContext::IsLocal(engine())) {
            sh->PowerLowShield(bonuses.shieldOffTimer);
        } else if (IsMine()) {
            net::ToAll(sh->object(), "PowerLowShield", bonuses.shieldOffTimer);
        }
    }
}

void BattlePlanet::ShieldOffOnShared() {
    if (!net::FromOwner(*this, "ShieldOffOnShared")) return;
    bonuses.shieldOffTimer = kSharedPowerSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(kSharedPowerSeconds);
    const bool local = MatchContext::IsLocal(engine());
    if (!local && !IsMine()) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh || !sh->sharedPower) continue;
        if (local)
            sh->PowerLowShield(bonuses.shieldOffTimer);
        else
            net::ToAll(sh->object(), "PowerLowShield", bonuses.shieldOffTimer);
    }
}

void BattlePlanet::BonusShield() {
    if (!net::FromMaster(*this, "BonusShield")) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh) continue;
        if (MatchContext::IsLocal(engine())) {
            sh->RestoreShield();
        } else if (IsMine()) {
            net::ToAll(sh->object(), "RestoreShield");
        }
    }
}

void BattlePlanet::BonusShieldRespawn() {
    if (!net::FromMaster(*this, "BonusShieldRespawn")) return;
    if (!hasRespawnShield) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (!sh || !sh->hasRespawn) continue;
        if (MatchContext::IsLocal(engine())) {
            sh->RestoreShield();
        } else if (IsMine()) {
            net::ToAll(sh->object(), "RestoreShield");
        }
    }
}

void BattlePlanet::BonusLife() {
    if (!net::FromMaster(*this, "BonusLife")) return;
    masterCounts_ = true;
    // Whoever gets it sees it on their planet, the opponent too.
    if (health.curHealth >= health.maxHealth) {
        ShowOwnMark("LIVES FULL", {1, 1, 1, 0.9f});
        return;
    }
    health.curHealth += 1;
    if (auto* lp = LifePanel.get()) lp->SetLife(health.curHealth);
    ShowOwnMark("+1 LIFE", {0.35f, 1, 0.45f, 1});
}

void BattlePlanet::BonusYellowCrystal() {
    if (!net::FromMaster(*this, "BonusYellowCrystal")) return;
    // Online the crystal is saved on the device of the planet's own player only.
    if (!MatchContext::IsLocal(engine()) && !IsMine()) return;
    if (isBot) return;
    MatchContext::AddYellowCrystal(engine());
}

void BattlePlanet::SniperModeApply() {
    float z = GunAngle();
    if (z < kSniperHalfWindow || z > 360.0f - kSniperHalfWindow) {
        gun._sniperZone = true;
        gun._rotationSpeed = gun.minSpeed * kSniperSlowdown;
        TurnGun(gun._rotationSpeed);
    } else {
        gun._sniperZone = false;
        gun._rotationSpeed = gun._normalSpeed;
        TurnGun(gun._normalSpeed);
    }
}

}  // namespace battle

namespace battle {

void BattlePlanet::SkillEnableAbsorber() {
    if (!net::FromOwner(*this, "SkillEnableAbsorber")) return;
    MatchContext::EnableAbsorber(engine(), *this);
}

}  // namespace battle
