/*
 * Shows a planet's bonus values by pushing each one to its label and root image as it is set,
 * while slow motion is polled, since its timer belongs to the match and not to the planet. The
 * count and seconds setters share one path: store the value, let SetNumber refresh the label, then
 * show the root only above 0. The two bars take their numbers directly. Any widget reference may
 * be empty, and its part of the display is then skipped.
 */
#include "battle/BonusCanvas.h"

#include "battle/MatchContext.h"
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace battle {

// Lists the widget references only; running values such as _pierceShot are not registered.
void BonusCanvas::Reflect(platform::Fields<BonusCanvas>& f) {
    f("pierceDisplay", &BonusCanvas::pierceDisplay);
    f("pierceRoot", &BonusCanvas::pierceRoot);
    f("doubleDisplay", &BonusCanvas::doubleDisplay);
    f("doubleRoot", &BonusCanvas::doubleRoot);
    f("shieldOffDisplay", &BonusCanvas::shieldOffDisplay);
    f("shieldOffRoot", &BonusCanvas::shieldOffRoot);
    f("infiniteAmmoDisplay", &BonusCanvas::infiniteAmmoDisplay);
    f("infiniteAmmoRoot", &BonusCanvas::infiniteAmmoRoot);
    f("slowTimeDisplay", &BonusCanvas::slowTimeDisplay);
    f("slowTimeRoot", &BonusCanvas::slowTimeRoot);
    f("brakeEffectivenessDisplay", &BonusCanvas::brakeEffectivenessDisplay);
    f("brakeEffectivenessRoot", &BonusCanvas::brakeEffectivenessRoot);
    f("sniperModeDisplay", &BonusCanvas::sniperModeDisplay);
    f("sniperModeRoot", &BonusCanvas::sniperModeRoot);
    f("healthSlider", &BonusCanvas::healthSlider);
    f("energySlider", &BonusCanvas::energySlider);
}

namespace {

void ShowRoot(const platform::Ref<platform::Image>& root, bool shown) {
    if (auto* img = root.get()) img->object()->SetActive(shown);
}
void SetLabel(const platform::Ref<platform::Text>& label, const std::string& s) {
    if (auto* t = label.get()) t->text = s;
}

}  // namespace

std::string BonusCanvas::SecondsText(float value) { return std::to_string(static_cast<int>(value)) + " sec"; }

// Keeps the last number and its text in shown, so 7.9 followed by 7.4, both cut to 7, formats
// nothing new. The suffix is not part of that comparison, so each Shown must keep to one suffix.
void BonusCanvas::SetNumber(const platform::Ref<platform::Text>& label, Shown& shown, int value,
                            const char* suffix) {
    platform::Text* t = label.get();
    if (!t) return;
    // The set flag matters for a first value of 0: it equals the default value, and without the
    // flag the label would get the empty default text.
    if (!shown.set || value != shown.value) {
        shown = {value, true, std::to_string(value) + suffix};
    }
    // Compared with the label itself, so a text changed elsewhere is put right even when the
    // number is the same.
    if (t->text != shown.text) t->text = shown.text;
}

void BonusCanvas::PierceShot(int value) {
    _pierceShot = value;
    SetNumber(pierceDisplay, pierceShown_, value, "");
    ShowRoot(pierceRoot, value > 0);
}
void BonusCanvas::DoubleShot(int value) {
    _doubleShot = value;
    SetNumber(doubleDisplay, doubleShown_, value, "");
    ShowRoot(doubleRoot, value > 0);
}
void BonusCanvas::ShieldOff(float value) {
    _shieldOff = value;
    SetNumber(shieldOffDisplay, shieldOffShown_, static_cast<int>(value), " sec");
    // Tests the uncut value: at 0.6 the label reads "0 sec" and the root stays visible until the
    // effect reaches 0.
    ShowRoot(shieldOffRoot, value > 0);
}
void BonusCanvas::SniperMode(float value) {
    _sniperMode = value;
    SetNumber(sniperModeDisplay, sniperShown_, static_cast<int>(value), " sec");
    ShowRoot(sniperModeRoot, value > 0);
}
void BonusCanvas::BrakeEffectiveness(float value) {
    _brakeEffectiveness = value;
    SetNumber(brakeEffectivenessDisplay, brakeShown_, static_cast<int>(value), " sec");
    ShowRoot(brakeEffectivenessRoot, value > 0);
}
void BonusCanvas::InfiniteAmmo(float value) {
    _infiniteAmmo = value;
    SetNumber(infiniteAmmoDisplay, ammoShown_, static_cast<int>(value), " sec");
    ShowRoot(infiniteAmmoRoot, value > 0);
}
void BonusCanvas::SetEnergy(int value) {
    if (auto* b = energySlider.get()) b->value = static_cast<float>(value);
}
// Passed on unclamped; HitPlanet can send a value below 0 just before it sends the refilled one.
void BonusCanvas::SetHealth(int value) {
    if (auto* b = healthSlider.get()) b->value = static_cast<float>(value);
}

void BonusCanvas::OnEnable() { StartRoutine(ManageSlowTime()); }

// Loops without an end of its own, reading the match's timer afresh on each pass.
platform::Routine BonusCanvas::ManageSlowTime() {
    co_await platform::WaitSeconds{1};
    for (;;) {
        float left = MatchContext::TimeSlowTimer(engine());
        if (left > 0) {
            ShowRoot(slowTimeRoot, true);
            SetLabel(slowTimeDisplay, SecondsText(left));
        } else {
            ShowRoot(slowTimeRoot, false);
        }
        // Waits in real seconds, as the timer counts them, so slow motion does not slow the
        // refresh; the display can lag by about half a second.
        co_await platform::WaitRealSeconds{0.5};
    }
}

}  // namespace battle
