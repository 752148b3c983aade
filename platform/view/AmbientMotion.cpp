/*
 * Computes spin, drift and twinkle afresh each frame from the engine's real time plus phase, so no
 * error builds up from frame to frame. Start has to run first, because Update offsets the rest
 * placement it records.
 */
#include "platform/view/AmbientMotion.h"

#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/view/SpriteRenderer.h"

namespace platform {

void AmbientMotion::Reflect(Fields<AmbientMotion>& f) {
    f("spin", &AmbientMotion::spin);
    f("drift", &AmbientMotion::drift);
    f("driftPeriod", &AmbientMotion::driftPeriod);
    f("twinkle", &AmbientMotion::twinkle);
    f("twinklePeriod", &AmbientMotion::twinklePeriod);
    f("phase", &AmbientMotion::phase);
}

void AmbientMotion::Start() {
    rest_ = object()->LocalPosition();
    restRotation_ = object()->LocalRotation();
}

void AmbientMotion::Update() {
    const double t = engine().RealTime() + phase;
    constexpr double kTau = 2 * std::numbers::pi;
    if (spin != 0) {
        // Wrapped while still a double, which keeps the angle precise after long runs: 400 degrees
        // becomes 40.
        const float turn = static_cast<float>(std::fmod(t * spin, 360.0));
        // An interface picture turns itself: its element stays where the layout puts it.
        if (auto* img = object()->GetComponent<Image>())
            img->rotation = turn;
        else
            object()->SetLocalRotation(restRotation_ + turn);
    }
    if ((drift.x != 0 || drift.y != 0) && driftPeriod > 0) {
        const double a = kTau * t / driftPeriod;
        // The vertical swing runs twice as fast at half of drift.y, tracing a figure of eight.
        object()->SetLocalPosition({rest_.x + drift.x * static_cast<float>(std::sin(a)),
                                    rest_.y + drift.y * static_cast<float>(std::sin(2 * a)) * 0.5f, rest_.z});
    }
    if (twinkle > 0 && twinklePeriod > 0)
        if (auto* sr = object()->GetComponent<SpriteRenderer>()) {
            // Squaring s keeps the picture near full opacity for longer; at s = 1 a twinkle of 0.4
            // leaves 0.6.
            const double s = 0.5 + 0.5 * std::sin(kTau * t / twinklePeriod);
            sr->viewOpacity = 1.0f - twinkle * static_cast<float>(s * s);
        }
}

}  // namespace platform
