/*
 * Floats a short text upward and fades it over lifeTime, then destroys its object. Show sets the
 * words and the base colour, Start settles the position once, and Update does the rest each frame.
 * clearOf has to be set before Start runs for the first step aside to happen.
 */
#include "battle/DamageText.h"

#include <algorithm>

#include "battle/HudRoom.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace battle {

void DamageText::Reflect(platform::Fields<DamageText>& f) {
    f("label", &DamageText::label);
    f("lifeTime", &DamageText::lifeTime);
    f("rise", &DamageText::rise);
}

void DamageText::Show(const std::string& text, platform::Color clr) {
    // Kept apart from the label, so Update fades from the original alpha rather than from an
    // already faded one.
    color_ = clr;
    if (platform::Text* t = label.get()) {
        t->text = text;
        t->color = clr;
    }
}

void DamageText::Start() {
    // Straight out from the planet, through the place the shot landed.
    if (platform::Object* planet = clearOf.get()) StepOff(*object(), *planet, HudBoxes(*planet, 0), 3.0f);
    // Comes after stepping off the display, since that move can carry the text toward the edge.
    HoldInView(*object());
}

void DamageText::Update() {
    const float dt = static_cast<float>(engine().DeltaTime());
    age_ += dt;
    // Leaving here also keeps a lifeTime of 0 from reaching the divisions below.
    if (age_ >= lifeTime) {
        engine().Destroy(object());
        return;
    }
    const platform::Vec2 up = object()->Up();
    const platform::Vec2 step = up * (rise / lifeTime * dt);
    platform::Object* planet = clearOf.get();
    // The box is tested at its next place; a blocked step is dropped, not made up later, so the
    // text may rise less than rise.
    if (!planet || !OverlapsHud(LabelBox(*object()).MovedBy(step), *planet, 0))
        object()->SetPosition(object()->Position() + platform::Vec3{step.x, step.y, 0});
    // Fully visible for the first half, then fading.
    const float k = std::clamp(2.0f * (1.0f - age_ / lifeTime), 0.0f, 1.0f);
    // At age 0.675 of 0.9 the factor is 2 * (1 - 0.75) = 0.5, half the base alpha.
    if (platform::Text* t = label.get()) t->color = {color_.r, color_.g, color_.b, color_.a * k};
}

}  // namespace battle
