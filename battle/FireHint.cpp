/*
 * Puts a firing instruction beside a planet and takes it away once the planet has fired enough.
 * Words and KeyName supply the text, and Show creates the object and ties it to the planet. Update
 * then watches the planet's shot count until fading_ leaves its negative waiting value, and from
 * there only the fade runs, ending with the object destroyed.
 */
#include "battle/FireHint.h"

#include <algorithm>
#include <cctype>

#include "battle/BattlePlanet.h"
#include "battle/HudRoom.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Template.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

namespace battle {

namespace {
constexpr const char* kTemplate = "Texts/FireHint";
}

void FireHint::Reflect(platform::Fields<FireHint>& f) {
    f("label", &FireHint::label);
    f("shotsToLearn", &FireHint::shotsToLearn);
    f("fadeTime", &FireHint::fadeTime);
    f("distance", &FireHint::distance);
}

// "space" with WholeScreen gives "TAP THE SCREEN OR PRESS SPACE" and the line about the gun;
// Corner with no key gives just "TAP YOUR CORNER".
std::string FireHint::Words(const std::string& key, Zone zone) {
    std::string k = key;
    // Taken as unsigned char because toupper is undefined for negative char values.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string press = k.empty() ? "" : "PRESS " + k;
    if (zone == Zone::Corner) return "TAP YOUR CORNER" + (press.empty() ? "" : "\nOR " + press);
    std::string how = zone == Zone::WholeScreen ? "TAP THE SCREEN" : "TAP YOUR SIDE";
    if (!press.empty()) how += " OR " + press;
    return how + "\nWHEN YOUR GUN POINTS AT THE FOE";
}

std::string FireHint::KeyName(int seat) {
    const platform::Input* input = platform::CurrentInput();
    if (!input) return {};
    // A controller fires with any face button; the words name a key of the keyboard.
    for (const std::string& k : input->Bindings().Keys(seat))
        if (k.rfind("Pad", 0) != 0) return k;
    return {};
}

// Returns null when the template is absent or has no FireHint; in the second case the object just
// made is destroyed again.
FireHint* FireHint::Show(platform::Engine& e, BattlePlanet& planet, const std::string& words) {
    if (!e.Templates().Exists(kTemplate)) return nullptr;
    const platform::Vec2 at = planet.object()->Position().xy();
    // Above the planet as its player reads it: toward the arena, clear of its own display.
    const platform::Vec2 dir = platform::Vec2{0, 1}.Rotated(planet.SeatRotation());
    // Created at the planet first, because distance is read from the new component; the real
    // position follows below.
    platform::Object* o = e.Instantiate(kTemplate, {at.x, at.y, 0}, planet.SeatRotation());
    FireHint* hint = o ? o->GetComponent<FireHint>() : nullptr;
    if (!hint) {
        if (o) e.Destroy(o);
        return nullptr;
    }
    const platform::Vec2 p = at + dir * hint->distance;
    o->SetPosition({p.x, p.y, planet.object()->Position().z});
    hint->planet = platform::MakeRef(&planet);
    if (platform::Text* t = hint->label.get()) t->text = words;
    // A planet in a corner: its words held inside the view, read whole.
    HoldInView(*o);
    return hint;
}

void FireHint::Update() {
    BattlePlanet* p = planet.get();
    if (fading_ < 0) {
        if (!p) {
            fading_ = 0;
        } else {
            // Every shot spends energy; a refill only ever raises it.
            const int shots = p->Shots();
            // The first reading only sets the baseline. Going from 3 to 2 counts one shot, from 2
            // to 3 none, and a drop of two between updates still counts as one.
            if (lastShots_ >= 0 && shots < lastShots_) ++fired_;
            lastShots_ = shots;
            if (fired_ >= shotsToLearn) fading_ = 0;
        }
        // Once fading_ becomes 0 the fade starts in this same update.
        if (fading_ < 0) return;
    }
    fading_ += static_cast<float>(engine().DeltaTime());
    // Checked before the division, so a fadeTime of 0 removes the hint at once.
    if (fading_ >= fadeTime) {
        engine().Destroy(object());
        return;
    }
    // With 0.15 of 0.6 seconds gone, alpha is 0.75.
    if (platform::Text* t = label.get()) t->color.a = std::clamp(1.0f - fading_ / fadeTime, 0.0f, 1.0f);
}

}  // namespace battle
