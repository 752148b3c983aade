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

Placement PlaceIn(const Object* o, const Canvas* canvas, const RectTransform* rt, const Placement& parent);

Placement Place(const Object* o) {
    if (!o) return Placement{};
    if (const Canvas* c = o->GetComponent<Canvas>()) return PlaceIn(o, c, nullptr, Placement{});
    return PlaceIn(o, nullptr, o->GetComponent<RectTransform>(), Place(o->Parent()));
}

// o's placement given its parent's; canvas and rt are o's own (or null).
Placement PlaceIn(const Object* o, const Canvas* canvas, const RectTransform* rt, const Placement& parent) {
    Placement p;
    if (canvas) {
        p.layout = {0, 0, canvas->referenceSize.x, canvas->referenceSize.y};
        p.pivot = p.layout.Center();
        return p;
    }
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
    MoveTo(PivotPoint(), *c);
}

void RectTransform::MoveTo(Vec2 pt, const Canvas& c) {
    Object* o = object();
    const Object* co = c.object();
    Vec2 world;
    if (c.worldSpace) {
        const float u = c.worldUnitsPerPixel;
        world = co->TransformPoint(
            {(pt.x - 0.5f * c.referenceSize.x) * u, -(pt.y - 0.5f * c.referenceSize.y) * u});
    } else {
        world = co->Position().xy() + Vec2{pt.x, -pt.y};
    }
    // Placing an element again where it already is, under a parent that has not moved,
    // gives the same local position: skip it.
    const Object* parent = o->Parent();
    const Vec3 pp = parent ? parent->Position() : Vec3{};
    const float pr = parent ? parent->Rotation() : 0.f;
    const Vec3 ps = parent ? parent->LossyScale() : Vec3{1, 1, 1};
    const float z = o->Position().z;
    if (placed_ && world == placedWorld_ && z == placedZ_ && o->LocalPosition() == placedLocal_ &&
        pp == placedParentPos_ && pr == placedParentRot_ && ps == placedParentScale_)
        return;
    o->SetPosition({world.x, world.y, z});
    placed_ = true;
    placedWorld_ = world;
    placedZ_ = z;
    placedLocal_ = o->LocalPosition();
    placedParentPos_ = pp;
    placedParentRot_ = pr;
    placedParentScale_ = ps;
}

namespace {

// Parents first, each element placed from its parent's placement (one pass over the tree).
void SyncTree(Object* o, const Placement& parent, Canvas* owner) {
    Canvas* canvas = o->GetComponent<Canvas>();
    RectTransform* rt = canvas ? nullptr : o->GetComponent<RectTransform>();
    const Placement p = PlaceIn(o, canvas, rt, parent);
    if (rt && owner) rt->MoveTo({p.map.ox + p.map.kx * p.pivot.x, p.map.oy + p.map.ky * p.pivot.y}, *owner);
    Canvas* below = canvas ? canvas : owner;
    for (Object* ch : o->Children()) SyncTree(ch, p, below);
}

}  // namespace

void SyncUiTransforms(Object* root) {
    if (!root) return;
    Object* parent = root->Parent();
    SyncTree(root, Place(parent), parent ? parent->GetComponentInParent<Canvas>() : nullptr);
}

}  // namespace platform
