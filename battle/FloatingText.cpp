#include "battle/FloatingText.h"

#include <algorithm>
#include <cmath>

#include "battle/HudRoom.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace battle {

void FloatingText::StartText(int playerId) {
    // Online: the planet of playerId joins here, found through the online match flow.
    (void)playerId;
}

void FloatingText::StartText(platform::Object* player) {
    if (!player) return;
    _target = player->ref();
    _hasTarget = true;
    TurnToTarget();
}

void FloatingText::TurnToTarget() {
    platform::Object* t = _target.get();
    if (!t) return;
    platform::Vec3 me = object()->Position(), to = t->Position();
    float dx = to.x - me.x, dy = to.y - me.y;
    // The arc cosine of dx / dy has no angle when |dx| > |dy| or dy is 0: the ratio is held
    // to [-1, 1], which lays such texts flat instead of leaving their angle undefined.
    float ratio = dy != 0 ? dx / dy : (dx >= 0 ? 1.0f : -1.0f);
    ratio = std::clamp(ratio, -1.0f, 1.0f);
    float a = std::acos(ratio);
    object()->SetRotation(a * 57.29578f - 90.0f);
}

void FloatingText::KeepOnScreen() {
    const platform::Camera* cam = platform::Camera::Main(engine());
    const platform::Canvas* canvas = object()->GetComponent<platform::Canvas>();
    if (!cam || !canvas || !canvas->worldSpace) return;
    // The text's box, turned as the text is: half its extent along the screen's axes.
    const platform::Vec3 s = object()->LossyScale();
    const float hw = 0.5f * canvas->referenceSize.x * canvas->worldUnitsPerPixel * std::abs(s.x);
    const float hh = 0.5f * canvas->referenceSize.y * canvas->worldUnitsPerPixel * std::abs(s.y);
    const float a = object()->Rotation() * 0.01745329f;
    const float ex = std::abs(std::cos(a)) * hw + std::abs(std::sin(a)) * hh;
    const float ey = std::abs(std::sin(a)) * hw + std::abs(std::cos(a)) * hh;
    const float vw = cam->HalfWidth(), vh = cam->HalfHeight();
    const platform::Vec2 c = cam->Center();
    auto hold = [](float v, float centre, float half, float extent) {
        const float room = std::max(0.0f, half - extent);
        return std::clamp(v, centre - room, centre + room);
    };
    platform::Vec3 p = object()->Position();
    const platform::Vec3 held{hold(p.x, c.x, vw, ex), hold(p.y, c.y, vh, ey), p.z};
    if (held.x != p.x || held.y != p.y) object()->SetPosition(held);
}

void FloatingText::StepOffTarget() {
    if (platform::Object* t = _hasTarget ? _target.get() : nullptr)
        StepOff(*object(), *t, HudBoxes(*t, keepClear), 4.0f);
}

void FloatingText::SetText(const std::string& txt, platform::Color clr) {
    if (platform::Text* t = textDisplay.get()) {
        t->text = txt;
        t->color = clr;
    }
}

void FloatingText::Start() {
    Invoke([this] { DestroySelf(); }, 1.5);
    if (_hasTarget)
        if (platform::Object* t = _target.get(); t && t->Position().y > object()->Position().y)
            object()->SetLocalScale({-1, -1, 1});
    StepOffTarget();
    KeepOnScreen();
}

void FloatingText::Update() {
    platform::Object* t = _hasTarget ? _target.get() : nullptr;
    if (t) {
        float dt = static_cast<float>(engine().DeltaTime());
        platform::Vec3 me = object()->Position(), to = t->Position();
        const platform::Vec3 step = (to - me) * dt;
        // It glides until it would touch the planet or what the planet shows beside itself, or
        // a text ahead of it on the way to the same planet: texts of one hit queue up readable.
        // The texts ahead are looked at first: when one of them is in the way, the planet's
        // own boxes are not needed.
        const WorldBox box = LabelBox(*object());
        const WorldBox moved = box.MovedBy(step.xy());
        const float mine = (to - me).xy().SqrLength();
        bool blocked = false;
        engine().FindAllInto(others_);
        for (FloatingText* other : others_) {
            if (other == this || !other->_hasTarget || other->_target.get() != t) continue;
            if ((to - other->object()->Position()).xy().SqrLength() >= mine) continue;
            // One already run into (born on it) is no wall: it is passed.
            if (const WorldBox ahead = LabelBox(*other->object());
                !box.Overlaps(ahead) && moved.Overlaps(ahead)) {
                blocked = true;
                break;
            }
        }
        if (!blocked) blocked = OverlapsHud(moved, *t, keepClear);
        if (!blocked) object()->SetPosition(me + step);
    }
    KeepOnScreen();
}

void FloatingText::DestroySelf() { engine().Destroy(object()); }

}  // namespace battle
