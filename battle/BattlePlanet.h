// The player's planet: the gun that turns every physics step, firing and shot energy, the
// ring of shield segments, health, lives and score, the bonus effects and the two computer
// gunners. One per player; the match manager creates it from its template, calls SetLayer
// and then InitializeLocally. Every operation takes the local path; online paths are marked
// where they join. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Physics.h"
#include "platform/core/Ref.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkView.h"

namespace platform {
class SpriteRenderer;
class Animator;
class AudioSource;
class Camera;
class Image;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class Projectile;
class Shield;
class LifePanel;
class BonusCanvas;
class UfoRoute;

/// The networking service's record of a planet's owner (online only).
struct PlayerRecord {
    int actorNumber = 0;
    bool isLocal = false;
};

class BattlePlanet : public platform::Component, public platform::net::NetStreamed {
  public:
    static constexpr int kShotCost = 35;
    static constexpr int kMaxShots = 100;
    static constexpr float kRespawnDelay = 1.2f;
    static constexpr float kDeathLock = 1.0f;
    /// The most one shot takes from a planet (a square hit).
    static constexpr int kMaxShotDamage = 100;
    /// Bounds of what another peer's state may say: lives of a planet (the most a match may
    /// set, see --lives) and pierce or double shots in hand.
    static constexpr int kMaxLives = 9;
    static constexpr int kMaxShotCharges = 1000;
    static constexpr int kDeathPenalty = 500;
    /// Online physics layers: the master client's planet and the other player's.
    static constexpr int kMasterLayer = 6;
    static constexpr int kOtherLayer = 7;

    // --- identity and role ---
    int id = 0;
    int layer = 0;
    /// The seat of a local match, 1 to 4 (0 elsewhere).
    int localSeat = 0;
    std::optional<PlayerRecord> networkPlayer;
    std::string playerName;
    int skinId = 1;
    bool isBot = false;
    /// The computer aims and fires for this planet (--autoplay); every rule still treats it
    /// as the player's, which isBot would not.
    bool autoGunner = false;
    bool isOnlineBot = false;
    bool isCampaignPlayer = false;
    bool isReady = false;
    bool scoreMode = false;
    int scoreForWin = 0;

    // --- catalogue data (menus and match managers) ---
    std::string shortDescription;
    std::string prefabLocation;
    std::string planetImage;
    std::string planetImageWithShield;
    std::string shieldImage;
    platform::Ref<platform::Object> animatedShield;
    bool uiHasParticles = false;
    bool showInAIChallenge = false;

    // --- planet kind ---
    bool isBlueExplosion = true;
    bool hasSharedPowerShield = false;
    bool hasRespawnShield = false;

    // --- scene parts ---
    platform::Ref<platform::Object> gunJoint;
    platform::Ref<platform::Object> firePoint;
    platform::Ref<platform::Object> planetBody;
    platform::Ref<platform::SpriteRenderer> planetImageRenderer;
    platform::Ref<platform::SpriteRenderer> gunImageRenderer;
    platform::Ref<platform::Collider2D> _collider2D;
    platform::Ref<battle::LifePanel> LifePanel;
    platform::Ref<BonusCanvas> bonusCanvas;
    platform::Ref<platform::Image> seatMarker;  // beside the bars: the seat's shape in its colour
    platform::Ref<platform::Text> scoreDisplay;
    platform::Ref<platform::Object> crown;
    platform::Ref<platform::Object> smallCrown;
    platform::Ref<platform::Object> radar;
    platform::Ref<platform::Object> aim;
    platform::Ref<platform::Animator> animator;
    platform::Ref<platform::AudioSource> audioSource;
    platform::Ref<platform::Object> _absorber;
    platform::Ref<UfoRoute> ufoRoute;
    platform::Ref<platform::Camera> _camera;

    // --- resource paths and shield slots ---
    std::string projectile;
    std::string botDefender;
    std::vector<std::string> shieldPrefabs;
    /// The segments this planet wears as the computer's opponent in the match against the
    /// computer, one per slot (empty: shieldPrefabs). The starter planet is both the player's
    /// own and the first opponent; this tunes the opponent without touching the player's.
    std::vector<std::string> opponentShieldPrefabs;
    std::vector<platform::Ref<platform::Object>> shieldSpawnPoints;
    std::vector<platform::Ref<Shield>> shields;
    platform::Ref<platform::Object> shieldSpawner;

    // --- gun turning ---
    struct Gun {
        float rotationTimer = 0;
        float speedTransitTime = 5;
        float _rotationSpeed = 2;
        float maxSpeed = 14;
        float minSpeed = 1.5f;
        float _normalSpeed = 0;
        bool _sniperZone = false;
    } gun;

    // --- firing and shot energy ---
    struct Energy {
        float _coolDownTimer = 0;
        float currentCoolDown = 0.5f;
        int _shots = 100;
        float shotRestoreTime = 3;
        std::vector<platform::Ref<Projectile>> _projectiles;
        bool _destroyingProjectiles = false;
    } energy;
    bool _isPlaying = true;

    // --- health and score ---
    struct HealthAndScore {
        int maxHealth = 3;
        int curHealth = 3;
        int healthPoints = 100;
        int maxHealthPoints = 100;
        int scores = 0;
        bool lockStar = false;
        bool _gameEnded = false;
    } health;

    // --- bonus effects ---
    struct BonusTimers {
        int doubleShotCount = 0;
        int pierceShotCount = 0;
        float infiniteAmmoTimer = 0;
        float sniperModeTimer = 0;
        float brakeTimer = 0;
        float shieldOffTimer = 0;
    } bonuses;

    // --- the computer gunner (local bot and online bot) ---
    struct Gunner {
        float autoCoolDown = 1;
        float autoCoolDownTimer = 0;
        float autoRange = 0;
        // How the computer aims when it plays this planet for a person (--autoplay): a steady
        // demo player, apart from autoRange/autoCoolDown, which make the planet an easy or hard
        // opponent. Negative: the same as the opponent's values.
        float autoplayRange = -1;
        float autoplayCoolDown = -1;
        float nextAutoAngle = 0;
        bool botIgnoresCooldown = false;
        float obBaseAccuracy = 0;
        float obCurrentAccuracy = 0;
        float obBaseCoolDown = 0;
        float obCurrentCoolDown = 0;
        float obPreciseAccuracy = 0;
        /// How far along the gun the online bot looks for targets (world units); its arena
        /// sets it to reach the other planet.
        float obAimRay = 7;
        platform::LayerMask obTargetMask = 0;
        bool _onlineBotPassPlanetThisRound = false;
    } gunner;

    static void Reflect(platform::Fields<BattlePlanet>& f);

    // --- lifecycle ---
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

    // --- set-up ---
    void SetLayer(int lr);
    void InitializeLocally();
    /// Online set-up; takes the local steps that apply and leaves the remote calls to the
    /// online match manager.
    void Initialize(const PlayerRecord& player);
    void SetPlayerName(const std::string& value);
    void SetSkin(int skinId);

    // --- aiming and firing ---
    /// Fires unless paused, dead or within the cool-down; dispersion in degrees.
    void Fire(float dispersion);
    void AdditionalShot(float dispersion);
    void RestoreMaxSpeed() { gun.rotationTimer = 0; }
    int Shots() const { return energy._shots; }
    /// Sets the shot energy (capped at 100); a drop starts one refill routine.
    void Shots(int value);
    void ShowEnergy(int value);
    void MakeProjectilesBunch();
    void ShieldsFollowRotation(float rotSpeed);
    /// Destroys every live shot of this planet.
    void StopProjectiles();

    // --- shields ---
    void GenerateShieldsLocally();
    void SetShieldParentLocally(int i);
    void GenerateShields();
    void SetShieldParent(int i);

    // --- damage, death and score ---
    void HitPlanet(int damage);
    void ResetDestroyedPlanet();
    void DisablePlanetOnFinish();
    /// The remote call: only the planet's owner announces its lives.
    void UpdateLifePanel(int value);
    /// Shows lives on this peer's panel; what a death does on every peer by itself.
    void ShowLives(int value);
    void SetLifePanelPlanetImages(int value);
    /// Adds to the score (never below 0); ignored before set-up and online.
    void AddScores(int scr);
    void ShowCrown();
    void ShowSmallCrown();
    void HideSmallCrown();

    // --- presentation only: nothing here changes the match ---
    /// Set for the computer's planet in the match against the computer and in campaign levels:
    /// its crown and texts face the human player's seat (`readerSeat`) instead of its own.
    bool facesOpponentSeat = false;
    /// The rotation of the human's seat that reads a planet with facesOpponentSeat (the human's
    /// planet's rotation: 0 at the bottom of the screen).
    float readerSeat = 0;
    /// The way "up" points for whoever reads this planet's texts and crown, in degrees.
    float SeatRotation() const;
    /// For a planet with facesOpponentSeat, however it is turned (on top, tilted, sideways):
    /// its bars, effect badges and lives upright for the reader, on the side of the planet
    /// toward the screen edge it sits nearer, the lives toward the screen's middle. Once, after
    /// set-up (their distances from the planet are the template's).
    void FaceHudToReader();
    /// A shot of colour clr landed at `at` for damage: a flash and "HIT -65" (or "GRAZED" for
    /// no damage) where it landed, in the shooter's colour.
    void ShowHit(platform::Object* at, int damage, platform::Color clr);
    /// A shot of colour clr was stopped by one of this planet's shield segments at `at`.
    void ShowBlocked(platform::Object* at, platform::Color clr);
    /// The words of a hit for damage.
    static std::string HitMark(int damage);
    /// Hides (or shows again) the parts that would float in a death explosion: the bars, the
    /// shield segments' pictures and the aim line.
    void SetDeadLook(bool dead);
    /// Four-player layout: the bars, the lives and the score badge beside the planet, toward
    /// the screen's centre (side +1: the planet's local +x, -1: its local -x).
    void ArrangeHudBeside(float side);
    /// A mark about the planet itself (text in clr) beside its body, upright for its reader.
    void ShowOwnMark(const std::string& text, platform::Color clr);
    /// A mark (text in clr) at pos, upright for the player whose shots fly on shooterLayer.
    void ShowMark(platform::Vec3 pos, int shooterLayer, const std::string& text, platform::Color clr);

    // --- bonus handlers ---
    void BonusPierceShot();
    void BonusDoubleShot();
    void BonusInfiniteAmmo();
    void BonusSniperMode();
    void BonusBrakeEfficiency();
    /// "SkillEnableAbsorber" (online, from the planet's owner): the absorber on every peer.
    void SkillEnableAbsorber();
    void BonusShieldOff();
    void ShieldOffOnShared();
    void BonusShield();
    void BonusShieldRespawn();
    void BonusLife();
    void BonusYellowCrystal();
    void SniperModeApply();

    // --- bot gunner ---
    void BotFire();
    void OnlineBotFire();
    void SetOBTargetMask();
    void SetOBValues(float accuracy, float coolDown, float preciseAccuracy);

    /// The gun joint's local angle in [0, 360).
    float GunAngle() const;

    // --- online ---
    /// Whether this peer owns the planet (always in local play).
    bool IsMine() const;
    /// The owner's state stream: pierceShotCount, doubleShotCount, curHealth.
    void OnStreamWrite(proto::StreamWriter& out) override;
    void OnStreamRead(proto::StreamReader& in) override;
    /// A shot of this planet was created on another peer: the gun starts its turn again.
    void OnRemoteShot() { gun.rotationTimer = 0; }
    /// "Initialize" as it arrives: the networking service's record of the owner.
    void InitializeOnline(platform::net::NetPlayer player);
    /// Receives the planet's remote calls (once per run).
    static void RegisterRpcs();

  private:
    bool _hudFacesReader = false;  // FaceHudToReader moved the bars and lives once
    void MakeShot(bool secondary, float dispersion);
    void MakeOneProjectile(bool secondary, float dispersion);
    void TurnGun(float deg);
    void RefreshBonusDisplay();
    void StartOnlineBot();
    platform::Routine RestoreShot();
    platform::Routine ClearProjectilesList();
    platform::Routine LockStarRoutine();
    platform::Routine RespawnRoutine();
    platform::Routine PassPlanetChecker();
    platform::Routine UpdateOBValues();
    platform::Routine UpdateOBCoolDown();
    bool sweepStarted_ = false;
    bool masterCounts_ = false;  // online: the master client has changed the lives itself
};

}  // namespace battle
