/*
 * Runs a shield segment's life on two flags: _alive, cleared by a breaking hit, and _fullPower,
 * cleared while power is low. Hits, restores and timers change a flag and then call
 * UpdateColliderAndSprite, which derives what blocks and what is shown. Regeneration and low power
 * each run as a delayed routine whose handle is kept, so that a later event can cancel it.
 * Reflecting a shot touches neither flag: it spawns a new projectile.
 */
#include "battle/Shield.h"

#include <cmath>

#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/Projectile.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/view/Animator.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

// Both state flags are in the table, but the handles of the two timers are not.
void Shield::Reflect(platform::Fields<Shield>& f) {
    f("destructable", &Shield::destructable);
    f("reflect", &Shield::reflect);
    f("regenerateTime", &Shield::regenerateTime);
    f("followRotation", &Shield::followRotation);
    f("pivotDepended", &Shield::pivotDepended);
    f("slowTime", &Shield::slowTime);
    f("sharedPower", &Shield::sharedPower);
    f("isStationary", &Shield::isStationary);
    f("hasRespawn", &Shield::hasRespawn);
    f("owner", &Shield::owner);
    f("_collider2D", &Shield::_collider2D);
    f("spriteRenderer", &Shield::spriteRenderer);
    f("effects", &Shield::effects);
    f("effectMask", &Shield::effectMask);
    f("spawnerPoint", &Shield::spawnerPoint);
    f("audioSource", &Shield::audioSource);
    f("_animator", &Shield::_animator);
    f("_alive", &Shield::_alive);
    f("_fullPower", &Shield::_fullPower);
}

// Fills the references already at Awake. Start does nothing but look up components, so a second
// run leaves _alive and _fullPower as they are.
void Shield::Awake() { Start(); }

void Shield::Start() {
    _animator = platform::MakeRef(object()->GetComponent<platform::Animator>());
    audioSource = platform::MakeRef(object()->GetComponent<platform::AudioSource>());
    // A collider or sprite that is already set is kept; the animator and the audio source are
    // looked up anew each time.
    if (!_collider2D) _collider2D = platform::MakeRef(object()->GetComponent<platform::Collider2D>());
    if (!spriteRenderer)
        spriteRenderer = platform::MakeRef(object()->GetComponent<platform::SpriteRenderer>());
}

void Shield::Play(const std::string& clip) {
    if (auto* a = audioSource.get())
        a->PlayOneShot(clip);
    else
        platform::Sound::Play(engine(), clip);
}

void Shield::DamageShield() {
    if (destructable) {
        _alive = false;
        Play(MatchContext::SoundClip(engine(), BattleSound::HitShield));
        StartRoutine(ShieldOffAnimation());
        // With regenerateTime 0 no timer starts, and the segment stays broken until RestoreShield
        // or RestoreAfterKill.
        if (regenerateTime > 0) Regenerate();
        UpdateColliderAndSprite();
        if (hasRespawn) {
            // The planet holds the reference to the pickup, so while it is set, other segments of
            // that planet that break leave no second one.
            BattlePlanet* planet = owner.get();
            // Online only the planet's owner leaves the pickup, so there is one for both peers.
            if (planet && !planet->shieldSpawner && (MatchContext::IsLocal(engine()) || planet->IsMine())) {
                std::string path = MatchContext::Catalogue(engine()).shieldRespawnBonus;
                platform::Object* at = spawnerPoint ? spawnerPoint.get() : object();
                if (!path.empty()) {
                    platform::Object* pickup = net::Spawn(engine(), path, at->Position(), 0);
                    planet->shieldSpawner = platform::MakeRef(pickup);
                }
            }
        }
    } else if (!slowTime) {
        // An unbreakable segment only shows and sounds the hit; with slowTime it does neither.
        if (auto* a = _animator.get()) a->Play("Hit");
        Play(MatchContext::SoundClip(engine(), BattleSound::HitShieldIndestructible));
    }
}

platform::Routine Shield::ShieldOffAnimation() {
    if (auto* a = _animator.get()) a->Play("Off");
    co_await platform::WaitSeconds{kOffDelay};
    // A segment restored meanwhile blocks shots again and must be seen doing it.
    if (_alive) co_return;
    if (auto* sr = spriteRenderer.get()) sr->SetEnabled(false);
}

void Shield::Regenerate() { regenCoroutine = StartRoutine(RegenerateRoutine()); }

platform::Routine Shield::RegenerateRoutine() {
    co_await platform::WaitSeconds{static_cast<double>(regenerateTime)};
    ComeBack();
}

void Shield::ReflectDamage(platform::Object* initPrj) {
    if (!initPrj) return;
    std::string path = MatchContext::Catalogue(engine()).rickMortyPrj;
    if (path.empty()) return;
    // Half a turn plus a small random spread: a shot at 30 degrees goes back at about 210. The
    // number is drawn before the authority test, so a peer that spawns nothing draws one too.
    float rot = initPrj->Rotation() + 180.0f + platform::Random::Range(-5, 5);
    if (!MatchContext::HasAuthority(engine())) return;
    platform::Object* shot = net::Spawn(engine(), path, initPrj->Position(), rot);
    // The new shot gets this segment's layer, not that of the shot that came in.
    if (auto* p = shot ? shot->GetComponent<Projectile>() : nullptr)
        net::Run(*p, "SetLayer", &Projectile::SetLayer, object()->Layer());
}

void Shield::RestoreShield() {
    if (!destructable) return;
    ComeBack();
}

// Unlike RestoreShield, this also cancels the pending regeneration. Otherwise, with regenerateTime
// 10, a segment broken at 0 s, restored at 4 s and broken again at 6 s would return at 10 s
// instead of 16 s.
void Shield::RestoreAfterKill() {
    ComeBack();
    regenCoroutine.Stop();
}

void Shield::ComeBack() {
    // A segment back in the middle of its "Off" fade grows back in instead of fading on
    // while it already blocks shots.
    if (!_alive)
        if (auto* a = _animator.get(); a && a->HasState("On")) a->Play("On");
    // Set only after the test above, which needs the old state. _fullPower is left alone, so a
    // segment that returns during low power is shown but does not block yet.
    _alive = true;
    UpdateColliderAndSprite();
}

void Shield::PowerLowShield(float value) {
    // The value can arrive by remote call; NaN, infinity and negative lengths are dropped before
    // any state changes, while 0 is accepted.
    if (!std::isfinite(value) || value < 0) {
        platform::LogWarning("network: dropped 'PowerLowShield' on '" + object()->name + "' for " +
                             std::to_string(value) + " s: not a length of time");
        return;
    }
    // The older timer must go first: with 2 s started at 0 s and 3 s started at 1 s, it would give
    // full power back at 2 s instead of 4 s.
    if (_powerLow.Running()) _powerLow.Stop();
    _powerLow = {};
    _fullPower = false;
    UpdateColliderAndSprite();
    if (auto* sr = spriteRenderer.get()) sr->color = {1, 1, 1, kLowPowerAlpha};
    _powerLow = StartRoutine(PowerLowEnd(value));
}

platform::Routine Shield::PowerLowEnd(float value) {
    co_await platform::WaitSeconds{static_cast<double>(value)};
    // If the segment broke meanwhile, the collider stays off, because _alive is still false.
    _fullPower = true;
    UpdateColliderAndSprite();
    if (auto* sr = spriteRenderer.get()) sr->color = platform::Color::White();
    _powerLow = {};
}

void Shield::SetLayer(int layer) { object()->SetLayer(layer); }

// The last argument names the sender for each call: the owner for layer, restore and power, the
// master for damage.
void Shield::RegisterRpcs() {
    using platform::net::RegisterRpc;
    RegisterRpc<Shield>("SetLayer", &Shield::SetLayer, platform::net::Sender::Owner);
    RegisterRpc<Shield>("RestoreAfterKill", &Shield::RestoreAfterKill, platform::net::Sender::Owner);
    RegisterRpc<Shield>("RestoreShield", &Shield::RestoreShield, platform::net::Sender::Owner);
    RegisterRpc<Shield>("PowerLowShield", &Shield::PowerLowShield, platform::net::Sender::Owner);
    RegisterRpc<Shield>("DamageShield", &Shield::DamageShield, platform::net::Sender::Master);
}

// Must follow every change of either flag. At low power the sprite stays on while the collider is
// off, so the segment is seen but stops nothing.
void Shield::UpdateColliderAndSprite() {
    if (auto* c = _collider2D.get()) c->SetEnabled(_alive && _fullPower);
    if (auto* sr = spriteRenderer.get()) sr->SetEnabled(_alive);
    if (auto* e = effects.get()) e->SetActive(_alive);
    if (auto* m = effectMask.get()) m->SetActive(_alive);
}

}  // namespace battle
