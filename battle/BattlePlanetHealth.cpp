// Damage intake, death and respawn, the lives display, the score and the crowns.
#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/KillReports.h"
#include "battle/LifePanel.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/Shield.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Sound.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

void BattlePlanet::HitPlanet(int damage) {
    if (!net::FromMaster(*this, "HitPlanet")) return;
    platform::Vec3 pos = object()->Position();
    MatchContext::MakeSparks(pos, platform::Color::White());
    MatchContext::MakeSparks(pos, platform::Color::White());
    MatchContext::MakeBurst(pos, object()->Rotation(), platform::Color::White(), 1.0f);
    healthPoints -= damage;
    if (auto* bc = bonusCanvas.get()) bc->SetHealth(healthPoints);
    if (healthPoints <= 0) {
        ResetDestroyedPlanet();
        healthPoints = maxHealthPoints;
        if (auto* bc = bonusCanvas.get()) bc->SetHealth(healthPoints);
    }
}

void BattlePlanet::ResetDestroyedPlanet() {
    if (lockStar) return;
    StartRoutine(LockStarRoutine());
    StartRoutine(RespawnRoutine());
    if (auto* a = animator.get()) a->Play("Explosion");
    if (auto* cam = _camera.get())
        if (auto* ca = cam->object()->GetComponent<platform::Animator>()) ca->Play("Shake");
    platform::Sound::Vibrate();
    MatchContext::MakePlanetExplosion(object()->Position(), object()->Rotation(), isBlueExplosion);
    std::string clip = MatchContext::SoundClip(BattleSound::PlanetExplosion);
    if (auto* src = audioSource.get())
        src->PlayOneShot(clip);
    else
        platform::Sound::Play(clip);
    if (!MatchContext::IsLocal() && !IsMine()) return;  // the owner fires the death burst
    if (MatchContext::SavedSkills().explodeAfterDeath && !isBot) MakeProjectilesBunch();
}

platform::Routine BattlePlanet::LockStarRoutine() {
    lockStar = true;
    co_await platform::WaitSeconds{kDeathLock};
    lockStar = false;
}

platform::Routine BattlePlanet::RespawnRoutine() {
    curHealth -= 1;
    if (curHealth == 0 && !scoreMode) {
        if (MatchContext::IsTraining()) {
            if (isCampaignPlayer) MatchContext::StopTraining(0);
        } else if (MatchContext::IsLocal()) {
            MatchContext::StopLocalGame();
        } else if (MatchContext::IsMasterClient()) {
            MatchContext::StopOnlineGame();
        }
    }
    UpdateLifePanel(curHealth);
    AddScores(-kDeathPenalty);
    _isPlaying = false;
    if (auto* r = planetImageRenderer.get()) r->SetEnabled(false);
    if (auto* r = gunImageRenderer.get()) r->SetEnabled(false);
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    SetDeadLook(true);

    co_await platform::WaitSeconds{kRespawnDelay};

    if (MatchContext::IsTraining() && isBot && curHealth <= 0) {
        engine().Service<KillReports>().Report(Kill::Bot);
        co_return;
    }
    // The loser of a lives match stays down: it must not fire in the seconds before the menu.
    if (curHealth <= 0 && !scoreMode) co_return;
    _isPlaying = true;
    if (auto* r = planetImageRenderer.get()) r->SetEnabled(true);
    if (auto* r = gunImageRenderer.get()) r->SetEnabled(true);
    if (auto* c = _collider2D.get(); c && !_gameEnded) c->SetEnabled(true);
    SetDeadLook(false);
    if (MatchContext::IsLocal()) {
        for (auto& s : shields)
            if (Shield* sh = s.get()) sh->RestoreAfterKill();
    } else if (IsMine()) {
        for (auto& s : shields)
            if (Shield* sh = s.get()) net::ToAll(sh->object(), "RestoreAfterKill");
    }
}

void BattlePlanet::DisablePlanetOnFinish() {
    if (!net::FromMaster(*this, "DisablePlanetOnFinish")) return;
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    _isPlaying = false;
    _gameEnded = true;
}

void BattlePlanet::UpdateLifePanel(int value) {
    if (auto* lp = LifePanel.get()) lp->SetLife(value);
}

void BattlePlanet::SetLifePanelPlanetImages(int value) {
    if (auto* lp = LifePanel.get()) lp->SetPlanetImage(value);
    skinId = value;
}

void BattlePlanet::AddScores(int scr) {
    if (!isReady || !MatchContext::IsLocal()) return;
    scores += scr;
    if (scores < 0) scores = 0;
    if (auto* sd = scoreDisplay.get()) sd->text = "scr: " + std::to_string(scores);
    MatchContext::UpdateLeader();
}

void BattlePlanet::ShowCrown() {
    if (!net::FromMaster(*this, "ShowCrown")) return;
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
