#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/core/Reflect.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

// Maps layout units of an element's parent chain to canvas units: canvas = o + k * layout.
struct Mapping {
    float kx = 1, ky = 1, ox = 0, oy = 0;
};

struct Placement {
    UiRect layout;  // in the layout units of the chain
    Mapping map;
    Vec2 pivot;  // layout units
};

Placement Place(const Object* o) {
    Placement p;
    if (!o) return p;
    if (const Canvas* c = o->GetComponent<Canvas>()) {
        p.layout = {0, 0, c->referenceSize.x, c->referenceSize.y};
        p.pivot = p.layout.Center();
        return p;
    }
    const Placement parent = Place(o->Parent());
    const RectTransform* rt = o->GetComponent<RectTransform>();
    if (!rt) return parent;  // plain objects pass their parent's rectangle on
    const UiRect& P = parent.layout;
    const float minX = P.x + rt->anchorMin.x * P.w, maxX = P.x + rt->anchorMax.x * P.w;
    const float minY = P.y + rt->anchorMin.y * P.h, maxY = P.y + rt->anchorMax.y * P.h;
    const float w = (maxX - minX) + rt->sizeDelta.x, h = (maxY - minY) + rt->sizeDelta.y;
    const float px = minX + rt->pivot.x * (maxX - minX) + rt->anchoredPosition.x;
    const float py = minY + rt->pivot.y * (maxY - minY) + rt->anchoredPosition.y;
    p.layout = {px - rt->pivot.x * w, py - rt->pivot.y * h, w, h};
    p.pivot = {px, py};
    // The element's own scale acts about its pivot.
    const Vec3 s = o->LocalScale();
    const Mapping& m = parent.map;
    p.map.kx = m.kx * s.x;
    p.map.ky = m.ky * s.y;
    p.map.ox = m.ox + m.kx * (px - s.x * px);
    p.map.oy = m.oy + m.ky * (py - s.y * py);
    return p;
}

}  // namespace

void RectTransform::Reflect(Fields<RectTransform>& f) {
    f("anchorMin", &RectTransform::anchorMin);
    f("anchorMax", &RectTransform::anchorMax);
    f("pivot", &RectTransform::pivot);
    f("anchoredPosition", &RectTransform::anchoredPosition);
    f("sizeDelta", &RectTransform::sizeDelta);
}

UiRect RectTransform::Rect() const {
    const Placement p = Place(object());
    UiRect r{p.map.ox + p.map.kx * p.layout.x, p.map.oy + p.map.ky * p.layout.y, p.map.kx * p.layout.w,
             p.map.ky * p.layout.h};
    // A negative scale mirrors the element; its rectangle stays the same area.
    if (r.w < 0) {
        r.x += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h;
        r.h = -r.h;
    }
    return r;
}

Canvas* RectTransform::OwnerCanvas() const {
    return object() ? object()->GetComponentInParent<Canvas>() : nullptr;
}

Vec2 RectTransform::PivotPoint() const {
    const Placement p = Place(object());
    return {p.map.ox + p.map.kx * p.pivot.x, p.map.oy + p.map.ky * p.pivot.y};
}

Vec2 RectTransform::ParentCanvasScale() const {
    const Placement p = Place(object() ? object()->Parent() : nullptr);
    return {p.map.kx, p.map.ky};
}

void RectTransform::SyncTransform() {
    Object* o = object();
    if (!o || o->GetComponent<Canvas>()) return;
    Canvas* c = OwnerCanvas();
    if (!c) return;
    const Vec2 pt = PivotPoint();
    const Object* co = c->object();
    Vec2 world;
    if (c->worldSpace) {
        const float u = c->worldUnitsPerPixel;
        world = co->TransformPoint(
            {(pt.x - 0.5f * c->referenceSize.x) * u, -(pt.y - 0.5f * c->referenceSize.y) * u});
    } else {
        world = co->Position().xy() + Vec2{pt.x, -pt.y};
    }
    o->SetPosition({world.x, world.y, o->Position().z});
}

void SyncUiTransforms(Object* root) {
    if (!root) return;
    if (auto* rt = root->GetComponent<RectTransform>()) rt->SyncTransform();
    for (Object* ch : root->Children()) SyncUiTransforms(ch);
}

}  // namespace platform
