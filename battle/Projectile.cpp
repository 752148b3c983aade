// The shot's flight and its hit rules. Authority (local play, or online the master client)
// decides every outcome; the online side of each step is marked where it joins.
#include "battle/Projectile.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePlanet.h"
#include "battle/IDamageable.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "battle/PickupLink.h"
#include "battle/PlayerColor.h"
#include "battle/Shield.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

using battle::IDamageable;
using battle::ObjectType;
using platform::Object;
using platform::Vec2;

namespace {

/// What a collected bonus does to the planet of the shot's owner: its effect, and the remote call
/// that carries it online. Slow time and the asteroid attack act on the whole match instead.
struct BonusEffect {
    BonusType type;
    // SendBonus hands this name and apply from the same row to net::Run, so the two must stand for
    // the same effect; the table pairs them by hand and nothing checks it.
    const char* call;
    void (BattlePlanet::*apply)();
};
// Ten of the twelve bonus types have a row. SlowTime and AsteroidAttack have none, because
// SendBonus handles them before it looks here. A new type without a row or a case there would be
// collected with no effect and no error.
constexpr BonusEffect kBonusEffects[] = {
    {BonusType::PierceShot, "BonusPierceShot", &BattlePlanet::BonusPierceShot},
    {BonusType::DoubleShot, "BonusDoubleShot", &BattlePlanet::BonusDoubleShot},
    {BonusType::ShieldRestore, "BonusShield", &BattlePlanet::BonusShield},
    {BonusType::ShieldOff, "BonusShieldOff", &BattlePlanet::BonusShieldOff},
    {BonusType::Heal, "BonusLife", &BattlePlanet::BonusLife},
    {BonusType::Ammo, "BonusInfiniteAmmo", &BattlePlanet::BonusInfiniteAmmo},
    {BonusType::SniperMode, "BonusSniperMode", &BattlePlanet::BonusSniperMode},
    {BonusType::RespawnShield, "BonusShieldRespawn", &BattlePlanet::BonusShieldRespawn},
    {BonusType::YellowCrystal, "BonusYellowCrystal", &BattlePlanet::BonusYellowCrystal},
    {BonusType::BrakeEfficiency, "BonusBrakeEfficiency", &BattlePlanet::BonusBrakeEfficiency},
};

const BonusEffect* EffectOf(BonusType t) {
    for (const BonusEffect& e : kBonusEffects)
        if (e.type == t) return &e;
    return nullptr;
}

/// The object of a pickup the hit rules created.
Object* ObjectOf(BonusFields* bonus) {
    // BonusFields is no Component, so this is a cast across to the sibling base of the pickup
    // class. It works at run time because BonusFields has a virtual destructor, and a null bonus
    // simply gives null.
    auto* c = dynamic_cast<platform::Component*>(bonus);
    return c ? c->object() : nullptr;
}

}  // namespace

// Ties each member to the name it is known by to readers of the reflection, so a renamed member
// should keep its string. initialVelocity and started_ are left out because Start works them out
// at run time.
void Projectile::Reflect(platform::Fields<Projectile>& f) {
    f("_collider2D", &Projectile::_collider2D);
    f("_rigidbody", &Projectile::_rigidbody);
    f("_spriteRenderer", &Projectile::_spriteRenderer);
    f("ownerId", &Projectile::ownerId);
    f("speed", &Projectile::speed);
    f("isPiercing", &Projectile::isPiercing);
    f("audioSource", &Projectile::audioSource);
    f("isComet", &Projectile::isComet);
    f("hasNoOwner", &Projectile::hasNoOwner);
    f("isAbsorber", &Projectile::isAbsorber);
    f("localOwner", &Projectile::localOwner);
    f("initialLifeTime", &Projectile::initialLifeTime);
    f("_color", &Projectile::_color);
    f("tintSprite", &Projectile::tintSprite);
    f("seatMark", &Projectile::seatMark);
    f("skillList", &Projectile::skillList);
}

// ------------------------------------------------------------------ flight

void Projectile::Start() {
    // References that are already set are kept; just the missing ones are looked up on the shot's
    // own object.
    if (!_collider2D) _collider2D = platform::MakeRef(object()->GetComponent<platform::Collider2D>());
    if (!_rigidbody) _rigidbody = platform::MakeRef(object()->GetComponent<platform::Rigidbody2D>());
    if (!_spriteRenderer)
        _spriteRenderer = platform::MakeRef(object()->GetComponent<platform::SpriteRenderer>());
    // An absorber stops here: it gets no skills, muzzle burst, sound, velocity or timed end, and
    // started_ is not set for it.
    if (isAbsorber) return;
    AssignSkills();
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), _color, 0.55f);
    float lifeTime = initialLifeTime;
    if (isComet) {
        // The random tilt, within 4 degrees either way, must come before Right() is read below, or
        // the comet would look tilted but fly straight.
        object()->Rotate(platform::Random::Range(-4, 4));
        lifeTime = kCometLifeTime;
    } else {
        std::string clip = MatchContext::SoundClip(engine(), BattleSound::PlanetShot);
        if (auto* a = audioSource.get())
            a->PlayOneShot(clip);
        else
            platform::Sound::Play(engine(), clip);
    }
    // Speed has to change before the velocity is computed from it. The first child, if there is
    // one, is shown for piercing shots only.
    if (isPiercing) {
        speed = kPierceSpeed;
        if (!object()->Children().empty()) object()->Children().front()->SetActive(true);
    }
    Vec2 right = object()->Right();
    // A shot flies along its negative x axis: at rotation 0 Right() is (1, 0), so it moves toward
    // negative x. Whoever wants a flight angle f must therefore spawn it at f + 180, as
    // BunchOfProjectiles does. The value is stored because ReduceVelocity scales it later.
    initialVelocity = right * speed * -kSpeedFactor;
    if (auto* rb = _rigidbody.get()) rb->SetVelocity(initialVelocity);
    // A shot that hits nothing ends here, without the explosion.
    Invoke([this] { DestroySelf(); }, lifeTime);
    started_ = true;
}

// Gives the shot the skills saved for the player. Local play copies them straight into skillList;
// online the owning peer sends one call per skill. The online branch needs localOwner, which
// SetOwner fills, so the owner has to be known before Start runs. Bots get no skills on either
// path.
void Projectile::AssignSkills() {
    if (hasNoOwner || isAbsorber || MatchContext::IsTraining(engine())) return;
    if (MatchContext::IsLocal(engine())) {
        if (localOwner && localOwner->isBot) return;
        SkillList saved = MatchContext::SavedSkills(engine());
        skillList.obsoletePlasma = saved.obsoletePlasma;
        skillList.densePlasma = saved.densePlasma;
        skillList.toxicFind = saved.toxicFind;
        skillList.minePunch = saved.minePunch;
        skillList.ufoControl = saved.ufoControl;
        skillList.quickLooting = saved.quickLooting;
    } else if (net::Owns(object()) && localOwner && !localOwner->isBot) {
        // The owner tells every peer which of its player's skills the shot carries.
        SkillList saved = MatchContext::SavedSkills(engine());
        // Each name must match a string in RegisterRpcs, where it is bound to the setter that
        // switches the skill on.
        const std::pair<bool, const char*> calls[] = {
            {saved.obsoletePlasma, "SetObsoletePlasma"}, {saved.densePlasma, "SetDensePlasma"},
            {saved.toxicFind, "SetToxicFind"},           {saved.minePunch, "SetMinePunch"},
            {saved.ufoControl, "SetUfoControl"},         {saved.quickLooting, "SetQuickLooting"}};
        // The setters can only switch a skill on, so nothing is sent for a skill the player lacks.
        for (const auto& [owned, method] : calls)
            if (owned) net::ToAll(object(), method);
    }
}

void Projectile::SetOwner(int id) {
    // A shot is its creator's: it cannot be passed off as the other player's.
    if (engine().Service<platform::net::Network>().InRoom() && !MatchContext::IsLocal(engine()) &&
        id != net::OwnerOf(object())) {
        // The call is dropped before any field changes, so the shot keeps the owner it had.
        platform::LogWarning("network: dropped 'SetOwner' of '" + object()->name + "' for player " +
                             std::to_string(id) + ": the shot belongs to player " +
                             std::to_string(net::OwnerOf(object())));
        return;
    }
    // The id is stored even if the roster has no planet for it. localOwner, colour and seat mark
    // then stay as they were, while code that works by id, such as HitBonus online, still credits
    // the right player.
    ownerId = id;
    // In local play the call does no more than record the id; localOwner and the colour are not
    // touched here.
    if (MatchContext::IsLocal(engine())) return;
    BattlePlanet* planet = engine().Service<OnlineRoster>().Get(id);
    if (!planet) return;
    localOwner = platform::MakeRef(planet);
    SetOwnerSeat(planet->layer);
    if (!planet->IsMine()) planet->OnRemoteShot();
}

void Projectile::SetObsoletePlasma() { skillList.obsoletePlasma = true; }
void Projectile::SetDensePlasma() { skillList.densePlasma = true; }
void Projectile::SetToxicFind() { skillList.toxicFind = true; }
void Projectile::SetMinePunch() { skillList.minePunch = true; }
void Projectile::SetUfoControl() { skillList.ufoControl = true; }
void Projectile::SetQuickLooting() { skillList.quickLooting = true; }

// Start reads this flag for the speed and the extra child. Set after Start, it still changes the
// hit rules but no longer the speed.
void Projectile::SetPiercing() { isPiercing = true; }

void Projectile::SetLayer(int layer) { object()->SetLayer(layer); }

// The colour is stored in every case, since bursts and sparks use it; the sprite changes only for
// shots that name a tintSprite.
void Projectile::SetOwnerColor(platform::Color clr) {
    _color = clr;
    if (tintSprite.empty()) return;
    // This can run before Start has filled the reference, so the renderer is looked up here as
    // well.
    if (!_spriteRenderer)
        _spriteRenderer = platform::MakeRef(object()->GetComponent<platform::SpriteRenderer>());
    if (auto* sr = _spriteRenderer.get()) {
        sr->sprite = tintSprite;
        sr->color = clr;
    }
}

void Projectile::SetOwnerSeat(int layer) {
    SetOwnerColor(PlayerColor(layer));
    platform::SpriteRenderer* mark = seatMark.get();
    if (!mark) return;
    const std::string shape = SeatMarker(layer);
    mark->sprite = shape;
    mark->color = PlayerColor(layer);
    // A layer without a marker hides the mark. Layer 7, for example, shows an orange triangle,
    // while layer 3 tints the shot white and shows no mark.
    mark->object()->SetActive(!shape.empty());
}

void Projectile::ReduceVelocity() {
    // Scaled from the stored starting velocity, not the current one, so passing a second slowing
    // shield does not slow the shot further.
    if (auto* rb = _rigidbody.get()) rb->SetVelocity(initialVelocity * kSlowFactor);
}

void Projectile::DestroySelf() {
    // A sound source on an object of its own is detached first and lives 3 more seconds, so that
    // its clip is not cut off together with the shot.
    if (auto* a = audioSource.get(); a && a->object() != object()) {
        a->object()->SetParent(nullptr);
        engine().Destroy(a->object(), 3.0);
    }
    if (MatchContext::IsLocal(engine())) {
        // Local play removes the object directly. Online only the owning peer does, through the
        // network; on the others this method leaves the shot in place until that removal reaches
        // them.
        engine().Destroy(object());
    } else if (net::Owns(object())) {
        net::Net().Destroy(object());
    }
}

void Projectile::DestroySelfWithVFX() {
    ExplosionVFX();
    DestroySelf();
    if (MatchContext::IsLocal(engine())) engine().Destroy(object());
}

// A colour with zero alpha counts as not set, and the burst is then white.
void Projectile::ExplosionVFX() {
    // In the shooter's colour, so a player sees where their own shot ended.
    const platform::Color c = _color.a > 0 ? _color : platform::Color::White();
    MatchContext::MakeBurst(engine(), object()->Position(), object()->Rotation(), c, 1.0f);
    MatchContext::MakeSparks(engine(), object()->Position(), c);
}

void Projectile::ProjectilesCollision() {
    MatchContext::SeparateSound(engine(), MatchContext::SoundClip(engine(), BattleSound::ShortCircuit));
}

void Projectile::Destroy() {
    if (MatchContext::IsLocal(engine())) {
        engine().Destroy(object());
    } else {
        // Goes out under the name bound to DestroySelfOnline, so each peer hides the shot and its
        // owner removes it. The name is registered for the master as sender, which fits the
        // callers: they run after the authority check.
        net::ToAll(object(), "DestroySelf");
    }
}

// ------------------------------------------------------------------ hit rules

void Projectile::OnTriggerEnter2D(platform::Collider2D& other) {
    Object* o = other.object();
    // A shot already marked for destruction may still report contacts, and those must not count as
    // further hits.
    if (!o || object()->IsDestroying()) return;
    // The drone's sensor is not a target.
    int botLayer = engine().physics().NameToLayer("botcollider");
    // A negative index means that no such layer is defined, and then nothing is filtered.
    if (botLayer >= 0 && o->Layer() == botLayer) return;

    // keep means that the shot outlives this contact. It starts true for a piercing shot and
    // becomes true when a shield lets the shot through.
    bool keep = isPiercing;
    if (Shield* s = o->GetComponent<Shield>()) {
        if (!HitShield(*s)) return;
        keep = true;
    }

    // A planet hides a stopped shot at once, on every peer.
    BattlePlanet* b = o->GetComponent<BattlePlanet>();
    if (b && !isPiercing)
        if (auto* sr = _spriteRenderer.get()) sr->SetEnabled(false);

    // What the contact does beyond that is decided by the authority alone.
    if (!MatchContext::HasAuthority(engine())) return;

    Projectile* q = o->GetComponent<Projectile>();
    // With its collider off the shot cannot strike a second object. Piercing shots, absorbers and
    // shots let through by a shield keep theirs, and so does a dense plasma shot that meets
    // another shot, because HitShot lets it fly on.
    if (!keep && !isAbsorber && (!q || !skillList.densePlasma))
        if (auto* c = _collider2D.get()) c->SetEnabled(false);
    IDamageable* d = o->GetComponent<IDamageable>();

    if (b) HitPlanet(*b);
    if (d) {
        // False comes only from a bonus that was already collected; the Destroy at the end is then
        // skipped.
        if (!HitDamageable(*d)) return;
    } else if (q) {
        HitShot(*q, keep);
        return;
    }
    if (isAbsorber || isPiercing || keep) return;
    Destroy();
}

// Returns true when the caller should go on with the contact, which needs both a shot that passes
// and a peer with authority. Hiding the shot and showing the block come before the authority
// check, so they happen on other peers too.
bool Projectile::HitShield(Shield& s) {
    // A slowing shield stops nothing: even an ordinary shot passes it, at reduced speed. Any other
    // shield stops all but piercing shots.
    const bool passes = isPiercing || s.slowTime;
    if (!passes) {
        if (auto* c = _collider2D.get()) c->SetEnabled(false);
        if (s.isStationary)
            if (auto* sr = _spriteRenderer.get()) sr->SetEnabled(false);
        // The shooter learns why the shot did nothing.
        if (BattlePlanet* target = s.owner.get())
            target->ShowBlocked(object(), _color.a > 0 ? _color : platform::Color::White());
    }
    if (s.slowTime) net::Run(*this, "ReduceVelocity", &Projectile::ReduceVelocity);
    // The drone's shield takes its hits through the drone.
    if (MatchContext::IsLocal(engine()))
        s.DamageShield();
    else if (MatchContext::IsMasterClient(engine()))
        net::ToAll(net::NetObjectOf(s.object()), "DamageShield");
    // Peers without authority leave here, so reflection and removal are decided once.
    if (!MatchContext::HasAuthority(engine())) return false;
    // Reflection is given the shot's object, so it comes before Destroy.
    if (s.reflect) s.ReflectDamage(object());
    if (!passes) {
        Destroy();
        return false;
    }
    return true;
}

void Projectile::HitPlanet(BattlePlanet& b) {
    // The damage follows the angle between the flight and the direction to the centre: a
    // square hit costs a whole health bar, a grazing one nothing.
    Vec2 a = (object()->Right() * -1.0f).Normalized();
    Vec2 toCentre = (b.object()->Position().xy() - object()->Position().xy()).Normalized();
    float angle = 0;
    float lengths = a.Length() * toCentre.Length();
    // If the shot sits exactly on the centre there is no direction to measure. The angle then
    // stays 0, which counts as a square hit.
    if (lengths >= 1e-15f) {
        // Rounding can push the quotient slightly past 1, where acos would give NaN.
        float c = std::clamp(Vec2::Dot(a, toCentre) / lengths, -1.0f, 1.0f);
        angle = std::acos(c) * platform::kRad2Deg;
    }
    int k = std::abs(static_cast<int>(angle));
    // The angle was cut to whole degrees first, so 6.9 counts as 6 and costs 100, 7 to 24.9 costs
    // 65, 25 to 59.9 costs 35, and from 60 on the hit costs 0.
    int damage = k < 7 ? 100 : k < 25 ? 65 : k <= 59 ? 35 : 0;
    b.ShowHit(object(), damage, _color);
    net::Run(b, "HitPlanet", &BattlePlanet::HitPlanet, damage);
}

// Picks the reaction by the shooter's skills and the object's type. True lets OnTriggerEnter2D go
// on to end the shot; only HitBonus can make it false.
bool Projectile::HitDamageable(IDamageable& d) {
    if (hasNoOwner) {
        HitWithoutOwner(d);
        return true;
    }
    LocalScoreVFX(100, platform::Color::Cyan(), d.ReturnGameObject());
    const ObjectType t = d.ReturnType();
    if (t == ObjectType::Astronaut) {
        d.DamageAsteroid(object());
        return true;
    }
    if (t == ObjectType::Ufo && skillList.ufoControl) {
        // The UFO is given the opponent as its target. Without an opponent it is left unharmed,
        // and the contact still counts as handled.
        if (BattlePlanet* target = Opponent()) d.TakeControl(target);
        return true;
    }
    if (t == ObjectType::Mine && skillList.minePunch) {
        PunchMine(d);
        return true;
    }
    if (t == ObjectType::Bonus) {
        Object* go = d.ReturnGameObject();
        // An object of type Bonus that carries no BonusFields falls through to HitHazard.
        if (BonusFields* bonus = go ? go->GetComponent<BonusFields>() : nullptr) return HitBonus(d, *bonus);
    }
    HitHazard(d);
    return true;
}

void Projectile::HitWithoutOwner(IDamageable& d) {
    // Nobody collects what a shot without owner breaks.
    const ObjectType t = d.ReturnType();
    if (t == ObjectType::Bonus) {
        if (MatchContext::IsLocal(engine()))
            d.DamageAsteroid(static_cast<Object*>(nullptr));
        else
            d.DamageAsteroid(-1);
    } else if (t == ObjectType::Astronaut) {
        d.DamageAsteroid(object());
    } else {
        d.DamageAsteroid();
    }
}

void Projectile::PunchMine(IDamageable& d) {
    // Mine punch: the mine flies on along the shot and toward the opponent.
    Vec2 v = _rigidbody ? _rigidbody->Velocity().Normalized() : Vec2{};
    Vec2 dir{};
    if (BattlePlanet* opp = Opponent())
        dir = (opp->object()->Position().xy() - object()->Position().xy()).Normalized();
    // The flight direction weighs 80 and the direction to the opponent 60. If both agree the push
    // is 140, at right angles it is 100, and if they oppose it is 20. With no opponent only the 80
    // along the flight is left.
    d.MakePunch(v * 80.0f + dir * 60.0f);
}

bool Projectile::HitBonus(IDamageable& d, BonusFields& bonus) {
    if (bonus.damaged) return false;  // collected already: the contact ends here
    // Set before any effect runs, so a second contact with the same pickup returns above.
    bonus.damaged = true;
    // Toxic find replaces the bonus: its effect is not sent, and a ring of projectiles is spawned
    // instead. The pickup is still collected below.
    if (skillList.toxicFind) {
        BunchOfProjectiles();
    } else {
        SendBonus(&bonus);
    }
    if (MatchContext::IsLocal(engine())) {
        d.DamageAsteroid(localOwner ? localOwner->object() : static_cast<Object*>(nullptr));
    } else {
        // Collected for the shooter (the bonus's own owner is set only on pre-owned pickups).
        d.DamageAsteroid(ownerId);
    }
    return true;
}

void Projectile::HitHazard(IDamageable& d) {
    const ObjectType t = d.ReturnType();
    // Quick looting turns a visitor into a random bonus and a UFO into a sniper bonus.
    const bool visitor = t == ObjectType::RickMorty || t == ObjectType::Sputnik || t == ObjectType::Tesla ||
                         t == ObjectType::Shuttle;
    if (!skillList.quickLooting) {
        d.DamageAsteroid();
    } else if (visitor) {
        // Passing true skips the half chance of no bonus. The result can still be null, for
        // instance with an empty pool, and SendBonus accepts that.
        SendBonus(RandomBonus(true));
        d.JustDestroy();
    } else if (t == ObjectType::Ufo) {
        BonusFields* sniper = CreateBonus(MatchContext::Catalogue(engine()).sniperBonus);
        SendBonus(sniper);
        if (sniper) {
            sniper->ownerSet = true;
            sniper->localOwner = localOwner;
            // Online its creator collects it at once for the shooter, on both peers.
            if (!MatchContext::IsLocal(engine())) net::ToAll(ObjectOf(sniper), "SetOnlineOwner", ownerId);
        }
        d.JustDestroy();
    } else {
        // Quick looting has no special case for the remaining types, so they take the ordinary
        // damage.
        d.DamageAsteroid();
    }
}

void Projectile::HitShot(Projectile& q, bool keep) {
    // The result is ignored on purpose of the rules here: called with false, it drops an unowned
    // pickup about half the time and runs the explosion either way.
    if (!q.isAbsorber && !isAbsorber) RandomBonus(false);
    net::Run(*this, "ProjectilesCollision", &Projectile::ProjectilesCollision);
    if (keep || skillList.densePlasma || q.isAbsorber || isAbsorber) return;
    Destroy();
}

// Takes the last planet in the list that is not the shooter's, or null if there is none. Online
// the shooter is known by id, in local play by the localOwner reference.
BattlePlanet* Projectile::Opponent() const {
    if (!MatchContext::IsLocal(engine())) {
        BattlePlanet* found = nullptr;
        for (BattlePlanet* p : engine().Service<OnlineRoster>().Planets())
            if (p->id != ownerId) found = p;
        return found;
    }
    BattlePlanet* own = localOwner.get();
    BattlePlanet* found = nullptr;
    for (BattlePlanet* p : MatchContext::LocalPlanets(engine()))
        if (p && p != own) found = p;
    return found;
}

void Projectile::LocalScoreVFX(int scr, platform::Color clr, Object* tr) {
    BattlePlanet* owner = localOwner.get();
    // Points and their text exist only for an owner in score mode; otherwise the call does
    // nothing.
    if (!owner || !owner->scoreMode) return;
    owner->AddScores(scr);
    MatchContext::MakeScoreText(engine(), owner->object(), tr, std::to_string(scr), clr);
}

void Projectile::SendBonus(BonusFields* bonus) {
    if (!bonus) return;
    // These two act on the whole match and must return before the lookup, which has no row for
    // them.
    switch (bonus->bonusType) {
        case BonusType::SlowTime:
            MatchContext::ManageSlowTime(engine());
            return;
        case BonusType::AsteroidAttack:
            MatchContext::AsteroidAttack(engine());
            return;
        default:
            break;
    }
    // Online the master client sends the effect to the planet of the shot's owner.
    BattlePlanet* p =
        MatchContext::IsLocal(engine()) ? localOwner.get() : engine().Service<OnlineRoster>().Get(ownerId);
    // A missing planet or a type without a row drops the effect silently.
    if (const BonusEffect* fx = EffectOf(bonus->bonusType); p && fx) net::Run(*p, fx->call, fx->apply);
}

BonusFields* Projectile::CreateBonus(const std::string& path) {
    if (path.empty()) return nullptr;
    Object* o = net::Spawn(engine(), path, object()->Position(), 0);
    // Null also comes back when the spawned object carries no BonusFields, so callers must check
    // the result.
    return o ? o->GetComponent<BonusFields>() : nullptr;
}

BonusFields* Projectile::RandomBonus(bool ownerSet) {
    net::Run(*this, "ExplosionVFX", &Projectile::ExplosionVFX);
    // Only an unowned drop is subject to the half chance. The explosion above has run by then, so
    // it shows even when nothing drops.
    if (!ownerSet && platform::Random::Value() < 0.5f) return nullptr;
    CataloguePaths cat = MatchContext::Catalogue(engine());
    std::vector<std::string> pool = cat.goodBonuses;
    // Good bonuses go in twice and bad ones once. With 3 good and 2 bad paths the pool holds 8
    // entries, 6 of them good, so a good one comes up 75% of the time.
    pool.insert(pool.end(), cat.goodBonuses.begin(), cat.goodBonuses.end());
    pool.insert(pool.end(), cat.badBonuses.begin(), cat.badBonuses.end());
    if (pool.empty()) return nullptr;
    const std::string& path =
        pool[static_cast<std::size_t>(platform::Random::Index(static_cast<int>(pool.size())))];
    BonusFields* bonus = CreateBonus(path);
    if (!bonus) return nullptr;
    bonus->ownerSet = ownerSet;
    if (ownerSet) {
        bonus->localOwner = localOwner;
        bonus->ownerId = ownerId;
        // Online its creator collects it at once for the shooter, on both peers.
        if (!MatchContext::IsLocal(engine())) net::ToAll(ObjectOf(bonus), "SetOnlineOwner", ownerId);
    }
    return bonus;
}

// Uses the same weighting as RandomBonus, but without the half chance and without setting an
// owner. The explosion is called directly here, not through net::Run.
BonusFields* Projectile::ReturnBonus() {
    ExplosionVFX();
    CataloguePaths cat = MatchContext::Catalogue(engine());
    std::vector<std::string> pool = cat.goodBonuses;
    pool.insert(pool.end(), cat.goodBonuses.begin(), cat.goodBonuses.end());
    pool.insert(pool.end(), cat.badBonuses.begin(), cat.badBonuses.end());
    if (pool.empty()) return nullptr;
    return CreateBonus(
        pool[static_cast<std::size_t>(platform::Random::Index(static_cast<int>(pool.size())))]);
}

void Projectile::BunchOfProjectiles() {
    std::string path = MatchContext::Catalogue(engine()).minePrj;
    Vec2 heading = object()->Right() * -1.0f;
    if (BattlePlanet* opp = Opponent()) {
        Vec2 to = opp->object()->Position().xy() - object()->Position().xy();
        // If both stand on the same spot there is no direction to the opponent, so the flight
        // direction is kept.
        if (to.SqrLength() > 0) heading = to;
        // Face the opponent: the shot's flight (its negative x axis) points at it.
        object()->SetRotation(std::atan2(heading.y, heading.x) * platform::kRad2Deg + 180.0f);
    }
    // Checked after the turn above, so the shot faces the opponent even when there is nothing to
    // spawn.
    if (path.empty()) return;
    float base = std::atan2(heading.y, heading.x) * platform::kRad2Deg;
    for (int i = 0; i < 5; ++i) {
        // Five directions 72 degrees apart make a full circle, the first one toward the opponent.
        // From a base of 30 they are 30, 102, 174, 246 and 318, each shifted at random within 5
        // degrees.
        float flight = base + 72.0f * static_cast<float>(i) + platform::Random::Range(-5, 5);
        net::Spawn(engine(), path, object()->Position(), flight + 180.0f);
    }
}

}  // namespace battle

namespace battle {

// Binds the names used by net::ToAll and net::Run to methods and states which peer may send each:
// the shot's owner for its setup, the master for outcomes. A name changed here must change at its
// call sites too.
void Projectile::RegisterRpcs() {
    using platform::net::RegisterRpc;
    using P = Projectile;
    RegisterRpc<P>("SetOwner", &P::SetOwner, platform::net::Sender::Owner);
    RegisterRpc<P>("SetLayer", &P::SetLayer, platform::net::Sender::Owner);
    RegisterRpc<P>("SetPiercing", &P::SetPiercing, platform::net::Sender::Owner);
    RegisterRpc<P>("SetObsoletePlasma", &P::SetObsoletePlasma, platform::net::Sender::Owner);
    RegisterRpc<P>("SetDensePlasma", &P::SetDensePlasma, platform::net::Sender::Owner);
    RegisterRpc<P>("SetToxicFind", &P::SetToxicFind, platform::net::Sender::Owner);
    RegisterRpc<P>("SetMinePunch", &P::SetMinePunch, platform::net::Sender::Owner);
    RegisterRpc<P>("SetUfoControl", &P::SetUfoControl, platform::net::Sender::Owner);
    RegisterRpc<P>("SetQuickLooting", &P::SetQuickLooting, platform::net::Sender::Owner);
    // HitShield asks for the slowdown before its authority check, so the call can come from a peer
    // that is not the master.
    RegisterRpc<P>("ReduceVelocity", &P::ReduceVelocity, platform::net::Sender::Anyone);
    // The name DestroySelf leads to the online variant, which hides the shot first, and not to the
    // method of that name. The three below follow the same pattern.
    RegisterRpc<P>("DestroySelf", &P::DestroySelfOnline, platform::net::Sender::Master);
    RegisterRpc<P>("ProjectilesCollision", &P::ProjectilesCollisionOnline, platform::net::Sender::Master);
    RegisterRpc<P>("ExplosionVFX", &P::ExplosionVFXOnline, platform::net::Sender::Master);
    RegisterRpc<P>("DestroySelfWithVFX", &P::DestroySelfWithVFXOnline, platform::net::Sender::Master);
}

void Projectile::DestroySelfOnline() {
    // The contact ended the shot: hide it at once; its owner removes it for everybody.
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    // On peers that do not own the shot DestroySelf leaves the object in place, so without this it
    // would stay visible until the owner's removal arrives.
    if (auto* sr = _spriteRenderer.get()) sr->SetEnabled(false);
    DestroySelf();
}

void Projectile::ExplosionVFXOnline() { ExplosionVFX(); }

void Projectile::DestroySelfWithVFXOnline() {
    // Collider and sprite go off first for the same reason as in DestroySelfOnline; the burst
    // still plays, as it does not depend on the shot's sprite.
    if (auto* c = _collider2D.get()) c->SetEnabled(false);
    if (auto* sr = _spriteRenderer.get()) sr->SetEnabled(false);
    DestroySelfWithVFX();
}

void Projectile::ProjectilesCollisionOnline() { ProjectilesCollision(); }

}  // namespace battle
