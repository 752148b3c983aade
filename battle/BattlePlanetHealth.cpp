// Damage intake, death and respawn, the lives display, the score and the crowns.
#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/KillReports.h"
#include "battle/LifePanel.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/PlayerColor.h"
#include "battle/Shield.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Sound.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

// Applies one hit on this peer: damage outside 0 to kMaxShotDamage is logged and dropped before
// anything changes. With 30 health, a hit of 45 gives -15, which starts the death, and health then
// goes straight back to maxHealthPoints. The excess is not carried over to the next life.
void BattlePlanet::HitPlanet(int damage) {
    // A shot deals 0 to 100 by its angle; a modified master could heal or one-shot a planet.
    if (damage < 0 || damage > kMaxShotDamage) {
        platform::LogWarning("network: dropped 'HitPlanet' on '" + object()->name + "' with damage " +
                             std::to_string(damage) + ": a shot deals 0 to " +
                             std::to_string(kMaxShotDamage));
        return;
    }
    masterCounts_ = true;
    platform::Vec3 pos = object()->Position();
    MatchContext::MakeSparks(engine(), pos, platform::Color::White());
    MatchContext::MakeSparks(engine(), pos, platform::Color::White());
    MatchContext::MakeBurst(engine(), pos, object()->Rotation(), platform::Color::White(), 1.0f);
    health.healthPoints -= damage;
    if (auto* bc = bonusCanvas.get()) bc->SetHealth(health.healthPoints);
    // The refill happens even when ResetDestroyedPlanet returns early because of lockStar, so a
    // hit during the lock can empty the bar without costing another life.
    if (health.healthPoints <= 0) {
        ResetDestroyedPlanet();
        health.healthPoints = health.maxHealthPoints;
        if (auto* bc = bonusCanvas.get()) bc->SetHealth(health.healthPoints);
    }
}

void BattlePlanet::ResetDestroyedPlanet() {
    // One death at a time: until LockStarRoutine clears the flag after kDeathLock seconds, further
    // lethal hits start no second explosion and take no second life.
    if (health.lockStar) return;
    StartRoutine(LockStarRoutine());
    StartRoutine(RespawnRoutine());
    if (auto* a = animator.get()) a->Play("Explosion");
    if (auto* cam = _camera.get())
        if (auto* ca = cam->object()->GetComponent<platform::Animator>()) ca->Play("Shake");
    platform::Sound::Vibrate(engine());
    MatchContext::MakePlanetExplosion(engine(), object()->Position(), object()->Rotation(), isBlueExplosion,
                                      PlayerColor(layer));
    std::string clip = MatchContext::SoundClip(engine(), BattleSound::PlanetExplosion);
    // Without an audio source on the planet the clip still plays, through the engine's own sound
    // call.
    if (auto* src = audioSource.get())
        src->PlayOneShot(clip);
    else
        platform::Sound::Play(engine(), clip);
    if (!MatchContext::IsLocal(engine()) && !IsMine()) return;  // the owner fires the death burst
    // SavedSkills are those of this device, so they may only decide for a planet played here; bots
    // are left out because the skills are not theirs.
    if (MatchContext::SavedSkills(engine()).explodeAfterDeath && !isBot) MakeProjectilesBunch();
}

platform::Routine BattlePlanet::LockStarRoutine() {
    health.lockStar = true;
    co_await platform::WaitSeconds{kDeathLock};
    health.lockStar = false;
}

// Runs one death in two parts around kRespawnDelay. The life, the score and a possible end of the
// match are settled at once; the return to play, or staying down, is decided after the wait from
// the values as they are then.
platform::Routine BattlePlanet::RespawnRoutine() {
    // Online the owner's state can bring a death to this peer before the master's hit does: a
    // lives match never counts below no lives.
    if (health.curHealth > 0 || scoreMode) health.curHealth -= 1;
    // In score mode curHealth may drop below 0 and ends nothing. In a lives match, going from 1 to
    // 0 ends it: a training level only for the campaign player, a local match directly, an online
    // match only on the master client, so the other peers do not end it too.
    if (health.curHealth == 0 && !scoreMode) {
        if (MatchContext::IsTraining(engine())) {
            if (isCampaignPlayer) MatchContext::StopTraining(engine(), 0);
        } else if (MatchContext::IsLocal(engine())) {
            MatchContext::StopLocalGame(engine());
        } else if (MatchContext::IsMasterClient(engine())) {
            MatchContext::StopOnlineGame(engine());
        }
    }
    // Every peer runs this inside the master's hit, so it is no call from the planet's owner.
    ShowLives(health.curHealth);
    AddScores(-kDeathPenalty);
    _isPlaying = false;
    // The object itself stays active and only its parts are switched off.
    if (auto* r = planetImageRenderer.get()) r->SetEnabled(false);
    if (auto* r = gunImageRenderer.get()) r->SetEnabled(false);
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    SetDeadLook(true);

    co_await platform::WaitSeconds{kRespawnDelay};

    // A training bot's kill is reported only when its last life is gone, and only after the delay;
    // a bot with lives left respawns like the others.
    if (MatchContext::IsTraining(engine()) && isBot && health.curHealth <= 0) {
        engine().Service<KillReports>().Report(Kill::Bot);
        co_return;
    }
    // The loser of a lives match stays down: it must not fire in the seconds before the menu.
    if (health.curHealth <= 0 && !scoreMode) co_return;
    _isPlaying = true;
    if (auto* r = planetImageRenderer.get()) r->SetEnabled(true);
    if (auto* r = gunImageRenderer.get()) r->SetEnabled(true);
    // DisablePlanetOnFinish may have run during the wait, so _gameEnded is checked again here;
    // otherwise this line would undo its switched-off collider.
    if (auto* c = _collider2D.get(); c && !health._gameEnded) c->SetEnabled(true);
    SetDeadLook(false);
    // Reached only by a planet that returns to play; the early exits above leave the shields as
    // they were.
    for (auto& s : shields)
        if (Shield* sh = s.get()) net::RunIfMine(*sh, "RestoreAfterKill", &Shield::RestoreAfterKill);
}

void BattlePlanet::DisablePlanetOnFinish() {
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    _isPlaying = false;
    // Remembered beyond this call because a RespawnRoutine still waiting would otherwise turn the
    // collider back on.
    health._gameEnded = true;
}

void BattlePlanet::UpdateLifePanel(int value) { ShowLives(value); }

void BattlePlanet::ShowLives(int value) {
    if (auto* lp = LifePanel.get()) lp->SetLife(value);
}

// skinId is stored even when the planet has no life panel.
void BattlePlanet::SetLifePanelPlanetImages(int value) {
    if (auto* lp = LifePanel.get()) lp->SetPlanetImage(value);
    skinId = value;
}

// Scores count only in local play and once the planet is ready; other calls change nothing. The
// total stops at 0: 3 points with -5 added become 0, not -2. The leader is updated last, after the
// new total is in place.
void BattlePlanet::AddScores(int scr) {
    if (!isReady || !MatchContext::IsLocal(engine())) return;
    health.scores += scr;
    if (health.scores < 0) health.scores = 0;
    if (auto* sd = scoreDisplay.get()) sd->text = "scr: " + std::to_string(health.scores);
    MatchContext::UpdateLeader(engine());
}

// The large crown replaces the small one, and it is turned toward the reader when the planet faces
// the opponent's seat.
void BattlePlanet::ShowCrown() {
    if (auto* c = crown.get()) {
        c->SetActive(true);
        if (facesOpponentSeat) c->SetRotation(SeatRotation());
    }
    if (auto* c = smallCrown.get()) c->SetActive(false);
}

void BattlePlanet::ShowSmallCrown() {
    if (auto* c = smallCrown.get()) c->SetActive(true);
}

void BattlePlanet::HideSmallCrown() {
    if (auto* c = smallCrown.get()) c->SetActive(false);
}

}  // namespace battle
