#include "battle/SoundManager.h"

#include "platform/core/Engine.h"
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
    if (platform::ClaimInstance(Instance, this)) object()->DontDestroyOnLoad();
}

void SoundManager::SeparateSound(const std::string& clip) {
    platform::Object* o = engine().CreateObject("separateSound");
    auto* source = o->AddComponent<platform::AudioSource>();
    source->PlayOneShot(clip);
    engine().Destroy(o, 2.0);
}

}  // namespace battle
