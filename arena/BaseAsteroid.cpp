/*
 * Runs a single hazard of the arena, whose flags make it an asteroid, a mine, a saucer or a drone.
 * Start launches it, and hits lead through DamageAsteroid, which creates what it leaves behind, to
 * DestroySelf. Online, DestroySelf only sends a call, and each peer shows the break and handles
 * removal in DestroyFXOnline. TakeControl gives a saucer a target, which UfoShot aims at, and a
 * route, whose current point FixedUpdate follows. The destroyed_ flag is shared by these paths and
 * keeps a hazard from breaking twice.
 */
#include "arena/BaseAsteroid.h"

#include <cmath>

#include "arena/ArenaLinks.h"
#include "arena/ArenaNet.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "battle/UfoRoute.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace arena {

using battle::BattlePlanet;
using battle::MatchContext;
using platform::Object;
using platform::Random;
using platform::Vec2;
using platform::Vec3;

void BaseAsteroid::Reflect(platform::Fields<BaseAsteroid>& f) {
    f("isBig", &BaseAsteroid::isBig);
    f("isRandom", &BaseAsteroid::isRandom);
    f("isMine1", &BaseAsteroid::isMine1);
    f("isBotDefender", &BaseAsteroid::isBotDefender);
    f("isMoving", &BaseAsteroid::isMoving);
    f("audioSource", &BaseAsteroid::audioSource);
    f("isUfo", &BaseAsteroid::isUfo);
    f("isCaptured", &BaseAsteroid::isCaptured);
    f("ufoRedSign", &BaseAsteroid::ufoRedSign);
    f("ufoGreenSign", &BaseAsteroid::ufoGreenSign);
    f("gunJoint", &BaseAsteroid::gunJoint);
    f("gunPoint", &BaseAsteroid::gunPoint);
    f("breakEffect", &BaseAsteroid::breakEffect);
    f("upright", &BaseAsteroid::upright);
}

// Looked up on first use and then kept. A missing body is searched for again on each call and
// yields null, so callers test the result.
platform::Rigidbody2D* BaseAsteroid::Body() {
    if (!body_) body_ = platform::MakeRef(object()->GetComponent<platform::Rigidbody2D>());
    return body_.get();
}

platform::Collider2D* BaseAsteroid::Collider() {
    if (!collider_) collider_ = platform::MakeRef(object()->GetComponent<platform::Collider2D>());
    return collider_.get();
}

// The gate for everything a hazard spawns. It returns null on a peer without authority as well as
// on a failed creation, so callers that use the object must test it.
Object* BaseAsteroid::Create(const std::string& path, Vec3 pos, float rot) {
    // Online only the master client decides what a hazard leaves behind.
    if (!MatchContext::HasAuthority(engine())) return nullptr;
    return CreateForMatch(engine(), path, pos, rot);
}

// ------------------------------------------------------------------ motion

void BaseAsteroid::Start() {
    // A drone's body is its planet owner's; every other hazard is the master client's.
    if (!isBotDefender && RefuseUnlessFromMaster(object(), "hazard")) return;
    // Drones and standing hazards stop here, so they get neither the push nor the shooting
    // routine.
    if (!isMoving || isBotDefender) return;
    // The other peer's copy goes where the master client's stream puts it.
    if (IsRemoteCopy(object())) return;
    int a = Random::RangeInclusive(20, 59);
    // Fragments have isRandom set right after their creation and were already pushed by
    // RandomPush; a launch here would add a second push.
    if (!isRandom) {
        // The turn of up to 10 degrees either way must come before the push, because the push
        // reads the turned axis. That is how the course varies and not just the look.
        object()->Rotate(Random::Range(-10, 10));
        // Everything in the arena travels along its negative x axis.
        if (auto* rb = Body()) rb->AddForce(object()->Right() * -static_cast<float>(a));
    }
    // Started for every launched hazard, but its loop ends at once when isUfo is not set.
    StartRoutine(UfoShot());
}

void BaseAsteroid::FixedUpdate() {
    if (!isUfo) {
        StopCalling(kNoFixedUpdate);  // only a saucer is ever pulled along a route
        return;
    }
    // A saucer that nobody has directed simply keeps its launch drift.
    if (!isCaptured) return;
    Object* point = _currentUfoPoint.get();
    if (!point) return;
    // Pulled toward the route point on top of the drift it keeps from its launch.
    Vec2 pos = object()->Position().xy();
    Vec2 to = point->Position().xy() - pos;
    float maxStep = kRouteSpeed * static_cast<float>(engine().FixedDeltaTime());
    float dist = to.Length();
    // A step never overshoots the point. With a largest step of 0.1 and a distance of 0.5 the
    // offset is scaled by 0.2, a move of 0.1; at a distance of 0.05 it lands exactly on the point.
    // The first case also keeps a distance of zero out of the division.
    Vec2 next = dist <= maxStep || dist <= 0 ? point->Position().xy() : pos + to * (maxStep / dist);
    object()->SetPosition({next.x, next.y, 0});
}

void BaseAsteroid::LateUpdate() {
    // It heads where its spawn point sent it, but a saucer never flies upside down.
    if (Object* u = upright.get())
        u->SetRotation(0);
    else
        StopCalling(kNoLateUpdate);  // nothing to keep upright (or it is gone): no more work per frame
}

platform::Routine BaseAsteroid::UfoShot() {
    // The pause for the next wait is chosen when a shot is aimed. A saucer that gets a target in
    // the middle of a wait therefore finishes the old pause first.
    float pause = kUfoPause;
    while (isUfo) {
        co_await platform::WaitSeconds{pause};
        // Tested again because the saucer may have been broken during the wait.
        if (!isUfo || destroyed_) co_return;
        if (!MatchContext::HasAuthority(engine())) continue;
        // Without a joint the whole saucer turns to aim, and without a muzzle point the shot
        // leaves from the joint.
        Object* joint = gunJoint ? gunJoint.get() : object();
        Object* muzzle = gunPoint ? gunPoint.get() : joint;
        if (BattlePlanet* target = _ufoTarget.get()) {
            pause = kCapturedUfoPause;
            Vec2 d = (target->object()->Position().xy() - object()->Position().xy()).Normalized();
            // The angle is measured from the x axis, while the gun points along its up axis, hence
            // the 90 degrees taken off. For a target straight to the right the aim is 0, the joint
            // turns to -90 and the shot is created at -180, so its negative x axis points right,
            // at the target. The random deviation comes on top.
            float aim = std::atan2(d.y, d.x) * platform::kRad2Deg;
            joint->SetRotation(aim - 90 + Random::Range(-kUfoAimDeviation, kUfoAimDeviation));
        } else {
            pause = kUfoPause;
            // Stops at 359 because 360 would be the same direction as 0 and make it twice as
            // likely.
            joint->SetRotation(static_cast<float>(Random::RangeInclusive(0, 359)));
        }
        // The shot flies along the gun's up axis; it has no owner and keeps its template layer.
        Create(engine().Service<ArenaLinks>().Catalogue().rickMortyPrj, muzzle->Position(),
               joint->Rotation() - 90);
    }
}

// ------------------------------------------------------------------ hits

ObjectType BaseAsteroid::ReturnType() {
    // The order decides when several flags are set: a saucer that is also marked as a mine reports
    // Ufo.
    if (isUfo) return ObjectType::Ufo;
    if (isMine1) return ObjectType::Mine;
    if (isBotDefender) return ObjectType::BotDefender;
    return ObjectType::Asteroid;
}

void BaseAsteroid::DamageAsteroid() {
    if (destroyed_) return;
    ArenaLinks& links = engine().Service<ArenaLinks>();
    // Kills are counted only in training, and mines are not counted at all.
    if (MatchContext::IsTraining(engine())) {
        if (isUfo)
            links.UfoKilled();
        else if (!isMine1)
            links.AsteroidKilled();
    }
    const bool authority = MatchContext::HasAuthority(engine());
    Vec3 pos = object()->Position();
    // Size is tested first, so a big hazard breaks into fragments whatever its other flags say;
    // drops and mine shots belong to small ones.
    if (!isBig) {
        if (isUfo) {
            ArenaCatalogue cat = links.Catalogue();
            Create(cat.sniperBonus, pos, Random::Range(0, 360));
            // The alien comes in about half of the cases, in addition to the bonus.
            if (Random::Value() > 0.5f) Create(cat.alien1, pos, Random::Range(0, 360));
        } else if (isMine1 && authority) {
            MineExplosion();
        }
    } else if (authority) {
        ArenaCatalogue cat = links.Catalogue();
        if (!cat.smallAsteroids.empty()) {
            for (int i = 0; i < kFragments; ++i) {
                // The same offset goes to x and y, so the fragments lie on a diagonal through the
                // centre: r = 0.5 puts one at +0.5, +0.5.
                float r = Random::Range(-kFragmentSpread, kFragmentSpread);
                const std::string& path = engine().random().Pick(cat.smallAsteroids);
                Object* o = Create(path, {pos.x + r, pos.y + r, pos.z}, 0);
                BaseAsteroid* frag = o ? o->GetComponent<BaseAsteroid>() : nullptr;
                if (!frag) continue;
                // Must be set before the fragment's Start runs, which otherwise launches it like a
                // fresh asteroid.
                frag->isRandom = true;
                frag->StartWithoutColliders();
                frag->RandomPush();
            }
        }
    }
    // Comes last because the creations above still need this hazard's position, and because it
    // marks the hazard as destroyed.
    DestroySelf();
}

// Fragments appear almost on top of each other, so their collider stays off for a moment while
// they drift apart.
void BaseAsteroid::StartWithoutColliders() {
    if (auto* c = Collider()) c->SetEnabled(false);
    StartRoutine(CollidersSwitchRoutine());
}

platform::Routine BaseAsteroid::CollidersSwitchRoutine() {
    co_await platform::WaitSeconds{kFragmentGhostTime};
    if (auto* c = Collider()) c->SetEnabled(true);
}

void BaseAsteroid::RandomPush() {
    int a = Random::RangeInclusive(0, 89);
    // The rotation is drawn before the push because the push follows the new axis. The force can
    // be 0, and such a fragment only spins where it is.
    object()->SetRotation(Random::Range(0, 360));
    if (auto* rb = Body()) {
        rb->AddForce(object()->Right() * -static_cast<float>(a));
        rb->AddTorque(Random::Range(-20, 20));
    }
}

void BaseAsteroid::MineExplosion() {
    Vec3 pos = object()->Position();
    float rot = object()->Rotation();
    ArenaCatalogue cat = engine().Service<ArenaLinks>().Catalogue();
    // Two rings of eight shots, 45 degrees apart, with the second ring turned by 22.5, make 16
    // evenly spaced directions. At rotation 0 the first ring runs from -90 to 225 and the second
    // from -67.5 to 247.5.
    for (int i = 0; i < 8; ++i) Create(cat.minePrj, pos, rot - 90 + 45.0f * static_cast<float>(i));
    for (int j = 0; j < 8; ++j) Create(cat.minePrj1, pos, rot - 90 + 45.0f * static_cast<float>(j) + 22.5f);
}

void BaseAsteroid::MakePunch(Vec2 direction) {
    if (!MatchContext::HasAuthority(engine()) || destroyed_) return;
    if (auto* rb = Body()) rb->AddForce(direction);
    // Each punch lights its own fuse. The first to burn down destroys the hazard, and later ones
    // find destroyed_ set and end.
    StartRoutine(DelayedExplode());
}

platform::Routine BaseAsteroid::DelayedExplode() {
    co_await platform::WaitSeconds{kPunchFuse};
    // A hit during the fuse may already have broken the hazard; without this test it would explode
    // a second time.
    if (destroyed_) co_return;
    MineExplosion();
    DestroySelf();
}

// ------------------------------------------------------------------ captured UFOs

void BaseAsteroid::TakeControl(BattlePlanet* target) {
    if (!target) return;
    // Cleared first, so that a target without a route does not inherit the points of the previous
    // one.
    _ufoRoutePoints.clear();
    if (battle::UfoRoute* route = target->ufoRoute.get()) _ufoRoutePoints = route->ufoRoutePoints;
    isCaptured = true;
    _ufoTarget = platform::MakeRef(target);
    // A saucer can be redirected while under control. If the old routine kept running, two of them
    // would keep replacing each other's route point.
    ufoRouteUpdate.Stop();
    ufoRouteUpdate = StartRoutine(UfoRouteUpdate());
    if (MatchContext::IsLocal(engine())) {
        // Local play ignores the id, so -1 merely fills the parameter and the green sign is shown.
        SendUfoLight(-1);
    } else {
        battle::net::ToAll(object(), "SendUfoLight", target->id);
    }
}

platform::Routine BaseAsteroid::UfoRouteUpdate() {
    while (isUfo) {
        std::vector<Object*> points;
        // Points are filtered again on each round, as some may have gone since the route was
        // copied. If none is left, the current point stays unchanged.
        for (auto& p : _ufoRoutePoints)
            if (Object* o = p.get()) points.push_back(o);
        if (!points.empty()) _currentUfoPoint = platform::MakeRef(engine().random().Pick(points));
        co_await platform::WaitSeconds{kRoutePointPause};
    }
}

void BaseAsteroid::SendUfoLight(int viewId) {
    bool attacksMe = false;
    if (!MatchContext::IsLocal(engine())) {
        // Red on the peer whose own planet it now attacks, green on the other.
        BattlePlanet* target = engine().Service<battle::OnlineRoster>().Get(viewId);
        // An id without a planet counts as not attacking this peer, which gives green.
        attacksMe = target && target->IsMine();
    }
    if (Object* red = ufoRedSign.get()) red->SetActive(attacksMe);
    if (Object* green = ufoGreenSign.get()) green->SetActive(!attacksMe);
}

void BaseAsteroid::UfoAttacksPlayer() {
    std::vector<BattlePlanet*> planets = engine().FindAll<BattlePlanet>();
    if (planets.empty()) return;
    // In training only the campaign player's planet can become the target, and without one nothing
    // happens. Elsewhere any planet may be drawn.
    if (!MatchContext::IsTraining(engine())) {
        TakeControl(engine().random().Pick(planets));
        return;
    }
    for (BattlePlanet* p : planets)
        if (p->isCampaignPlayer) {
            TakeControl(p);
            return;
        }
}

// ------------------------------------------------------------------ removal

void BaseAsteroid::DestroySelf() {
    if (destroyed_) return;
    if (MatchContext::IsLocal(engine())) {
        destroyed_ = true;
        DestroyFX();
        engine().Destroy(object());
        return;
    }
    // Decided by the master client (or by the owner of a drone's body): both peers show the
    // break, and the owner removes the object for both when the call reaches it.
    if (IsRemoteCopy(object()) && !MatchContext::IsMasterClient(engine())) return;
    // Set before the call goes out, so that further hits on this peer are ignored until it
    // arrives.
    destroyed_ = true;
    battle::net::ToAll(object(), "DestroyFX");
}

void BaseAsteroid::RegisterRpcs() {
    using platform::net::RegisterRpc;
    // The permitted senders match the test in DestroySelf, which lets the owner or the master
    // client decide. The call named DestroyFX leads to DestroyFXOnline, which also handles
    // removal, and not to the method of that name, which only shows the effects.
    RegisterRpc<BaseAsteroid>("DestroyFX", &BaseAsteroid::DestroyFXOnline,
                              platform::net::Sender::OwnerOrMaster);
    RegisterRpc<BaseAsteroid>("SendUfoLight", &BaseAsteroid::SendUfoLightOnline,
                              platform::net::Sender::Master);
}

void BaseAsteroid::DestroyFXOnline() {
    // On a peer that did not decide the break the flag is still unset, and setting it here stops
    // pending shots and fuses.
    destroyed_ = true;
    DestroyFX();
    RemoveFromMatch(engine(), object());
}

void BaseAsteroid::SendUfoLightOnline(int viewId) {
    // The lights tell each player whether the saucer comes for them: it must name a planet.
    if (!engine().Service<battle::OnlineRoster>().Get(viewId)) {
        platform::LogWarning("network: dropped 'SendUfoLight' on '" + object()->name + "' for player " +
                             std::to_string(viewId) + ": no planet of this match has that id");
        return;
    }
    SendUfoLight(viewId);
}

// Must run while the object still exists, since it reads its position and rotation. Both removal
// paths therefore call it before they remove anything.
void BaseAsteroid::DestroyFX() {
    Vec3 pos = object()->Position();
    const platform::Color red{1, 0, 0, 1};
    MatchContext::MakeBurst(engine(), pos, object()->Rotation(), red, isBig ? 1.2f : 0.8f);
    for (int i = 0, n = isBig ? 3 : 1; i < n; ++i) MatchContext::MakeSparks(engine(), pos, red);
    if (!breakEffect.empty())
        if (Object* fx = engine().Instantiate(breakEffect, pos, object()->Rotation()))
            engine().Destroy(fx, 2.0);
    platform::AudioSource* a = audioSource.get();
    // A hazard without an audio source breaks silently, but the visual effects above have already
    // been shown.
    if (!a) return;
    // A kind may have a breaking sound of its own; the shared asteroid clip otherwise.
    a->PlayOneShot(a->clip.empty() ? engine().Service<ArenaLinks>().Catalogue().hitAsteroid : a->clip);
    // The sound's object outlives the asteroid for as long as the clip plays.
    if (Object* so = a->object(); so && so != object()) {
        // As a child it would vanish together with the asteroid and cut the sound off. The timed
        // removal keeps detached sound objects from piling up.
        so->SetParent(nullptr);
        engine().Destroy(so, 3.0);
    }
}

}  // namespace arena
