// Set-up, gun turning, firing and shot energy, shield generation and the list of live shots.
// Damage and score live in BattlePlanetHealth.cpp, the bonus handlers in
// BattlePlanetBonus.cpp, the computer gunners in BattlePlanetBot.cpp.
#include "battle/BattlePlanet.h"

#include <algorithm>

#include "battle/BonusCanvas.h"
#include "battle/LifePanel.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/OnlineRoster.h"
#include "battle/PlayerColor.h"
#include "battle/Projectile.h"
#include "battle/Shield.h"
#include "battle/UfoRoute.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/core/Storage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

using platform::Ref;

void BattlePlanet::Reflect(platform::Fields<BattlePlanet>& f) {
    using B = BattlePlanet;
    f("id", &B::id);
    f("layer", &B::layer);
    f("playerName", &B::playerName);
    f("skinId", &B::skinId);
    f("isBot", &B::isBot);
    f("isOnlineBot", &B::isOnlineBot);
    f("isCampaignPlayer", &B::isCampaignPlayer);
    f("isReady", &B::isReady);
    f("scoreMode", &B::scoreMode);
    f("scoreForWin", &B::scoreForWin);
    f("shortDescription", &B::shortDescription);
    f("prefabLocation", &B::prefabLocation);
    f("planetImage", &B::planetImage);
    f("planetImageWithShield", &B::planetImageWithShield);
    f("shieldImage", &B::shieldImage);
    f("animatedShield", &B::animatedShield);
    f("uiHasParticles", &B::uiHasParticles);
    f("showInAIChallenge", &B::showInAIChallenge);
    f("isBlueExplosion", &B::isBlueExplosion);
    f("hasSharedPowerShield", &B::hasSharedPowerShield);
    f("hasRespawnShield", &B::hasRespawnShield);
    f("gunJoint", &B::gunJoint);
    f("firePoint", &B::firePoint);
    f("planetBody", &B::planetBody);
    f("planetImageRenderer", &B::planetImageRenderer);
    f("gunImageRenderer", &B::gunImageRenderer);
    f("_collider2D", &B::_collider2D);
    f("LifePanel", &B::LifePanel);
    f("bonusCanvas", &B::bonusCanvas);
    f("seatMarker", &B::seatMarker);
    f("scoreDisplay", &B::scoreDisplay);
    f("crown", &B::crown);
    f("smallCrown", &B::smallCrown);
    f("radar", &B::radar);
    f("aim", &B::aim);
    f("animator", &B::animator);
    f("audioSource", &B::audioSource);
    f("_absorber", &B::_absorber);
    f("ufoRoute", &B::ufoRoute);
    f("projectile", &B::projectile);
    f("botDefender", &B::botDefender);
    f("shieldPrefabs", &B::shieldPrefabs);
    f("opponentShieldPrefabs", &B::opponentShieldPrefabs);
    f("shieldSpawnPoints", &B::shieldSpawnPoints);
    f("shields", &B::shields);
    // Fields inside a group take two member pointers, the group and then the field, but their
    // names stay flat: "maxSpeed" leads to gun.maxSpeed. A name therefore has to be unique across
    // all groups.
    f("rotationTimer", &B::gun, &B::Gun::rotationTimer);
    f("speedTransitTime", &B::gun, &B::Gun::speedTransitTime);
    f("_rotationSpeed", &B::gun, &B::Gun::_rotationSpeed);
    f("maxSpeed", &B::gun, &B::Gun::maxSpeed);
    f("minSpeed", &B::gun, &B::Gun::minSpeed);
    f("currentCoolDown", &B::energy, &B::Energy::currentCoolDown);
    f("_shots", &B::energy, &B::Energy::_shots);
    f("shotRestoreTime", &B::energy, &B::Energy::shotRestoreTime);
    f("maxHealth", &B::health, &B::HealthAndScore::maxHealth);
    f("curHealth", &B::health, &B::HealthAndScore::curHealth);
    f("healthPoints", &B::health, &B::HealthAndScore::healthPoints);
    f("maxHealthPoints", &B::health, &B::HealthAndScore::maxHealthPoints);
    f("doubleShotCount", &B::bonuses, &B::BonusTimers::doubleShotCount);
    f("pierceShotCount", &B::bonuses, &B::BonusTimers::pierceShotCount);
    f("infiniteAmmoTimer", &B::bonuses, &B::BonusTimers::infiniteAmmoTimer);
    f("sniperModeTimer", &B::bonuses, &B::BonusTimers::sniperModeTimer);
    f("brakeTimer", &B::bonuses, &B::BonusTimers::brakeTimer);
    f("shieldOffTimer", &B::bonuses, &B::BonusTimers::shieldOffTimer);
    f("autoCoolDown", &B::gunner, &B::Gunner::autoCoolDown);
    f("autoRange", &B::gunner, &B::Gunner::autoRange);
    f("autoplayRange", &B::gunner, &B::Gunner::autoplayRange);
    f("autoplayCoolDown", &B::gunner, &B::Gunner::autoplayCoolDown);
    f("nextAutoAngle", &B::gunner, &B::Gunner::nextAutoAngle);
    f("botIgnoresCooldown", &B::gunner, &B::Gunner::botIgnoresCooldown);
    f("obBaseAccuracy", &B::gunner, &B::Gunner::obBaseAccuracy);
    f("obCurrentAccuracy", &B::gunner, &B::Gunner::obCurrentAccuracy);
    f("obBaseCoolDown", &B::gunner, &B::Gunner::obBaseCoolDown);
    f("obCurrentCoolDown", &B::gunner, &B::Gunner::obCurrentCoolDown);
    f("obPreciseAccuracy", &B::gunner, &B::Gunner::obPreciseAccuracy);
    f("obAimRay", &B::gunner, &B::Gunner::obAimRay);
}

// ------------------------------------------------------------------ set-up

void BattlePlanet::Start() {
    _camera = platform::MakeRef(platform::Camera::Main(engine()));
    SetOBTargetMask();
    // The online bot aims only for the planet its peer owns.
    if (!MatchContext::IsLocal(engine()) && isOnlineBot && IsMine()) StartOnlineBot();
}

void BattlePlanet::SetLayer(int lr) {
    // Online the seat fixes the layer: the master client's planet on 6, the other's on 7. A
    // planet on its opponent's layer would let that opponent's shots pass through it.
    platform::net::Network& n = engine().Service<platform::net::Network>();
    // In local play any layer is accepted; the seat rule applies just to an online match in a
    // room.
    if (n.InRoom() && !MatchContext::IsLocal(engine())) {
        const int seat = net::OwnerOf(object()) == n.MasterClient().actorNumber ? kMasterLayer : kOtherLayer;
        if (lr != seat) {
            platform::LogWarning("network: dropped 'SetLayer' of '" + object()->name + "' with layer " +
                                 std::to_string(lr) + ": the planet of player " +
                                 std::to_string(net::OwnerOf(object())) + " plays on layer " +
                                 std::to_string(seat));
            return;
        }
    }
    // The object's layer and the layer field must change together: new shots take the field, while
    // new shield segments take the object's layer.
    object()->SetLayer(lr);
    layer = lr;
    MatchContext::SetAbsorberLayer(engine(), *this, lr);
    if (platform::Image* m = seatMarker.get()) {
        const std::string shape = SeatMarker(lr);
        m->sprite = shape;
        m->color = PlayerColor(lr);
        // A layer with no marker shape gives an empty string, which hides the marker.
        m->object()->SetActive(!shape.empty());
    }
}

void BattlePlanet::InitializeLocally() {
    health.curHealth = health.maxHealth;
    // Skin 1 stands in when the device has no saved choice.
    int skin = platform::Settings().HasKey("Skin") ? platform::Settings().GetInt("Skin") : 1;
    if (auto* lp = LifePanel.get()) lp->SetLife(health.curHealth);
    SetLifePanelPlanetImages(skin);
    // Segments copy the object's layer as they are created, so SetLayer has to run before this
    // set-up.
    GenerateShieldsLocally();
    // In score mode the score text takes the place of the life panel.
    if (scoreMode) {
        if (auto* lp = LifePanel.get()) lp->object()->SetActive(false);
        if (auto* sd = scoreDisplay.get()) {
            sd->object()->SetActive(true);
            sd->text = "scr: " + std::to_string(health.scores);  // the score text before the first change
        }
        AddScores(0);
    }
    MatchContext::AssignSkills(engine(), *this);
    isReady = true;
    // The sweep never ends by itself, so a second set-up of the same planet must not start another
    // one beside it.
    if (!sweepStarted_) {
        sweepStarted_ = true;
        StartRoutine(ClearProjectilesList());
    }
}

// Runs on the owner's copy and on the copies of the other peers. All of them record the player,
// the id and the health points; what follows the isLocal test is done by the owner alone, which
// creates the shields for everybody.
void BattlePlanet::Initialize(const PlayerRecord& player) {
    // Only the owner announces its planet, and only under its own player number.
    if (net::InRoom() && player.actorNumber != net::OwnerOf(object())) {
        platform::LogWarning("network: dropped 'Initialize' of '" + object()->name + "' for player " +
                             std::to_string(player.actorNumber) + ": the planet belongs to player " +
                             std::to_string(net::OwnerOf(object())));
        return;
    }
    health.healthPoints = health.maxHealthPoints;
    if (auto* bc = bonusCanvas.get()) bc->SetHealth(health.healthPoints);
    // Has to be set before GenerateShields below, because SetShieldParent ignores the call on a
    // copy whose networkPlayer is missing or not local.
    networkPlayer = player;
    id = player.actorNumber;
    // A player without a place is just logged; the set-up goes on.
    if (!engine().Service<OnlineRoster>().Put(id, this))
        platform::LogWarning("online match: player " + std::to_string(id) + " has no place in this match");
    // The name and skin go out from the online match manager right after this call.
    int skin = platform::Settings().HasKey("Skin") ? platform::Settings().GetInt("Skin") : 1;
    // Other peers stop here, so this method leaves isReady untouched on their copies.
    if (!player.isLocal) return;
    health.curHealth = health.maxHealth;
    if (scoreMode) {
        if (auto* lp = LifePanel.get()) lp->object()->SetActive(false);
        if (auto* sd = scoreDisplay.get()) sd->object()->SetActive(true);
        AddScores(0);
    }
    MatchContext::AssignSkills(engine(), *this);
    // In a room the panel update goes to all peers; outside one there is nobody to tell, and the
    // panel and its images are set directly.
    if (net::InRoom()) {
        net::ToAll(object(), "UpdateLifePanel", health.curHealth);
    } else {
        UpdateLifePanel(health.curHealth);
        SetLifePanelPlanetImages(skin);
    }
    GenerateShields();
    // Gives a computer gunner a random first aim, up to autoRange to either side.
    if (isBot || autoGunner)
        gunner.nextAutoAngle = platform::Random::Range(-gunner.autoRange, gunner.autoRange);
    isReady = true;
    if (!sweepStarted_) {
        sweepStarted_ = true;
        StartRoutine(ClearProjectilesList());
    }
}

void BattlePlanet::SetPlayerName(const std::string& value) { playerName = value; }

// Changes the sprite of the body alone and does nothing when the body or its renderer is missing.
void BattlePlanet::SetSkin(int skin) {
    if (auto* body = planetBody.get())
        if (auto* sr = body->GetComponent<platform::SpriteRenderer>())
            sr->sprite = MatchContext::SkinSprite(engine(), skin);
}

// ------------------------------------------------------------------ gun turning

float BattlePlanet::GunAngle() const {
    auto* g = gunJoint.get();
    // A planet without a gun joint reads as angle 0.
    return g ? platform::WrapAngle360(g->LocalRotation()) : 0.0f;
}

// The shields get the same turn as the gun, so a shield that follows keeps its angle to the
// barrel. Code that rotates the joint directly would leave the shields behind.
void BattlePlanet::TurnGun(float deg) {
    if (auto* g = gunJoint.get()) g->Rotate(deg);
    ShieldsFollowRotation(deg);
}

void BattlePlanet::ShieldsFollowRotation(float rotSpeed) {
    // Slots can be empty, because a segment that could not be created leaves its place in the list
    // null.
    for (auto& s : shields)
        if (Shield* sh = s.get(); sh && sh->followRotation) sh->object()->Rotate(rotSpeed);
}

// Called on each unpaused fixed step, so a timer or count changed elsewhere shows up with the next
// step.
void BattlePlanet::RefreshBonusDisplay() {
    BonusCanvas* bc = bonusCanvas.get();
    if (!bc) return;
    bc->InfiniteAmmo(bonuses.infiniteAmmoTimer);
    bc->ShieldOff(bonuses.shieldOffTimer);
    bc->PierceShot(bonuses.pierceShotCount);
    bc->DoubleShot(bonuses.doubleShotCount);
    bc->SniperMode(bonuses.sniperModeTimer);
    bc->BrakeEffectiveness(bonuses.brakeTimer);
}

void BattlePlanet::FixedUpdate() {
    // While the game is paused the bonus timers, the cooldown and the gun all stand still.
    if (engine().timeScale <= 0) return;
    const float dt = static_cast<float>(engine().FixedDeltaTime());
    // A timer may dip below zero for one step: 0.01 less a step of 0.02 gives -0.01, and the next
    // step makes it 0. Tests on these timers must therefore use > 0, not != 0.
    auto countDown = [dt](float& t) { t = t > 0 ? t - dt : 0.0f; };
    countDown(bonuses.shieldOffTimer);
    countDown(bonuses.infiniteAmmoTimer);
    countDown(bonuses.brakeTimer);
    // Kept apart from countDown because the end of sniper mode also has to hide the radar and the
    // aim. They are switched off again on each step without the bonus.
    if (bonuses.sniperModeTimer > 0) {
        bonuses.sniperModeTimer -= dt;
    } else {
        bonuses.sniperModeTimer = 0;
        if (auto* r = radar.get()) r->SetActive(false);
        if (auto* a = aim.get()) a->SetActive(false);
    }
    RefreshBonusDisplay();
    // Counts up, unlike the bonus timers: Fire waits until it reaches currentCoolDown, and
    // MakeShot sets it back to 0.
    energy._coolDownTimer += dt;

    if (_isPlaying) {
        // The brake bonus shortens the slowdown after a shot from 5 s to 2 s. If it starts 3 s
        // after a shot, the timer is already past 2 s and the gun drops to minSpeed at once.
        gun.speedTransitTime = bonuses.brakeTimer > 0 ? 2.0f : 5.0f;
        gun.rotationTimer += dt;
        if (gun.rotationTimer <= gun.speedTransitTime) {
            float t = gun.rotationTimer / gun.speedTransitTime;
            // Blends in a straight line from maxSpeed down to minSpeed, starting over with each
            // shot because MakeShot clears rotationTimer. With maxSpeed 4 and minSpeed 1, one
            // second after a shot t is 0.2 and the speed 3.4; with the brake, t is 0.5 and the
            // speed 2.5.
            gun._rotationSpeed = (1 - t) * gun.maxSpeed + t * gun.minSpeed;
        } else {
            gun._rotationSpeed = gun.minSpeed;
        }
        // Stored before the sniper branch, so it holds the plain blended speed whichever branch
        // runs.
        gun._normalSpeed = gun._rotationSpeed;
        if (bonuses.sniperModeTimer > 0) {
            SniperModeApply();
        } else {
            gun._sniperZone = false;
            // The speed is in degrees per fixed step, not per second; a different step length
            // changes how fast the gun turns.
            TurnGun(gun._rotationSpeed);
        }
    } else {
        // While the planet is not playing, the gun idles at 70% of its slowest speed.
        gun._rotationSpeed = gun.minSpeed * 0.7f;
        TurnGun(gun._rotationSpeed);
    }
    if (isOnlineBot) OnlineBotFire();
}

// This gunner is polled once a frame, the online bot on the fixed step.
void BattlePlanet::Update() { BotFire(); }

// ------------------------------------------------------------------ firing

void BattlePlanet::Fire(float dispersion) {
    // A call that comes too early is dropped, not queued. Ammunition is not tested here but in
    // MakeShot.
    if (engine().timeScale <= 0 || !_isPlaying || energy._coolDownTimer < energy.currentCoolDown) return;
    MakeShot(false, dispersion);
    // Goes straight to MakeShot because the main shot has just cleared the cooldown. The extra
    // shot uses up a charge and no energy.
    if (bonuses.doubleShotCount >= 1) {
        bonuses.doubleShotCount -= 1;
        MakeShot(true, dispersion);
    }
    // Lowered after both shots, since MakeOneProjectile reads the count: one remaining charge
    // makes the main shot and its double pierce.
    if (bonuses.pierceShotCount >= 1) bonuses.pierceShotCount -= 1;
    if (auto* bc = bonusCanvas.get()) {
        bc->DoubleShot(bonuses.doubleShotCount);
        bc->PierceShot(bonuses.pierceShotCount);
    }
    gunner.autoCoolDownTimer = 0;
}

// Tests neither the cooldown nor the charges, so the caller must know that doubleShotCount is at
// least 1. A count below zero would make the other peers drop the streamed state.
void BattlePlanet::AdditionalShot(float dispersion) {
    bonuses.doubleShotCount -= 1;
    MakeShot(true, dispersion);
}

void BattlePlanet::MakeShot(bool secondary, float dispersion) {
    // The main shot needs energy or infinite ammo; a secondary one passes without either.
    if (!secondary && !(energy._shots > 0 || bonuses.infiniteAmmoTimer > 0)) return;
    // Infinite ammo makes the shot free, and so does botIgnoresCooldown on a bot, though that bot
    // still needs some energy to pass the test above.
    if (!secondary && bonuses.infiniteAmmoTimer <= 0 && !(isBot && gunner.botIgnoresCooldown))
        Shots(energy._shots - kShotCost);
    if (hasSharedPowerShield) net::Run(*this, "ShieldOffOnShared", &BattlePlanet::ShieldOffOnShared);
    MakeOneProjectile(secondary, dispersion);
    energy._coolDownTimer = 0;
    // Restarts the slowdown, so the gun turns at its fastest right after a shot.
    gun.rotationTimer = 0;
    if (!secondary && platform::Verbose())
        platform::LogInfo("battle: player " + std::to_string(localSeat ? localSeat : id) + " shoots");
}

void BattlePlanet::Shots(int value) {
    // Each drop in energy starts its own restore timer, so two shots a second apart come back a
    // second apart. The comparison needs the old count and has to stay ahead of the assignment. A
    // rise starts no timer, which keeps RestoreShot from setting off another.
    if (value < energy._shots) StartRoutine(RestoreShot());
    // Holds the top end when a restore meets energy that is already full.
    if (value > kMaxShots) value = kMaxShots;
    energy._shots = value;
    net::RunIfMine(*this, "ShowEnergy", &BattlePlanet::ShowEnergy, energy._shots);
}

platform::Routine BattlePlanet::RestoreShot() {
    co_await platform::WaitSeconds{static_cast<double>(energy.shotRestoreTime)};
    // Adds to the count as it stands after the wait, so shots fired in the meantime stay paid for.
    Shots(energy._shots + kShotCost);
    if (MatchContext::IsLocal(engine())) ShowEnergy(energy._shots);
}

void BattlePlanet::ShowEnergy(int value) {
    if (auto* bc = bonusCanvas.get()) bc->SetEnergy(value);
}

void BattlePlanet::MakeOneProjectile(bool secondary, float dispersion) {
    // Shots leave from the fire point, else from the gun joint, else from the planet itself.
    platform::Object* fp = firePoint ? firePoint.get() : (gunJoint ? gunJoint.get() : object());
    // The projectile's zero angle lies 90 degrees from the fire point's, and the secondary shot is
    // set 3 degrees aside so that the pair separates. At rotation 120 with dispersion 2, the main
    // shot gets 32 and the secondary 29.
    float rot = fp->Rotation() + dispersion - 90.0f + (secondary ? -3.0f : 0.0f);
    if (!MatchContext::IsLocal(engine())) {
        // The owner creates its shots for every peer and tells them whose they are.
        platform::Object* shot = net::Net().Instantiate(projectile, fp->Position(), rot);
        Projectile* p = shot ? shot->GetComponent<Projectile>() : nullptr;
        if (!p) return;
        // This reference exists on the creating peer alone; the others learn the owner from the id
        // in "SetOwner".
        p->localOwner = platform::MakeRef(this);
        net::ToAll(shot, "SetOwner", id);
        // Online, a human whose saved skills include toxicFind sends no piercing shots, even with
        // charges left. A bot is exempt, because those skills belong to the player of this device.
        if (bonuses.pierceShotCount > 0 && (!MatchContext::SavedSkills(engine()).toxicFind || isBot))
            net::ToAll(shot, "SetPiercing");
        net::ToAll(shot, "SetLayer", layer);
        energy._projectiles.push_back(platform::MakeRef(p));
        return;
    }
    platform::Object* shot = engine().Instantiate(projectile, fp->Position(), rot);
    if (!shot) return;
    Projectile* p = shot->GetComponent<Projectile>();
    if (!p) return;
    if (bonuses.pierceShotCount > 0) p->SetPiercing();
    shot->SetLayer(layer);
    p->SetLayer(layer);
    // In local play the layer tells whose shot it is, where online play uses the player id.
    p->SetOwnerSeat(layer);
    p->localOwner = platform::MakeRef(this);
    // Listed so that StopProjectiles can find the shot later.
    energy._projectiles.push_back(platform::MakeRef(p));
}

// Sends out a ring of eight shots, 45 degrees apart, from the planet's centre. It costs no energy,
// leaves the cooldown alone and does not enter the shots in energy._projectiles, so
// StopProjectiles does not remove them.
void BattlePlanet::MakeProjectilesBunch() {
    std::string path = MatchContext::Catalogue(engine()).minePrj;
    if (path.empty()) return;
    // Turns the whole ring by a random part of one gap. With r = 10 and an unrotated planet, the
    // shots run from -80 to 235 degrees.
    float r = platform::Random::Range(0, 45);
    for (int i = 0; i < 8; ++i) {
        float rot = object()->Rotation() - 90.0f + r + 45.0f * static_cast<float>(i);
        if (!MatchContext::IsLocal(engine())) {
            platform::Object* shot = net::Net().Instantiate(path, object()->Position(), rot);
            if (!shot || !shot->GetComponent<Projectile>()) continue;
            shot->GetComponent<Projectile>()->localOwner = platform::MakeRef(this);
            net::ToAll(shot, "SetOwner", id);
            net::ToAll(shot, "SetLayer", layer);
            continue;
        }
        platform::Object* shot = engine().Instantiate(path, object()->Position(), rot);
        if (!shot) continue;
        shot->SetLayer(layer);
        if (auto* p = shot->GetComponent<Projectile>()) {
            p->SetLayer(layer);
            p->SetOwnerSeat(layer);
            p->localOwner = platform::MakeRef(this);
        }
    }
}

// ------------------------------------------------------------------ shields

void BattlePlanet::GenerateShieldsLocally() {
    // Slot i belongs to prefab i and spawn point i. The list just grows here, and a slot whose
    // prefab or point is missing keeps its place, so the indices still match.
    if (shields.size() < shieldPrefabs.size()) shields.resize(shieldPrefabs.size());
    for (std::size_t i = 0; i < shields.size(); ++i) {
        if (i >= shieldPrefabs.size() || i >= shieldSpawnPoints.size() || !shieldSpawnPoints[i]) continue;
        platform::Object* seg =
            engine().Instantiate(shieldPrefabs[i], shieldSpawnPoints[i]->Position(), object()->Rotation());
        Shield* s = seg ? seg->GetComponent<Shield>() : nullptr;
        if (!s) continue;
        shields[i] = platform::MakeRef(s);
        s->owner = platform::MakeRef(this);
        // The slot must be filled first, because SetShieldParentLocally looks the segment up by
        // its index.
        if (s->pivotDepended) SetShieldParentLocally(static_cast<int>(i));
        s->SetLayer(object()->Layer());
    }
}

void BattlePlanet::SetShieldParentLocally(int i) {
    auto idx = static_cast<std::size_t>(i);
    if (idx >= shields.size() || idx >= shieldSpawnPoints.size()) return;
    Shield* s = shields[idx].get();
    platform::Object* point = shieldSpawnPoints[idx].get();
    if (!s || !point) return;
    // The segment becomes a sibling of its spawn point, not its child. Copying the point's local
    // position and rotation then puts it exactly there, and it moves with the same parent. The
    // copy has to follow the parenting, since local values count from the new parent.
    s->object()->SetParent(point->Parent(), false);
    s->object()->SetLocalPosition(point->LocalPosition());
    s->object()->SetLocalRotation(point->LocalRotation());
}

void BattlePlanet::GenerateShields() {
    // The owner creates its segments for every peer; the others see them move through their
    // streamed positions.
    if (shields.size() < shieldPrefabs.size()) shields.resize(shieldPrefabs.size());
    for (std::size_t i = 0; i < shields.size(); ++i) {
        if (i >= shieldPrefabs.size() || i >= shieldSpawnPoints.size() || !shieldSpawnPoints[i]) continue;
        platform::Object* seg =
            net::Net().Instantiate(shieldPrefabs[i], shieldSpawnPoints[i]->Position(), object()->Rotation());
        Shield* s = seg ? seg->GetComponent<Shield>() : nullptr;
        if (!s) continue;
        shields[i] = platform::MakeRef(s);
        s->owner = platform::MakeRef(this);
        // The index is sent to the planet, not to the segment, so each peer's copy of the planet
        // can decide whether it holds that segment.
        if (s->pivotDepended) net::ToAll(object(), "SetShieldParent", static_cast<int>(i));
        net::ToAll(seg, "SetLayer", object()->Layer());
    }
}

void BattlePlanet::SetShieldParent(int i) {
    // Only the owner's copy holds its segments; the others follow its stream.
    if (networkPlayer && networkPlayer->isLocal) SetShieldParentLocally(i);
}

// ------------------------------------------------------------------ live shots

platform::Routine BattlePlanet::ClearProjectilesList() {
    for (;;) {
        co_await platform::WaitSeconds{2};
        // StopProjectiles is walking the list, and erasing from it would break that loop. The
        // sweep tries again after the next two seconds.
        if (energy._destroyingProjectiles) continue;
        std::erase_if(energy._projectiles,
                      [](const Ref<Projectile>& p) { return !p || p->object()->IsDestroying(); });
    }
}

void BattlePlanet::StopProjectiles() {
    if (!MatchContext::IsLocal(engine()) && !IsMine()) return;  // the owner removes them for everybody
    energy._destroyingProjectiles = true;
    for (auto& r : energy._projectiles) {
        Projectile* p = r.get();
        // Shots that have already hit something may still be listed until the next sweep.
        if (!p || p->object()->IsDestroying()) continue;
        MatchContext::MakeSparks(engine(), p->object()->Position(), PlayerColor(layer));
        // The entry itself stays in the list; ClearProjectilesList takes it out once the shot is
        // gone.
        net::Remove(p->object());
    }
    energy._destroyingProjectiles = false;
}

}  // namespace battle

namespace battle {

// ------------------------------------------------------------------ online

bool BattlePlanet::IsMine() const { return net::Owns(object()); }

// The stream carries no names, so OnStreamRead must take the same three numbers in the same order.
void BattlePlanet::OnStreamWrite(proto::StreamWriter& out) {
    out.Int(bonuses.pierceShotCount);
    out.Int(bonuses.doubleShotCount);
    out.Int(health.curHealth);
}

void BattlePlanet::OnStreamRead(proto::StreamReader& in) {
    // Declarators in one declaration are evaluated from left to right, so the reads follow the
    // order of the writes. Moved into the arguments of one call, they would lose that guarantee.
    int pierce = in.Int(), dbl = in.Int(), lives = in.Int();
    if (!in.ok()) return;  // a short or garbled state changes nothing
    // No bonus stacks that high and no planet has more lives than its most (or the most a
    // match can give it): a modified owner's numbers change nothing.
    if (pierce < 0 || pierce > kMaxShotCharges || dbl < 0 || dbl > kMaxShotCharges || lives < 0 ||
        lives > std::max(health.maxHealth, kMaxLives)) {
        // One number out of range drops all three. The warning is given once, because the state
        // arrives again and again.
        platform::LogWarningOnce("network: dropped the state of '" + object()->name + "': charges " +
                                 std::to_string(pierce) + " and " + std::to_string(dbl) + ", lives " +
                                 std::to_string(lives));
        return;
    }
    bonuses.pierceShotCount = pierce;
    bonuses.doubleShotCount = dbl;
    // Once the master client has dealt damage or lives itself it counts them: a state sent
    // before its last hit arrived must not give the planet back a life there.
    if (!(MatchContext::IsMasterClient(engine()) && masterCounts_)) health.curHealth = lives;
}

// Binds the names that net::ToAll and net::Run send to their handlers; a name changed here has to
// change at the sender too. What a planet says about itself is accepted from its owner, while
// hits, bonuses, the crown and the finish come from the master client, which decides them.
void BattlePlanet::RegisterRpcs() {
    using platform::net::RegisterRpc;
    using B = BattlePlanet;
    RegisterRpc<B>("SetLayer", &B::SetLayer, platform::net::Sender::Owner);
    // Goes through InitializeOnline because the network delivers a NetPlayer, not the PlayerRecord
    // that Initialize takes.
    RegisterRpc<B>("Initialize", &B::InitializeOnline, platform::net::Sender::Owner);
    RegisterRpc<B>("SetPlayerName", &B::SetPlayerName, platform::net::Sender::Owner);
    RegisterRpc<B>("SetSkin", &B::SetSkin, platform::net::Sender::Owner);
    RegisterRpc<B>("UpdateLifePanel", &B::UpdateLifePanel, platform::net::Sender::Owner);
    RegisterRpc<B>("SetLifePanelPlanetImages", &B::SetLifePanelPlanetImages, platform::net::Sender::Owner);
    RegisterRpc<B>("SetShieldParent", &B::SetShieldParent, platform::net::Sender::Owner);
    RegisterRpc<B>("ShowEnergy", &B::ShowEnergy, platform::net::Sender::Owner);
    RegisterRpc<B>("ShieldOffOnShared", &B::ShieldOffOnShared, platform::net::Sender::Owner);
    RegisterRpc<B>("HitPlanet", &B::HitPlanet, platform::net::Sender::Master);
    RegisterRpc<B>("DisablePlanetOnFinish", &B::DisablePlanetOnFinish, platform::net::Sender::Master);
    RegisterRpc<B>("ShowCrown", &B::ShowCrown, platform::net::Sender::Master);
    RegisterRpc<B>("BonusPierceShot", &B::BonusPierceShot, platform::net::Sender::Master);
    RegisterRpc<B>("BonusDoubleShot", &B::BonusDoubleShot, platform::net::Sender::Master);
    RegisterRpc<B>("BonusShield", &B::BonusShield, platform::net::Sender::Master);
    RegisterRpc<B>("BonusShieldOff", &B::BonusShieldOff, platform::net::Sender::Master);
    RegisterRpc<B>("BonusLife", &B::BonusLife, platform::net::Sender::Master);
    RegisterRpc<B>("BonusInfiniteAmmo", &B::BonusInfiniteAmmo, platform::net::Sender::Master);
    RegisterRpc<B>("BonusSniperMode", &B::BonusSniperMode, platform::net::Sender::Master);
    RegisterRpc<B>("BonusShieldRespawn", &B::BonusShieldRespawn, platform::net::Sender::Master);
    RegisterRpc<B>("BonusYellowCrystal", &B::BonusYellowCrystal, platform::net::Sender::Master);
    RegisterRpc<B>("BonusBrakeEfficiency", &B::BonusBrakeEfficiency, platform::net::Sender::Master);
    RegisterRpc<B>("SkillEnableAbsorber", &B::SkillEnableAbsorber, platform::net::Sender::Owner);
}

void BattlePlanet::InitializeOnline(platform::net::NetPlayer player) {
    // The isLocal flag decides on each peer whether Initialize does the owner's part of the
    // set-up.
    Initialize({player.actorNumber, player.isLocal});
}

}  // namespace battle
