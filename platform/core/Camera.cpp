/*
 * Maps window pixels to world points and back through the arena's viewport, and tests renderers'
 * boxes against the view's edges.
 */
#include "platform/core/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Renderer.h"

namespace platform {

Camera* Camera::Main(Engine& e) {
    // Asked many times a frame: found without listing every camera.
    if (Camera* tagged =
            e.FindFirstWhere<Camera>([](const Camera& c) { return c.object()->tag == "MainCamera"; }))
        return tagged;
    return e.FindFirst<Camera>();
}

Vec2 Camera::Center() const { return object()->Position().xy(); }

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
    // A viewport without size counts as its middle, avoiding a division by zero. With the default
    // viewport and size 5, pixel (540, 0) gives nx 1, ny 0 and the offset (2.8125, 5): the top
    // right corner.
    float nx = viewport.w > 0 ? (screen.x - viewport.x) / viewport.w : 0.5f;
    float ny = viewport.h > 0 ? (screen.y - viewport.y) / viewport.h : 0.5f;
    Vec2 off{(nx * 2 - 1) * HalfWidth(), (1 - ny * 2) * HalfHeight()};
    if (flipped) off = -off;
    return Center() + off;
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
    Vec2 off = world - Center();
    // Negating twice changes nothing, so the same step undoes the flip of ScreenToWorld.
    if (flipped) off = -off;
    float nx = HalfWidth() > 0 ? (off.x / HalfWidth() + 1) * 0.5f : 0.5f;
    float ny = HalfHeight() > 0 ? (1 - off.y / HalfHeight()) * 0.5f : 0.5f;
    return {viewport.x + nx * viewport.w, viewport.y + ny * viewport.h};
}

Camera::View Camera::Seen() const {
    const Vec2 c = Center();
    return {c.x - HalfWidth(), c.x + HalfWidth(), c.y - HalfHeight(), c.y + HalfHeight()};
}

bool Camera::View::Sees(const Renderer& r) const {
    Vec2 mn, mx;
    r.WorldBox(mn, mx);
    // Boxes that only touch an edge count as seen.
    return mx.x >= left && mn.x <= right && mx.y >= bottom && mn.y <= top;
}

void Renderer::WorldBox(Vec2& mn, Vec2& mx) const {
    Vec3 s = object()->LossyScale();
    // Half extents 3 and 4 give r = 5, at whatever angle.
    float hx = std::fabs(bounds.x * s.x), hy = std::fabs(bounds.y * s.y);
    // A rotated box fits inside a circle of the box's half diagonal.
    float r = std::sqrt(hx * hx + hy * hy);
    Vec2 p = object()->Position().xy();
    mn = {p.x - r, p.y - r};
    mx = {p.x + r, p.y + r};
}

}  // namespace platform
