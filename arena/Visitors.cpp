/*
 * Launches the drifting visitors, answers hits on them and takes them out of the match. Start
 * finds the audio source that later sounds use, pushes the object once and hands over to the
 * kind's AfterLaunch. A hit then enters through DamageAsteroid: a vehicle drops its bonus, may
 * release a passenger and ends in DestroySelf, while the astronaut is pushed and speaks. Online
 * the peer with authority decides, and the shows reach the peers as remote calls under the names
 * bound in RegisterVisitorRpcs, sent before the object is removed.
 */
#include "arena/Visitors.h"

#include "arena/ArenaNet.h"
#include "arena/PickupLinks.h"
#include "battle/KillReports.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"

namespace arena {

using battle::MatchContext;
using platform::Color;
using platform::Object;

// ------------------------------------------------------------------ shared

void VisitorBase::Start() {
    // A refused object gets no audio source and no push, so later code has to cope with a null
    // audioSource.
    if (RefuseUnlessFromMaster(object(), "visitor")) return;
    Object* first = object()->Children().empty() ? nullptr : object()->Children().front();
    audioSource = platform::MakeRef(first ? first->GetComponent<platform::AudioSource>() : nullptr);
    // The other peer's copy goes where the master client's stream puts it.
    if (!IsRemoteCopy(object())) {
        // The tilt must come before the push, because the force follows Right(): the visitor
        // leaves up to ten degrees off its placed heading. The minus sign sends it against
        // Right().
        object()->Rotate(platform::Random::Range(-10, 10));
        if (auto* rb = object()->GetComponent<platform::Rigidbody2D>())
            rb->AddForce(object()->Right() * -LaunchForce());
    }
    // This also runs on remote copies. Coming after the push, the quarter turn of the Sputnik and
    // the Shuttle changes how they face, not where they fly.
    AfterLaunch();
}

void VisitorBase::PlayClip(const std::string& clip) {
    if (auto* a = audioSource.get()) a->PlayOneShot(clip);
}

// An empty path means the catalogue has no such passenger, and nothing is created.
void VisitorBase::Release(const std::string& path) {
    if (path.empty()) return;
    float rot = platform::Random::Range(0, 360);
    CreateForMatch(engine(), path, object()->Position(), rot);
}

// Without the authority check both peers would create a bonus for the same kill.
void Vehicle::DropBonus() {
    if (MatchContext::HasAuthority(engine())) engine().Service<PickupLinks>().RandomBonus(object());
}

void Vehicle::DestroySelf() {
    if (object()->IsDestroying() || IsRemoteCopy(object())) return;
    if (MatchContext::IsLocal(engine())) {
        DestroyFX();
        engine().Destroy(object());
        return;
    }
    // Both peers show it; the owner (the master client) then removes it for both.
    if (removing_) return;
    // The network removal need not mark the object as destroying at once, so this flag keeps a
    // second call from sending the show again.
    removing_ = true;
    // The call is addressed to this object, so it has to go out before the removal.
    battle::net::ToAll(object(), "DestroyFX");
    RemoveFromMatch(engine(), object());
}

void Vehicle::DestroyFXOnline() { DestroyFX(); }

void Vehicle::DestroyFX() {
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), FxColor(), BurstSize());
    MatchContext::MakeSparks(engine(), object()->Position(), SparksColor());
    if (auto* a = audioSource.get()) {
        a->PlayOneShot(engine().Service<PickupLinks>().Catalogue().hitAsteroid);
        // The sound's object outlives the vehicle so the clip plays to its end.
        a->object()->SetParent(nullptr);
        // Once detached, the child no longer goes with the vehicle and needs its own removal,
        // after kSoundOutlives (3 s).
        engine().Destroy(a->object(), kSoundOutlives);
    }
}

// ------------------------------------------------------------------ vehicles

void Tesla::AfterLaunch() {
    if (auto* rb = object()->GetComponent<platform::Rigidbody2D>())
        rb->AddTorque(platform::Random::Range(-10, 10));
}

void Tesla::DamageAsteroid() {
    // A hit on a vehicle already being destroyed must not pay out a second bonus.
    if (object()->IsDestroying()) return;
    if (MatchContext::IsTraining(engine()))
        engine().Service<battle::KillReports>().Report(battle::Kill::Tesla);
    DropBonus();
    // About half of the kills release the astronaut. The draw is made just on the deciding peer,
    // and before DestroySelf because Release reads this object's position.
    if (MatchContext::HasAuthority(engine()) && platform::Random::Value() > 0.5f)
        Release(engine().Service<PickupLinks>().Catalogue().astronaut1);
    DestroySelf();
}

void Sputnik::DamageAsteroid() {
    if (object()->IsDestroying()) return;
    DropBonus();
    DestroySelf();
}

void RickMorty::DamageAsteroid() {
    if (object()->IsDestroying()) return;
    DropBonus();
    DestroySelf();
}

void Shuttle::Reflect(platform::Fields<Shuttle>& f) {
    f("fire", &Shuttle::fire);
    f("smoke", &Shuttle::smoke);
}

void Shuttle::DamageAsteroid() {
    // Past this test the peer has authority, so DestroyDelayed can release its passenger without
    // asking again.
    if (!MatchContext::HasAuthority(engine()) || object()->IsDestroying()) return;
    StartRoutine(DestroyDelayed());
}

// Each hit starts its own copy of this routine. With hits at 0 s and 1 s, the first wakes at 4 s
// and breaks the shuttle up; the second, due at 5 s, finds it gone.
platform::Routine Shuttle::DestroyDelayed() {
    battle::net::Run(*this, "FirstShot", &Shuttle::FirstShot);
    co_await platform::WaitSeconds{kBreakUpDelay};
    // Only the first hit's routine breaks the shuttle up; a later one ends with the object.
    if (object()->IsDestroying()) co_return;
    DropBonus();
    if (platform::Random::Value() > 0.5f) Release(engine().Service<PickupLinks>().Catalogue().astronaut2);
    DestroySelf();
}

void Shuttle::FirstShotOnline() { FirstShot(); }

void Shuttle::FirstShot() {
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), Color::Yellow(), 1.0f);
    MatchContext::MakeSparks(engine(), object()->Position(), Color::Yellow());
    // Every hit gives a burst and sparks, but the flame, the voice and the smoke change on the
    // first one alone.
    if (damaged) return;
    damaged = true;
    if (auto* f = fire.get()) f->SetActive(false);
    PlayClip(engine().Service<PickupLinks>().Catalogue().houston);
    StartRoutine(DelayedSmoke());
}

platform::Routine Shuttle::DelayedSmoke() {
    co_await platform::WaitSeconds{kSmokeDelay};
    if (auto* s = smoke.get()) s->SetActive(true);
}

// ------------------------------------------------------------------ astronaut

void Astronaut::Reflect(platform::Fields<Astronaut>& f) {
    f("message", &Astronaut::message);
    f("bubble", &Astronaut::bubble);
    f("isAlien", &Astronaut::isAlien);
    f("voiceClip", &Astronaut::voiceClip);
}

void Astronaut::AfterLaunch() {
    _animator = platform::MakeRef(object()->GetComponentInChildren<platform::Animator>(true));
    rotationSpeed = platform::Random::Range(-3, 3);
}

// The angle is worked out from the engine's total time, not added up, so it replaces the tilt from
// Start. A new rotationSpeed shifts it at once: at time 100, going from 2 to 3 moves it from 200
// to 300 degrees.
void Astronaut::Update() { object()->SetRotation(rotationSpeed * static_cast<float>(engine().Time())); }

void Astronaut::LateUpdate() {
    // The bubble stays upright while its astronaut tumbles.
    if (auto* b = bubble.get()) b->SetRotation(0);
}

void Astronaut::DamageAsteroid(Object* tr) {
    if (!MatchContext::HasAuthority(engine()) || object()->IsDestroying()) return;
    Object* from = tr ? tr : object();
    // The push goes against the Right() of whatever hit it. Normalizing first makes its strength
    // kPush whatever the scale.
    platform::Vec2 d = (from->Right() * -1.0f).Normalized();
    if (auto* rb = object()->GetComponent<platform::Rigidbody2D>()) rb->AddForce(d * kPush);
    battle::net::Run(*this, "HitSelf", &Astronaut::HitSelf);
    // Draws a whole number from -10 to 9; 0 stops the tumbling.
    rotationSpeed = static_cast<float>(platform::Random::RangeInclusive(-10, 9));
}

void Astronaut::HitSelfOnline() { HitSelf(); }

void Astronaut::HitSelf() {
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), Color::Yellow(), 1.0f);
    VisitorCatalogue cat = engine().Service<PickupLinks>().Catalogue();
    PlayClip(cat.hitAsteroid);
    if (!voiceClip.empty()) PlayClip(voiceClip);
    MatchContext::MakeSparks(engine(), object()->Position(), Color::Yellow());
    const std::vector<std::string>& words = isAlien ? cat.badWordsAlien : cat.badWords;
    if (!words.empty()) {
        std::size_t pick = 0;
        auto* view = object()->GetComponent<platform::net::NetworkView>();
        if (MatchContext::IsLocal(engine()) || !view) {
            pick = static_cast<std::size_t>(platform::Random::Index(static_cast<int>(words.size())));
        } else {
            // Both peers say the same: the phrase follows the astronaut's id and its hits.
            pick = static_cast<std::size_t>((view->Id() + hits_) % words.size());
        }
        // Counted wherever the show runs, which keeps the peers' counters in step.
        ++hits_;
        if (auto* m = message.get()) m->text = words[pick];
    }
    if (auto* b = bubble.get()) {
        b->SetActive(true);
        // Without the stop, hits at 0 s and 1.5 s would hide the bubble at 2 s; now it stays until
        // 3.5 s.
        bubbleRoutine_.Stop();
        bubbleRoutine_ = StartRoutine(HideBubble());
    }
    if (auto* a = _animator.get()) a->Play("SayWord");
}

platform::Routine Astronaut::HideBubble() {
    co_await platform::WaitSeconds{kBubbleSeconds};
    if (auto* b = bubble.get()) b->SetActive(false);
}

void Astronaut::DestroySelf() {
    if (object()->IsDestroying() || IsRemoteCopy(object())) return;
    if (!MatchContext::IsLocal(engine())) battle::net::ToAll(object(), "DestroyFX");
    RemoveFromMatch(engine(), object());
}

void Astronaut::DestroyFXOnline() {
    // Removed online, it leaves with its burst on every peer (locally it just goes).
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), Color::Red(), kBurstSize);
    PlayClip(engine().Service<PickupLinks>().Catalogue().hitAsteroid);
}

void RegisterVisitorRpcs() {
    using platform::net::RegisterRpc;
    using Fx = void (Vehicle::*)();
    // RegisterRpc is given a pointer to a member of the concrete class, so the inherited handler
    // is first picked as a Vehicle member and then converted. The name must match the one
    // DestroySelf sends.
    RegisterRpc<Tesla>("DestroyFX",
                       static_cast<void (Tesla::*)()>(static_cast<Fx>(&Vehicle::DestroyFXOnline)),
                       platform::net::Sender::Owner);
    RegisterRpc<Sputnik>("DestroyFX",
                         static_cast<void (Sputnik::*)()>(static_cast<Fx>(&Vehicle::DestroyFXOnline)),
                         platform::net::Sender::Owner);
    RegisterRpc<RickMorty>("DestroyFX",
                           static_cast<void (RickMorty::*)()>(static_cast<Fx>(&Vehicle::DestroyFXOnline)),
                           platform::net::Sender::Owner);
    RegisterRpc<Shuttle>("DestroyFX",
                         static_cast<void (Shuttle::*)()>(static_cast<Fx>(&Vehicle::DestroyFXOnline)),
                         platform::net::Sender::Owner);
    // Hits are judged by the master client, so their shows are accepted from it alone, while
    // removal belongs to the owner.
    RegisterRpc<Shuttle>("FirstShot", &Shuttle::FirstShotOnline, platform::net::Sender::Master);
    RegisterRpc<Astronaut>("DestroyFX", &Astronaut::DestroyFXOnline, platform::net::Sender::Owner);
    RegisterRpc<Astronaut>("HitSelf", &Astronaut::HitSelfOnline, platform::net::Sender::Master);
}

}  // namespace arena
