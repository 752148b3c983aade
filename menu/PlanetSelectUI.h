// The arrow carousel: steps through every catalogue planet, unlocked or not, showing the
// chosen planet (with its shields) between its two neighbours; the choice is stored under
// "planetId". The arrows play the button sound, also when they can go no further.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class AudioSource;
class Image;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class PlanetSelectUI : public platform::Component {
  public:
    platform::Ref<platform::Image> planetImage;
    platform::Ref<platform::Image> slideLeft;
    platform::Ref<platform::Image> slideRight;
    int curSlideId = 0;
    platform::Ref<platform::AudioSource> _audioSource;

    static void Reflect(platform::Fields<PlanetSelectUI>& f);

    void OnEnable() override;
    void ChoosePlanet(int id);
    void SlideLeft();
    void SlideRight();
};

}  // namespace menu
