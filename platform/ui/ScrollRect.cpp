#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {

// How far the content may move along one axis: it must keep covering the view when it is
// larger, and stay inside it when it is smaller. Content already outside may move back in.
float ClampAxis(float d, float viewMin, float viewSize, float contentMin, float contentSize) {
    const float a = viewMin - contentMin;
    const float b = (viewMin + viewSize) - (contentMin + contentSize);
    // Valid positions lie between a and b; widening that span to include 0 lets content
    // that is already outside move back but not further out.
    return std::clamp(d, std::min({a, b, 0.0f}), std::max({a, b, 0.0f}));
}

}  // namespace

void ScrollRect::Reflect(Fields<ScrollRect>& f) {
    f("content", &ScrollRect::content);
    f("horizontal", &ScrollRect::horizontal);
    f("vertical", &ScrollRect::vertical);
    f("decelerationRate", &ScrollRect::decelerationRate);
    f("inertia", &ScrollRect::inertia);
    f("onMove", &ScrollRect::onMoveCalls);
}

Vec2 ScrollRect::ClampDelta(Vec2 delta) const {
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    RectTransform* c = content.get();
    RectTransform* view = object()->GetComponent<RectTransform>();
    if (!c || !view) return delta;
    const UiRect V = view->Rect(), C = c->Rect();
    return {ClampAxis(delta.x, V.x, V.w, C.x, C.w), ClampAxis(delta.y, V.y, V.h, C.y, C.h)};
}

void ScrollRect::MoveBy(Vec2 delta) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vec2 d = ClampDelta(delta);
    if (d.x != delta.x) velocity.x = 0;
    if (d.y != delta.y) velocity.y = 0;
    if (d.x == 0 && d.y == 0) return;
    const Vec2 k = c->ParentCanvasScale();
    c->anchoredPosition += Vec2{k.x != 0 ? d.x / k.x : d.x, k.y != 0 ? d.y / k.y : d.y};
    SyncUiTransforms(c->object());
    const Vec2 at = c->anchoredPosition;
    auto calls = onMoveCalls;
    if (onMove) {
        auto fn = onMove;
        fn(at);
    }
    if (!calls.empty())
        UiActions::Run(calls, std::to_string(at.x) + "," + std::to_string(at.y),
                       "scroll area \"" + object()->name + "\"");
}

void ScrollRect::Update() {
    if (dragging || !inertia) {
        if (!inertia && !dragging) velocity = {};
        return;
    }
    if (velocity.Length() < 1.0f) {
        velocity = {};
        return;
    }
    const float dt = static_cast<float>(engine().UnscaledDeltaTime());
    if (dt <= 0) return;
    MoveBy(velocity * dt);
    velocity *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
}

}  // namespace platform
