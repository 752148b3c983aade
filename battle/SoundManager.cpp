/*
 * Keeps the shared clip names and hands them to the battle through the engine's Sounds service.
 * Awake makes one copy the instance, keeps it across scenes and installs it; after that Clip
 * translates a BattleSound into a clip name, and SeparateSound plays a clip on an object of its
 * own.
 */
#include "battle/SoundManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace battle {

void SoundManager::Reflect(platform::Fields<SoundManager>& f) {
    f("planetShot", &SoundManager::planetShot);
    f("planetExplosion", &SoundManager::planetExplosion);
    f("hitAsteroid", &SoundManager::hitAsteroid);
    f("hitShield", &SoundManager::hitShield);
    f("hitShieldIndestructible", &SoundManager::hitShieldIndestructible);
    f("shortCircuit", &SoundManager::shortCircuit);
    f("pressButton", &SoundManager::pressButton);
    f("houston", &SoundManager::houston);
}

void SoundManager::Awake() {
    // The claim comes first, so a later copy neither outlives its scene nor replaces the installed
    // service.
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    platform::Install<Sounds>(engine(), this);
}

std::string SoundManager::Clip(BattleSound s) const {
    switch (s) {
        case BattleSound::PlanetShot:
            return planetShot;
        case BattleSound::PlanetExplosion:
            return planetExplosion;
        case BattleSound::HitShield:
            return hitShield;
        case BattleSound::HitShieldIndestructible:
            return hitShieldIndestructible;
        case BattleSound::ShortCircuit:
            return shortCircuit;
    }
    // A value outside the listed cases gives an empty name.
    return {};
}

void SoundManager::SeparateSound(const std::string& clip) {
    platform::Object* o = engine().CreateObject("separateSound");
    auto* source = o->AddComponent<platform::AudioSource>();
    source->PlayOneShot(clip);
    engine().Destroy(o, 2.0);
}

}  // namespace battle
