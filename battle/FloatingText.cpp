#include "battle/FloatingText.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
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
}

void FloatingText::Update() {
    if (!_hasTarget) return;
    platform::Object* t = _target.get();
    if (!t) return;
    float dt = static_cast<float>(engine().DeltaTime());
    platform::Vec3 me = object()->Position(), to = t->Position();
    object()->SetPosition(me + (to - me) * dt);
}

void FloatingText::DestroySelf() { engine().Destroy(object()); }

}  // namespace battle
