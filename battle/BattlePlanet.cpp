// Set-up, gun turning, firing and shot energy, shield generation and the list of live shots.
// Damage and score live in BattlePlanetHealth.cpp, the bonus handlers in
// BattlePlanetBonus.cpp, the computer gunners in BattlePlanetBot.cpp.
#include "battle/BattlePlanet.h"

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
    f("shieldSpawnPoints", &B::shieldSpawnPoints);
    f("shields", &B::shields);
    f("rotationTimer", &B::rotationTimer);
    f("speedTransitTime", &B::speedTransitTime);
    f("_rotationSpeed", &B::_rotationSpeed);
    f("maxSpeed", &B::maxSpeed);
    f("minSpeed", &B::minSpeed);
    f("currentCoolDown", &B::currentCoolDown);
    f("_shots", &B::_shots);
    f("shotRestoreTime", &B::shotRestoreTime);
    f("maxHealth", &B::maxHealth);
    f("curHealth", &B::curHealth);
    f("healthPoints", &B::healthPoints);
    f("maxHealthPoints", &B::maxHealthPoints);
    f("doubleShotCount", &B::doubleShotCount);
    f("pierceShotCount", &B::pierceShotCount);
    f("infiniteAmmoTimer", &B::infiniteAmmoTimer);
    f("sniperModeTimer", &B::sniperModeTimer);
    f("brakeTimer", &B::brakeTimer);
    f("shieldOffTimer", &B::shieldOffTimer);
    f("autoCoolDown", &B::autoCoolDown);
    f("autoRange", &B::autoRange);
    f("nextAutoAngle", &B::nextAutoAngle);
    f("botIgnoresCooldown", &B::botIgnoresCooldown);
    f("obBaseAccuracy", &B::obBaseAccuracy);
    f("obCurrentAccuracy", &B::obCurrentAccuracy);
    f("obBaseCoolDown", &B::obBaseCoolDown);
    f("obCurrentCoolDown", &B::obCurrentCoolDown);
    f("obPreciseAccuracy", &B::obPreciseAccuracy);
}

// ------------------------------------------------------------------ set-up

void BattlePlanet::Start() {
    _camera = platform::MakeRef(platform::Camera::Main(engine()));
    SetOBTargetMask();
    // The online bot aims only for the planet its peer owns.
    if (!MatchContext::IsLocal() && isOnlineBot && IsMine()) StartOnlineBot();
}

void BattlePlanet::SetLayer(int lr) {
    if (!net::FromOwner(*this, "SetLayer")) return;
    object()->SetLayer(lr);
    layer = lr;
    MatchContext::SetAbsorberLayer(*this, lr);
}

void BattlePlanet::InitializeLocally() {
    curHealth = maxHealth;
    int skin = platform::Settings().HasKey("Skin") ? platform::Settings().GetInt("Skin") : 1;
    if (auto* lp = LifePanel.get()) lp->SetLife(curHealth);
    SetLifePanelPlanetImages(skin);
    GenerateShieldsLocally();
    if (scoreMode) {
        if (auto* lp = LifePanel.get()) lp->object()->SetActive(false);
        if (auto* sd = scoreDisplay.get()) {
            sd->object()->SetActive(true);
            sd->text = "scr: " + std::to_string(scores);  // the score text before the first change
        }
        AddScores(0);
    }
    MatchContext::AssignSkills(*this);
    isReady = true;
    if (!sweepStarted_) {
        sweepStarted_ = true;
        StartRoutine(ClearProjectilesList());
    }
}

void BattlePlanet::Initialize(const PlayerRecord& player) {
    // Only the owner announces its planet, and only under its own player number.
    if (!net::FromOwner(*this, "Initialize")) return;
    if (net::InRoom() && player.actorNumber != net::OwnerOf(object())) {
        platform::LogWarning("network: dropped 'Initialize' of '" + object()->name + "' for player " +
                             std::to_string(player.actorNumber) + ": the planet belongs to player " +
                             std::to_string(net::OwnerOf(object())));
        return;
    }
    healthPoints = maxHealthPoints;
    if (auto* bc = bonusCanvas.get()) bc->SetHealth(healthPoints);
    networkPlayer = player;
    id = player.actorNumber;
    if (!engine().Service<OnlineRoster>().Put(id, this))
        platform::LogWarning("online match: player " + std::to_string(id) + " has no place in this match");
    // The name and skin go out from the online match manager right after this call.
    int skin = platform::Settings().HasKey("Skin") ? platform::Settings().GetInt("Skin") : 1;
    if (!player.isLocal) return;
    curHealth = maxHealth;
    if (scoreMode) {
        if (auto* lp = LifePanel.get()) lp->object()->SetActive(false);
        if (auto* sd = scoreDisplay.get()) sd->object()->SetActive(true);
        AddScores(0);
    }
    MatchContext::AssignSkills(*this);
    if (net::InRoom()) {
        net::ToAll(object(), "UpdateLifePanel", curHealth);
    } else {
        UpdateLifePanel(curHealth);
        SetLifePanelPlanetImages(skin);
    }
    GenerateShields();
    if (isBot || autoGunner) nextAutoAngle = platform::Random::Range(-autoRange, autoRange);
    isReady = true;
    if (!sweepStarted_) {
        sweepStarted_ = true;
        StartRoutine(ClearProjectilesList());
    }
}

void BattlePlanet::SetPlayerName(const std::string& value) {
    if (!net::FromOwner(*this, "SetPlayerName")) return;
    playerName = value;
}

void BattlePlanet::SetSkin(int skin) {
    if (!net::FromOwner(*this, "SetSkin")) return;
    if (auto* body = planetBody.get())
        if (auto* sr = body->GetComponent<platform::SpriteRenderer>())
            sr->sprite = MatchContext::SkinSprite(skin);
}

// ------------------------------------------------------------------ gun turning

float BattlePlanet::GunAngle() const {
    auto* g = gunJoint.get();
    return g ? platform::WrapAngle360(g->LocalRotation()) : 0.0f;
}

void BattlePlanet::TurnGun(float deg) {
    if (auto* g = gunJoint.get()) g->Rotate(deg);
    ShieldsFollowRotation(deg);
}

void BattlePlanet::ShieldsFollowRotation(float rotSpeed) {
    for (auto& s : shields)
        if (Shield* sh = s.get(); sh && sh->followRotation) sh->object()->Rotate(rotSpeed);
}

void BattlePlanet::RefreshBonusDisplay() {
    BonusCanvas* bc = bonusCanvas.get();
    if (!bc) return;
    bc->InfiniteAmmo(infiniteAmmoTimer);
    bc->ShieldOff(shieldOffTimer);
    bc->PierceShot(pierceShotCount);
    bc->DoubleShot(doubleShotCount);
    bc->SniperMode(sniperModeTimer);
    bc->BrakeEffectiveness(brakeTimer);
}

void BattlePlanet::FixedUpdate() {
    if (engine().timeScale <= 0) return;
    const float dt = static_cast<float>(engine().FixedDeltaTime());
    auto countDown = [dt](float& t) { t = t > 0 ? t - dt : 0.0f; };
    countDown(shieldOffTimer);
    countDown(infiniteAmmoTimer);
    countDown(brakeTimer);
    if (sniperModeTimer > 0) {
        sniperModeTimer -= dt;
    } else {
        sniperModeTimer = 0;
        if (auto* r = radar.get()) r->SetActive(false);
        if (auto* a = aim.get()) a->SetActive(false);
    }
    RefreshBonusDisplay();
    _coolDownTimer += dt;

    if (_isPlaying) {
        speedTransitTime = brakeTimer > 0 ? 2.0f : 5.0f;
        rotationTimer += dt;
        if (rotationTimer <= speedTransitTime) {
            float t = rotationTimer / speedTransitTime;
            _rotationSpeed = (1 - t) * maxSpeed + t * minSpeed;
        } else {
            _rotationSpeed = minSpeed;
        }
        _normalSpeed = _rotationSpeed;
        if (sniperModeTimer > 0) {
            SniperModeApply();
        } else {
            _sniperZone = false;
            TurnGun(_rotationSpeed);
        }
    } else {
        _rotationSpeed = minSpeed * 0.7f;
        TurnGun(_rotationSpeed);
    }
    if (isOnlineBot) OnlineBotFire();
}

void BattlePlanet::Update() { BotFire(); }

// ------------------------------------------------------------------ firing

void BattlePlanet::Fire(float dispersion) {
    if (engine().timeScale <= 0 || !_isPlaying || _coolDownTimer < currentCoolDown) return;
    MakeShot(false, dispersion);
    if (doubleShotCount >= 1) {
        doubleShotCount -= 1;
        MakeShot(true, dispersion);
    }
    if (pierceShotCount >= 1) pierceShotCount -= 1;
    if (auto* bc = bonusCanvas.get()) {
        bc->DoubleShot(doubleShotCount);
        bc->PierceShot(pierceShotCount);
    }
    autoCoolDownTimer = 0;
}

void BattlePlanet::AdditionalShot(float dispersion) {
    doubleShotCount -= 1;
    MakeShot(true, dispersion);
}

void BattlePlanet::MakeShot(bool secondary, float dispersion) {
    if (!secondary && !(_shots > 0 || infiniteAmmoTimer > 0)) return;
    if (!secondary && infiniteAmmoTimer <= 0 && !(isBot && botIgnoresCooldown)) Shots(_shots - kShotCost);
    if (hasSharedPowerShield) {
        if (MatchContext::IsLocal()) {
            ShieldOffOnShared();
        } else {
            net::ToAll(object(), "ShieldOffOnShared");
        }
    }
    MakeOneProjectile(secondary, dispersion);
    _coolDownTimer = 0;
    rotationTimer = 0;
}

void BattlePlanet::Shots(int value) {
    if (value < _shots) StartRoutine(RestoreShot());
    if (value > kMaxShots) value = kMaxShots;
    _shots = value;
    if (MatchContext::IsLocal()) {
        ShowEnergy(value);
    } else if (IsMine()) {
        net::ToAll(object(), "ShowEnergy", _shots);
    }
}

platform::Routine BattlePlanet::RestoreShot() {
    co_await platform::WaitSeconds{static_cast<double>(shotRestoreTime)};
    Shots(_shots + kShotCost);
    if (MatchContext::IsLocal()) ShowEnergy(_shots);
}

void BattlePlanet::ShowEnergy(int value) {
    if (auto* bc = bonusCanvas.get()) bc->SetEnergy(value);
}

void BattlePlanet::MakeOneProjectile(bool secondary, float dispersion) {
    platform::Object* fp = firePoint ? firePoint.get() : (gunJoint ? gunJoint.get() : object());
    float rot = fp->Rotation() + dispersion - 90.0f + (secondary ? -3.0f : 0.0f);
    if (!MatchContext::IsLocal()) {
        // The owner creates its shots for every peer and tells them whose they are.
        platform::Object* shot = net::Net().Instantiate(projectile, fp->Position(), rot);
        Projectile* p = shot ? shot->GetComponent<Projectile>() : nullptr;
        if (!p) return;
        p->localOwner = platform::MakeRef(this);
        net::ToAll(shot, "SetOwner", id);
        if (pierceShotCount > 0 && (!MatchContext::SavedSkills().toxicFind || isBot))
            net::ToAll(shot, "SetPiercing");
        net::ToAll(shot, "SetLayer", layer);
        _projectiles.push_back(platform::MakeRef(p));
        return;
    }
    platform::Object* shot = engine().Instantiate(projectile, fp->Position(), rot);
    if (!shot) return;
    Projectile* p = shot->GetComponent<Projectile>();
    if (!p) return;
    if (pierceShotCount > 0) p->SetPiercing();
    shot->SetLayer(layer);
    p->SetLayer(layer);
    p->SetOwnerColor(PlayerColor(layer));
    p->localOwner = platform::MakeRef(this);
    _projectiles.push_back(platform::MakeRef(p));
}

void BattlePlanet::MakeProjectilesBunch() {
    std::string path = MatchContext::Catalogue().minePrj;
    if (path.empty()) return;
    float r = platform::Random::Range(0, 45);
    for (int i = 0; i < 8; ++i) {
        float rot = object()->Rotation() - 90.0f + r + 45.0f * static_cast<float>(i);
        if (!MatchContext::IsLocal()) {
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
            p->SetOwnerColor(PlayerColor(layer));
            p->localOwner = platform::MakeRef(this);
        }
    }
}

// ------------------------------------------------------------------ shields

void BattlePlanet::GenerateShieldsLocally() {
    if (shields.size() < shieldPrefabs.size()) shields.resize(shieldPrefabs.size());
    for (std::size_t i = 0; i < shields.size(); ++i) {
        if (i >= shieldPrefabs.size() || i >= shieldSpawnPoints.size() || !shieldSpawnPoints[i]) continue;
        platform::Object* seg =
            engine().Instantiate(shieldPrefabs[i], shieldSpawnPoints[i]->Position(), object()->Rotation());
        Shield* s = seg ? seg->GetComponent<Shield>() : nullptr;
        if (!s) continue;
        shields[i] = platform::MakeRef(s);
        s->owner = platform::MakeRef(this);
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
        if (s->pivotDepended) net::ToAll(object(), "SetShieldParent", static_cast<int>(i));
        net::ToAll(seg, "SetLayer", object()->Layer());
    }
}

void BattlePlanet::SetShieldParent(int i) {
    if (!net::FromOwner(*this, "SetShieldParent")) return;
    // Only the owner's copy holds its segments; the others follow its stream.
    if (networkPlayer && networkPlayer->isLocal) SetShieldParentLocally(i);
}

// ------------------------------------------------------------------ live shots

platform::Routine BattlePlanet::ClearProjectilesList() {
    for (;;) {
        co_await platform::WaitSeconds{2};
        if (_destroyingProjectiles) continue;
        std::erase_if(_projectiles,
                      [](const Ref<Projectile>& p) { return !p || p->object()->IsDestroying(); });
    }
}

void BattlePlanet::StopProjectiles() {
    if (!MatchContext::IsLocal() && !IsMine()) return;  // the owner removes them for everybody
    _destroyingProjectiles = true;
    for (auto& r : _projectiles) {
        Projectile* p = r.get();
        if (!p || p->object()->IsDestroying()) continue;
        MatchContext::MakeSparks(p->object()->Position(), platform::Color::White());
        if (MatchContext::IsLocal())
            engine().Destroy(p->object());
        else
            net::Net().Destroy(p->object());
    }
    _destroyingProjectiles = false;
}

}  // namespace battle

namespace battle {

// ------------------------------------------------------------------ online

bool BattlePlanet::IsMine() const { return net::Owns(object()); }

void BattlePlanet::OnStreamWrite(proto::StreamWriter& out) {
    out.Int(pierceShotCount);
    out.Int(doubleShotCount);
    out.Int(curHealth);
}

void BattlePlanet::OnStreamRead(proto::StreamReader& in) {
    int pierce = in.Int(), dbl = in.Int(), health = in.Int();
    if (!in.ok()) return;  // a short or garbled state changes nothing
    pierceShotCount = pierce;
    doubleShotCount = dbl;
    curHealth = health;
}

void BattlePlanet::RegisterRpcs() {
    using platform::net::RegisterRpc;
    using B = BattlePlanet;
    RegisterRpc<B>("SetLayer", &B::SetLayer);
    RegisterRpc<B>("Initialize", &B::InitializeOnline);
    RegisterRpc<B>("SetPlayerName", &B::SetPlayerName);
    RegisterRpc<B>("SetSkin", &B::SetSkin);
    RegisterRpc<B>("UpdateLifePanel", &B::UpdateLifePanel);
    RegisterRpc<B>("SetLifePanelPlanetImages", &B::SetLifePanelPlanetImages);
    RegisterRpc<B>("SetShieldParent", &B::SetShieldParent);
    RegisterRpc<B>("ShowEnergy", &B::ShowEnergy);
    RegisterRpc<B>("ShieldOffOnShared", &B::ShieldOffOnShared);
    RegisterRpc<B>("HitPlanet", &B::HitPlanet);
    RegisterRpc<B>("DisablePlanetOnFinish", &B::DisablePlanetOnFinish);
    RegisterRpc<B>("ShowCrown", &B::ShowCrown);
    RegisterRpc<B>("BonusPierceShot", &B::BonusPierceShot);
    RegisterRpc<B>("BonusDoubleShot", &B::BonusDoubleShot);
    RegisterRpc<B>("BonusShield", &B::BonusShield);
    RegisterRpc<B>("BonusShieldOff", &B::BonusShieldOff);
    RegisterRpc<B>("BonusLife", &B::BonusLife);
    RegisterRpc<B>("BonusInfiniteAmmo", &B::BonusInfiniteAmmo);
    RegisterRpc<B>("BonusSniperMode", &B::BonusSniperMode);
    RegisterRpc<B>("BonusShieldRespawn", &B::BonusShieldRespawn);
    RegisterRpc<B>("BonusYellowCrystal", &B::BonusYellowCrystal);
    RegisterRpc<B>("BonusBrakeEfficiency", &B::BonusBrakeEfficiency);
}

void BattlePlanet::InitializeOnline(platform::net::NetPlayer player) {
    Initialize({player.actorNumber, player.isLocal});
}

}  // namespace battle
