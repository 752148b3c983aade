// Every shot in the arena: planets' shots, skill and death bursts, reflected shots, comets,
// and (isAbsorber) the absorber's catch area. Flies straight along its negative x axis at
// speed x 0.02 units per second, lives initialLifeTime seconds, and resolves each trigger
// contact against shields, planets, damageable objects and other shots.
#pragma once

#include <string>

#include "battle/MatchContext.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider2D;
class Rigidbody2D;
class SpriteRenderer;
class AudioSource;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class BattlePlanet;
class BonusFields;
class IDamageable;
class Shield;

class Projectile : public platform::Component {
  public:
    static constexpr float kSpeedFactor = 0.02f;
    static constexpr float kPierceSpeed = 800;
    static constexpr float kCometLifeTime = 20;
    static constexpr float kSlowFactor = 0.07f;

    platform::Ref<platform::Collider2D> _collider2D;
    platform::Ref<platform::Rigidbody2D> _rigidbody;
    platform::Ref<platform::SpriteRenderer> _spriteRenderer;
    int ownerId = 0;
    float speed = 400;
    bool isPiercing = false;
    platform::Ref<platform::AudioSource> audioSource;
    bool isComet = false;
    bool hasNoOwner = false;
    bool isAbsorber = false;
    platform::Ref<BattlePlanet> localOwner;
    float initialLifeTime = 7;
    platform::Vec2 initialVelocity{};
    platform::Color _color{};
    /// A neutral picture of this shot that is tinted with the firing player's colour; empty
    /// keeps the template's own picture.
    std::string tintSprite;
    /// The seat's marker shape on the shot's head (shown by SetOwnerSeat); may be absent.
    platform::Ref<platform::SpriteRenderer> seatMark;
    SkillList skillList;

    static void Reflect(platform::Fields<Projectile>& f);

    void Start() override;
    void OnTriggerEnter2D(platform::Collider2D& other) override;

    /// The firing planet's id; online it also finds that planet and takes its colour.
    void SetOwner(int id);
    void SetPiercing();
    void SetLayer(int layer);
    /// The firing player's colour: the muzzle flash, the picture (with tintSprite) and the hit marks.
    void SetOwnerColor(platform::Color clr);
    /// The colour and the marker shape of the seat that fires on `layer` (PlayerColor, SeatMarker).
    void SetOwnerSeat(int layer);
    /// The skills of the shot's player (online only its owner names them).
    void SetObsoletePlasma();
    void SetDensePlasma();
    void SetToxicFind();
    void SetMinePunch();
    void SetUfoControl();
    void SetQuickLooting();
    /// Slows the shot to 7% of its start velocity.
    void ReduceVelocity();
    void DestroySelf();
    void DestroySelfWithVFX();
    void ExplosionVFX();
    void ProjectilesCollision();
    /// Shows the explosion and always drops one random pickup without owner.
    BonusFields* ReturnBonus();
    /// Receives the shot's remote calls (once per run).
    static void RegisterRpcs();
    /// "DestroySelf", "ProjectilesCollision", "ExplosionVFX" and "DestroySelfWithVFX" as they
    /// arrive: from the master client only.
    void DestroySelfOnline();
    void ProjectilesCollisionOnline();
    void ExplosionVFXOnline();
    void DestroySelfWithVFXOnline();

  private:
    // The hit resolution, by what is hit. HitShield answers whether the shot flies on past
    // the shield; HitDamageable whether the contact goes on (false: it ends there).
    bool HitShield(Shield& s);
    void HitPlanet(BattlePlanet& b);
    bool HitDamageable(IDamageable& d);
    void HitWithoutOwner(IDamageable& d);
    void PunchMine(IDamageable& d);
    bool HitBonus(IDamageable& d, BonusFields& bonus);
    void HitHazard(IDamageable& d);
    void HitShot(Projectile& q, bool keep);

    void AssignSkills();
    void Destroy();
    void LocalScoreVFX(int scr, platform::Color clr, platform::Object* tr);
    void SendBonus(BonusFields* bonus);
    BonusFields* RandomBonus(bool ownerSet);
    BonusFields* CreateBonus(const std::string& path);
    void BunchOfProjectiles();
    BattlePlanet* Opponent() const;
    bool started_ = false;
};

}  // namespace battle
