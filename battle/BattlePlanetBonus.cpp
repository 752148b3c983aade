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
// Degrees to either side of the gun's zero angle, so the slow arc spans 50 degrees in all.
constexpr float kSniperHalfWindow = 25;
constexpr float kSniperSlowdown = 0.2f;
}  // namespace

void BattlePlanet::BonusPierceShot() {
    bonuses.pierceShotCount += 1;
    if (auto* bc = bonusCanvas.get()) bc->PierceShot(bonuses.pierceShotCount);
}

void BattlePlanet::BonusDoubleShot() {
    bonuses.doubleShotCount += 3;
    if (auto* bc = bonusCanvas.get()) bc->DoubleShot(bonuses.doubleShotCount);
}

void BattlePlanet::BonusInfiniteAmmo() {
    // Time is added to whatever is left: a second pickup with 3 seconds remaining gives 10, and
    // the badge gets that total.
    bonuses.infiniteAmmoTimer += kInfiniteAmmoSeconds;
    if (auto* bc = bonusCanvas.get()) bc->InfiniteAmmo(bonuses.infiniteAmmoTimer);
}

void BattlePlanet::BonusSniperMode() {
    bonuses.sniperModeTimer += kSniperSeconds;
    if (auto* bc = bonusCanvas.get()) bc->SniperMode(bonuses.sniperModeTimer);
    if (auto* r = radar.get()) r->SetActive(true);
    if (auto* a = aim.get()) a->SetActive(true);
}

void BattlePlanet::BonusBrakeEfficiency() { bonuses.brakeTimer += kBrakeSeconds; }

// Lengthens the planet's shield-off time, then passes the new total to the segments, not just the
// 10 seconds gained: with 4 seconds left, each segment is told 14. Slots whose reference is empty
// are skipped.
void BattlePlanet::BonusShieldOff() {
    bonuses.shieldOffTimer += kShieldOffSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(bonuses.shieldOffTimer);
    // Online every peer runs this; the planet's owner tells its segments for all of them.
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (sh) net::RunIfMine(*sh, "PowerLowShield", &Shield::PowerLowShield, bonuses.shieldOffTimer);
    }
}

void BattlePlanet::ShieldOffOnShared() {
    // Assigned, not added as in BonusShieldOff, so repeated calls hold the timer at 4 seconds
    // instead of stacking.
    bonuses.shieldOffTimer = kSharedPowerSeconds;
    if (auto* bc = bonusCanvas.get()) bc->ShieldOff(kSharedPowerSeconds);
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (sh && sh->sharedPower)
            net::RunIfMine(*sh, "PowerLowShield", &Shield::PowerLowShield, bonuses.shieldOffTimer);
    }
}

void BattlePlanet::BonusShield() {
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (sh) net::RunIfMine(*sh, "RestoreShield", &Shield::RestoreShield);
    }
}

void BattlePlanet::BonusShieldRespawn() {
    // Both flags are needed: the planet must be of the respawn kind, and then only segments marked
    // hasRespawn are restored.
    if (!hasRespawnShield) return;
    for (auto& s : shields) {
        Shield* sh = s.get();
        if (sh && sh->hasRespawn) net::RunIfMine(*sh, "RestoreShield", &Shield::RestoreShield);
    }
}

void BattlePlanet::BonusLife() {
    masterCounts_ = true;
    // Whoever gets it sees it on their planet, the opponent too.
    if (health.curHealth >= health.maxHealth) {
        // At the cap the lives and the panel stay as they are; with a maximum of 3, a planet on 2
        // goes to 3 and the next bonus only shows this mark.
        ShowOwnMark("LIVES FULL", {1, 1, 1, 0.9f});
        return;
    }
    health.curHealth += 1;
    if (auto* lp = LifePanel.get()) lp->SetLife(health.curHealth);
    ShowOwnMark("+1 LIFE", {0.35f, 1, 0.45f, 1});
}

void BattlePlanet::BonusYellowCrystal() {
    // Online the crystal is saved on the device of the planet's own player only.
    if (!MatchContext::IsLocal(engine()) && !IsMine()) return;
    // A planet played by autoGunner passes this test, since only isBot marks a computer opponent.
    if (isBot) return;
    MatchContext::AddYellowCrystal(engine());
}

void BattlePlanet::SniperModeApply() {
    float z = GunAngle();
    // GunAngle lies in [0, 360), so a window around zero wraps and needs two tests: 10 and 350 are
    // inside, while 180 and exactly 25 or 335 are outside.
    if (z < kSniperHalfWindow || z > 360.0f - kSniperHalfWindow) {
        gun._sniperZone = true;
        // With the default minSpeed of 1.5 the gun turns 0.3 degrees per call here.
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

void BattlePlanet::SkillEnableAbsorber() { MatchContext::EnableAbsorber(engine(), *this); }

}  // namespace battle
