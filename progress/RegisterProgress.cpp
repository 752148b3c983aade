#include "progress/RegisterProgress.h"

#include "battle/MatchContext.h"
#include "battle/SoundManager.h"
#include "platform/core/Registry.h"
#include "platform/core/Sound.h"
#include "progress/PrefabManager.h"

namespace progress {

namespace {

void ConnectBattle() {
    using battle::MatchContext;
    MatchContext::catalogue = [] {
        battle::CataloguePaths c;
        if (PrefabManager* pm = PrefabManager::Instance.get()) {
            c.minePrj = pm->minePrj;
            c.rickMortyPrj = pm->rickMortyPrj;
            c.sniperBonus = pm->sniperBonus;
            c.shieldRespawnBonus = pm->shieldRespawnBonus;
            c.goodBonuses = pm->goodBonuses;
            c.badBonuses = pm->badBonuses;
        }
        return c;
    };
    MatchContext::skinSprite = [](int skinId) -> std::string {
        PrefabManager* pm = PrefabManager::Instance.get();
        const SkinId* s = pm ? pm->GetSkinById(skinId) : nullptr;
        return s ? s->sprite : std::string();
    };
    MatchContext::makeBurst = [](platform::Vec3 pos, float rot, platform::Color clr, float size) {
        if (PrefabManager* pm = PrefabManager::Instance.get()) pm->MakeBurst(pos, rot, clr, size);
    };
    MatchContext::makeSparks = [](platform::Vec3 pos, platform::Color clr) {
        if (PrefabManager* pm = PrefabManager::Instance.get()) pm->MakeSparks(pos, clr);
    };
    MatchContext::makePlanetExplosion = [](platform::Vec3 pos, float rot, bool blue) {
        if (PrefabManager* pm = PrefabManager::Instance.get()) pm->MakePlanetExplosion(pos, rot, blue);
    };
    MatchContext::makeScoreText = [](platform::Object* player, platform::Object* at, const std::string& txt,
                                     platform::Color clr) {
        if (PrefabManager* pm = PrefabManager::Instance.get()) pm->MakeScoreText(player, at, txt, clr);
    };
    MatchContext::soundClip = [](battle::BattleSound s) -> std::string {
        battle::SoundManager* sm = battle::SoundManager::Instance.get();
        battle::SoundManager defaults;
        const battle::SoundManager& m = sm ? *sm : defaults;
        switch (s) {
            case battle::BattleSound::PlanetShot:
                return m.planetShot;
            case battle::BattleSound::PlanetExplosion:
                return m.planetExplosion;
            case battle::BattleSound::HitShield:
                return m.hitShield;
            case battle::BattleSound::HitShieldIndestructible:
                return m.hitShieldIndestructible;
            case battle::BattleSound::ShortCircuit:
                return m.shortCircuit;
        }
        return {};
    };
    MatchContext::separateSound = [](const std::string& clip) {
        if (battle::SoundManager* sm = battle::SoundManager::Instance.get())
            sm->SeparateSound(clip);
        else
            platform::Sound::Play(clip);
    };
}

}  // namespace

void RegisterProgressComponents() {
    auto& r = platform::ComponentRegistry::Get();
    r.Add<PrefabManager>("PrefabManager");
    ConnectBattle();
}

}  // namespace progress
