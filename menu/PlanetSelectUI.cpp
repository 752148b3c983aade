/*
 * Drives a three-picture carousel from the planet catalogue in PrefabManager. OnEnable restores
 * the stored planet, and the two arrow handlers ask the catalogue for the id before or after
 * curSlideId. All three routes end in ChoosePlanet, which stores the id, updates curSlideId and
 * redraws the three pictures together, so the next arrow press starts from what is on screen.
 */
#include "menu/PlanetSelectUI.h"

#include "battle/BattlePlanet.h"
#include "battle/SoundManager.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/ui/Image.h"
#include "progress/PrefabManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

namespace {

void ShowSprite(const platform::Ref<platform::Image>& img, const std::string& sprite) {
    if (platform::Image* i = img.get()) i->sprite = sprite;
}

// Turns an index off either end of the catalogue into null, so callers can ask for a neighbour
// without checking bounds first.
const battle::BattlePlanet* PlanetAt(const progress::PrefabManager& pm, int k) {
    if (k < 0 || k >= static_cast<int>(pm.battlePlanets.size())) return nullptr;
    return pm.battlePlanets[static_cast<std::size_t>(k)].get();
}

}  // namespace

void PlanetSelectUI::Reflect(platform::Fields<PlanetSelectUI>& f) {
    f("planetImage", &PlanetSelectUI::planetImage);
    f("slideLeft", &PlanetSelectUI::slideLeft);
    f("slideRight", &PlanetSelectUI::slideRight);
    f("curSlideId", &PlanetSelectUI::curSlideId);
}

void PlanetSelectUI::OnEnable() {
    _audioSource = platform::MakeRef(object()->GetComponent<platform::AudioSource>());
    const int id = progress::settings::Get(progress::settings::kPlanetCarousel);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    // A stored id that the catalogue lacks is ignored; curSlideId and the pictures then stay as
    // they were.
    if (pm && pm->HasPlanetId(id)) ChoosePlanet(id);
}

void PlanetSelectUI::ChoosePlanet(int id) {
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const battle::BattlePlanet* planet = pm ? pm->GetPlanetById(id) : nullptr;
    // Leaving before anything is written keeps an unknown id out of both the settings and
    // curSlideId.
    if (!planet) return;
    progress::settings::Set(progress::settings::kPlanetCarousel, id);
    curSlideId = id;
    ShowSprite(planetImage, planet->planetImageWithShield);
    const int k = pm->GetPlanetOrderByID(id);
    // An index with no planet behind it yields the empty picture instead of a null access.
    auto image = [&](int index) {
        const battle::BattlePlanet* p = PlanetAt(*pm, index);
        return p ? p->planetImage : pm->emptyPlanetImage;
    };
    // The last planet is tested first. In a catalogue of one, at index 0, image(-1) falls back to
    // the empty picture, so both sides are blank.
    if (pm->NextPlanetId(id) == -1) {
        ShowSprite(slideLeft, image(k - 1));
        ShowSprite(slideRight, pm->emptyPlanetImage);
    } else if (pm->PreviousPlanetId(id) == -1) {
        ShowSprite(slideLeft, pm->emptyPlanetImage);
        // This branch is the first planet, so its right neighbour is entry 1.
        ShowSprite(slideRight, image(1));
    } else {
        ShowSprite(slideLeft, image(k - 1));
        ShowSprite(slideRight, image(k + 1));
    }
}

void PlanetSelectUI::SlideLeft() {
    battle::SoundManager* snd = battle::SoundManager::Instance.get();
    const std::string clip = snd ? snd->pressButton : "PressButton";
    // Without an AudioSource on this object the click is played through the engine instead.
    if (platform::AudioSource* a = _audioSource.get())
        a->PlayOneShot(clip);
    else
        platform::Sound::Play(engine(), clip);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const int prev = pm ? pm->PreviousPlanetId(curSlideId) : -1;
    if (prev != -1) ChoosePlanet(prev);
}

void PlanetSelectUI::SlideRight() {
    battle::SoundManager* snd = battle::SoundManager::Instance.get();
    const std::string clip = snd ? snd->pressButton : "PressButton";
    if (platform::AudioSource* a = _audioSource.get())
        a->PlayOneShot(clip);
    else
        platform::Sound::Play(engine(), clip);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    // A missing catalogue is treated like the end of the list: -1 means there is nowhere to go.
    const int next = pm ? pm->NextPlanetId(curSlideId) : -1;
    if (next != -1) ChoosePlanet(next);
}

}  // namespace menu
