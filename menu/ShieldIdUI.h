// One planet card of a planet list (ShieldManager): the planet's still picture, or a copy of
// its animated picture, a lock, and the skin picture the active card shows. States: active
// (the choice of its manager), inactive, big (under the marker), small, locked and open.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Image;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class ShieldManager;

class ShieldIdUI : public platform::Component {
  public:
    static constexpr float kBigScale = 1.45f;

    platform::Ref<platform::Image> shieldImage;
    platform::Ref<platform::Object> animatedShield;  // the card's copy of the animated picture
    platform::Ref<platform::Object> locked;
    int id = 0;
    platform::Ref<platform::Image> planetImage;  // the skin picture on the active card
    bool isActive = false;
    int playerIndex = 1;
    std::string shortDescription;
    bool uiHasParticles = false;

    static void Reflect(platform::Fields<ShieldIdUI>& f);

    /// Becomes its manager's active card (the previous one turns inactive) and shows the
    /// skin of its player.
    void SetActive(bool isSplit);
    void SetInactive();
    void SetBig();
    void SetSmall();
    void SetLocked();
    void SetOpen();

  private:
    ShieldManager* Manager() const;
    void PlayAnimated(const char* state);
    void Particles(bool play);
};

}  // namespace menu
