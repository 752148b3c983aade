#include "battle/HudRoom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace battle {

namespace {

// A rectangle of a world canvas (canvas units, y down from the top-left corner) as a box in
// the world, placed as the interface draws the canvas.
WorldBox BoxOf(platform::Object& o, const platform::Canvas& c, const platform::UiRect& r) {
    const platform::Vec3 s = o.LossyScale();
    const float kx = c.worldUnitsPerPixel * s.x, ky = c.worldUnitsPerPixel * s.y;
    const platform::Vec2 mid = r.Center();
    // The offset is measured from the canvas centre, which lies at the object's position, and y is
    // negated because canvas y runs down. On a 200 by 100 canvas with 0.01 units per pixel and
    // scale 1, a rectangle centred at (150, 25) gets the offset (0.5, 0.25) before turning.
    const platform::Vec2 local{(mid.x - 0.5f * c.referenceSize.x) * kx,
                               -(mid.y - 0.5f * c.referenceSize.y) * ky};
    // The signed scale mirrors the centre along with a flipped canvas, but the half sizes need
    // absolute values: a negative half would shrink the reach computed in Overlaps.
    return {o.Position().xy() + local.Rotated(o.Rotation()),
            {0.5f * r.w * std::abs(kx), 0.5f * r.h * std::abs(ky)},
            o.Rotation()};
}

bool Drawn(platform::Object& e) {
    if (auto* t = e.GetComponent<platform::Text>(); t && t->IsEnabled() && !t->text.empty()) return true;
    if (auto* i = e.GetComponent<platform::Image>(); i && i->IsEnabled() && i->color.a > 0) return true;
    if (auto* b = e.GetComponent<platform::Bar>(); b && b->IsEnabled()) return true;
    return false;
}

// The parts of a planet's subtree that may show a box: each object with a rectangle below a
// world canvas (its owner canvas is the nearest one at or above it, once inside the planet),
// in the order of a walk down the tree, with its rectangles in component order. Worked out
// again only when the subtree's shape changed (TreeStamp): this is asked every frame for
// every text near a planet, and the planet's parts seldom come or go.
struct HudPart {
    platform::Object* object;
    const platform::Canvas* owner;
    std::vector<const platform::RectTransform*> rects;
};
struct HudLayout {
    std::uint64_t stamp = 0;
    std::vector<HudPart> parts;
};
struct HudLayouts {
    explicit HudLayouts(platform::Engine&) {}
    std::unordered_map<const platform::Object*, HudLayout> byPlanet;
};

void Gather(platform::Object& o, const platform::Canvas* owner, std::vector<HudPart>& parts) {
    if (const auto* c = o.GetComponent<platform::Canvas>()) owner = c;
    if (owner) {
        HudPart part{&o, owner, {}};
        for (const auto& comp : o.Components())
            if (const auto* rt = platform::detail::ComponentAs<platform::RectTransform>(comp.get()))
                part.rects.push_back(rt);
        if (!part.rects.empty()) parts.push_back(std::move(part));
    }
    for (platform::Object* child : o.Children()) Gather(*child, owner, parts);
}

const std::vector<HudPart>& PartsOf(platform::Object& planet) {
    auto& layouts = planet.engine().Service<HudLayouts>().byPlanet;
    HudLayout& layout = layouts[&planet];
    if (layout.stamp != planet.TreeStamp()) {
        // Planets come and go with matches: the entries of gone ones are dropped now and then.
        if (layouts.size() > 64) {
            layouts.clear();
            return PartsOf(planet);
        }
        layout.parts.clear();
        Gather(planet, nullptr, layout.parts);
        layout.stamp = planet.TreeStamp();
    }
    return layout.parts;
}

// The boxes of the planet's subtree: every drawn element of a world canvas that is shown.
// Each box is handed to take; the walk stops when take answers true.
template <class Take>
bool WalkHud(platform::Object& planet, Take& take) {
    for (const HudPart& part : PartsOf(planet)) {
        // An object below one that is switched off is off itself.
        if (!part.object->ActiveInHierarchy() || !part.owner->worldSpace || !part.owner->IsEnabled())
            continue;
        if (!Drawn(*part.object)) continue;
        for (const platform::RectTransform* rt : part.rects)
            if (take(BoxOf(*part.owner->object(), *part.owner, rt->Rect()))) return true;
    }
    return false;
}

}  // namespace

namespace {

// A box's own axes, turned with it.
struct Axes {
    platform::Vec2 u, v;
};

// The boxes of one display share their turn, and a text keeps its own: the axes of the last
// few turns are kept, so that testing a text against a planet's boxes turns no axis again.
const Axes& AxesOf(float rotation) {
    constexpr int kKept = 4;
    thread_local std::uint32_t bits[kKept] = {};
    thread_local Axes axes[kKept];
    thread_local bool held[kKept] = {};
    thread_local int next = 0;
    const auto b = std::bit_cast<std::uint32_t>(rotation);
    for (int i = 0; i < kKept; ++i)
        if (held[i] && bits[i] == b) return axes[i];
    const int i = next;
    next = (next + 1) % kKept;
    bits[i] = b;
    held[i] = true;
    axes[i] = {platform::Vec2{1, 0}.Rotated(rotation), platform::Vec2{0, 1}.Rotated(rotation)};
    return axes[i];
}

}  // namespace

bool WorldBox::Overlaps(const WorldBox& o) const {
    // Two turned rectangles are apart when their shadows on one of their four axes are.
    const Axes mine = AxesOf(rotation);
    const Axes other = AxesOf(o.rotation);
    const platform::Vec2 axes[4] = {mine.u, mine.v, other.u, other.v};
    auto reach = [](const WorldBox& b, const Axes& turned, platform::Vec2 axis) {
        return b.half.x * std::abs(turned.u.x * axis.x + turned.u.y * axis.y) +
               b.half.y * std::abs(turned.v.x * axis.x + turned.v.y * axis.y);
    };
    const platform::Vec2 d = o.center - center;
    for (const platform::Vec2& a : axes)
        if (std::abs(d.x * a.x + d.y * a.y) >= reach(*this, mine, a) + reach(o, other, a)) return false;
    return true;
}

WorldBox CanvasBox(platform::Object& o) {
    const platform::Canvas* c = o.GetComponent<platform::Canvas>();
    // A box of zero size acts as a point, so it still overlaps a box it lies strictly inside.
    if (!c || !c->worldSpace) return {o.Position().xy(), {0, 0}, o.Rotation()};
    return BoxOf(o, *c, {0, 0, c->referenceSize.x, c->referenceSize.y});
}

WorldBox LabelBox(platform::Object& o) {
    const platform::Canvas* c = o.GetComponent<platform::Canvas>();
    const platform::Text* label = o.GetComponentInChildren<platform::Text>();
    if (!c || !c->worldSpace || !label) return CanvasBox(o);
    // Letters of the bold interface font are at most about three quarters of the line height
    // wide on average (digits 0.7, capitals up to 1); a little room on both sides.
    std::size_t chars = 0;
    // Counts UTF-8 characters instead of bytes by skipping continuation bytes, so a two-byte
    // letter adds one.
    for (unsigned char ch : label->text) chars += (ch & 0xC0) != 0x80;
    // Five characters at font size 20 give (5 * 0.75 + 0.3) * 20 = 81 canvas units, unless the
    // canvas is narrower.
    const float w =
        std::min(c->referenceSize.x, (static_cast<float>(chars) * 0.75f + 0.3f) * label->fontSize);
    const float h = std::min(c->referenceSize.y, 1.2f * label->fontSize);
    const platform::Vec2 mid{0.5f * c->referenceSize.x, 0.5f * c->referenceSize.y};
    return BoxOf(o, *c, {mid.x - 0.5f * w, mid.y - 0.5f * h, w, h});
}

std::vector<WorldBox> HudBoxes(platform::Object& planet, float bodyRadius) {
    std::vector<WorldBox> out;
    if (bodyRadius > 0) out.push_back({planet.Position().xy(), {bodyRadius, bodyRadius}, 0});
    auto take = [&](const WorldBox& b) {
        out.push_back(b);
        return false;
    };
    WalkHud(planet, take);
    return out;
}

bool OverlapsHud(const WorldBox& box, platform::Object& planet, float bodyRadius) {
    if (bodyRadius > 0 && box.Overlaps({planet.Position().xy(), {bodyRadius, bodyRadius}, 0})) return true;
    auto take = [&](const WorldBox& b) { return box.Overlaps(b); };
    return WalkHud(planet, take);
}

void HoldInView(platform::Object& text) {
    const platform::Camera* cam = platform::Camera::Main(text.engine());
    if (!cam) return;
    const WorldBox box = LabelBox(text);
    const float a = box.rotation * 0.01745329f;
    // The box's extent along the screen's axes.
    const float ex = std::abs(std::cos(a)) * box.half.x + std::abs(std::sin(a)) * box.half.y;
    const float ey = std::abs(std::sin(a)) * box.half.x + std::abs(std::cos(a)) * box.half.y;
    auto hold = [](float v, float centre, float half, float extent) {
        const float room = std::max(0.0f, half - extent);
        return std::clamp(v, centre - room, centre + room);
    };
    const platform::Vec2 c = cam->Center();
    // The label box is about the canvas centre; the text's position may be off it.
    const platform::Vec2 off = box.center - text.Position().xy();
    const platform::Vec3 p = text.Position();
    const float x = hold(box.center.x, c.x, cam->HalfWidth(), ex) - off.x;
    const float y = hold(box.center.y, c.y, cam->HalfHeight(), ey) - off.y;
    if (x != p.x || y != p.y) text.SetPosition({x, y, p.z});
}

bool OverlapsAny(const WorldBox& box, const std::vector<WorldBox>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const WorldBox& b) { return box.Overlaps(b); });
}

void StepOff(platform::Object& text, const platform::Object& planet, const std::vector<WorldBox>& boxes,
             float maxDistance) {
    const WorldBox box = LabelBox(text);
    if (!OverlapsAny(box, boxes)) return;
    platform::Vec2 away = text.Position().xy() - planet.Position().xy();
    // Within about 0.001 units of the centre the direction is too short to normalize reliably.
    away = away.SqrLength() > 1e-6f ? away.Normalized() : platform::Vec2{0, 1}.Rotated(planet.Rotation());
    constexpr float kStep = 0.05f;
    // Searches outward in steps of 0.05. At maxDistance the search ends even if the text still
    // covers something, and the min trims the last step's overshoot.
    float d = 0;
    while (d < maxDistance && OverlapsAny(box.MovedBy(away * d), boxes)) d += kStep;
    d = std::min(d, maxDistance);
    const platform::Vec3 p = text.Position();
    text.SetPosition({p.x + away.x * d, p.y + away.y * d, p.z});
}

}  // namespace battle
