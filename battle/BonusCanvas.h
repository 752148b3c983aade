// The display beside a planet: running bonus effects (counts and seconds), slow motion,
// the health bar and the shot-energy bar. Each property shows the value written to it and
// hides its root image at 0.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class Text;
class Image;
class Bar;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class BonusCanvas : public platform::Component {
  public:
    platform::Ref<platform::Text> pierceDisplay;
    platform::Ref<platform::Image> pierceRoot;
    platform::Ref<platform::Text> doubleDisplay;
    platform::Ref<platform::Image> doubleRoot;
    platform::Ref<platform::Text> shieldOffDisplay;
    platform::Ref<platform::Image> shieldOffRoot;
    platform::Ref<platform::Text> infiniteAmmoDisplay;
    platform::Ref<platform::Image> infiniteAmmoRoot;
    platform::Ref<platform::Text> slowTimeDisplay;
    platform::Ref<platform::Image> slowTimeRoot;
    platform::Ref<platform::Text> brakeEffectivenessDisplay;
    platform::Ref<platform::Image> brakeEffectivenessRoot;
    platform::Ref<platform::Text> sniperModeDisplay;
    platform::Ref<platform::Image> sniperModeRoot;
    platform::Ref<platform::Bar> healthSlider;
    platform::Ref<platform::Bar> energySlider;
    int _pierceShot = 0;
    int _doubleShot = 0;
    float _shieldOff = 0;
    float _sniperMode = 0;
    float _brakeEffectiveness = 0;
    float _infiniteAmmo = 0;

    static void Reflect(platform::Fields<BonusCanvas>& f);

    void OnEnable() override;

    int PierceShot() const { return _pierceShot; }
    void PierceShot(int value);
    int DoubleShot() const { return _doubleShot; }
    void DoubleShot(int value);
    float ShieldOff() const { return _shieldOff; }
    void ShieldOff(float value);
    float SniperMode() const { return _sniperMode; }
    void SniperMode(float value);
    float BrakeEffectiveness() const { return _brakeEffectiveness; }
    void BrakeEffectiveness(float value);
    float InfiniteAmmo() const { return _infiniteAmmo; }
    void InfiniteAmmo(float value);
    void SetEnergy(int value);
    void SetHealth(int value);

    /// "7 sec" for 7.9: whole seconds, truncated toward zero.
    static std::string SecondsText(float value);

  private:
    // The number a label was last set to and its text, so that a number set again every
    // physics step is not formatted again while it stays the same.
    struct Shown {
        int value = 0;
        bool set = false;
        std::string text;
    };
    Shown pierceShown_, doubleShown_, shieldOffShown_, sniperShown_, brakeShown_, ammoShown_;
    static void SetNumber(const platform::Ref<platform::Text>& label, Shown& shown, int value,
                          const char* suffix);
    platform::Routine ManageSlowTime();
};

}  // namespace battle
