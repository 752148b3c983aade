/*
 * Maps points between world units and output pixels through coordinates that run from -1 to 1
 * across the view, and fits the view's rectangle into a window.
 */
#include "platform/gfx/Camera.h"

#include <cmath>

namespace platform {

Float2 ViewCamera::WorldToScreen(Float2 world, const Viewport& vp) const {
    // Normalised device coordinates in [-1, 1], flipped by the projection scale.
    const float nx = scaleX * (world.x - position.x) / HalfWidth();
    // With the default view at the origin, world y 2.5 gives ny 0.5 and lands at pixel row 240 of
    // 960.
    const float ny = scaleY * (world.y - position.y) / orthographicSize;
    return {vp.x + (nx + 1.f) * 0.5f * vp.w, vp.y + (1.f - ny) * 0.5f * vp.h};
}

// Undoes WorldToScreen step by step, so the viewport size and both scales must not be zero.
Float2 ViewCamera::ScreenToWorld(Float2 screen, const Viewport& vp) const {
    const float nx = (screen.x - vp.x) / vp.w * 2.f - 1.f;
    const float ny = 1.f - (screen.y - vp.y) / vp.h * 2.f;
    return {position.x + nx * HalfWidth() / scaleX, position.y + ny * orthographicSize / scaleY};
}

// Tests the circle's bounding square against the view; a scale of -1 mirrors the view but covers
// the same area.
bool ViewCamera::SeesCircle(Float2 center, float radius) const {
    return std::fabs(center.x - position.x) <= HalfWidth() + radius &&
           std::fabs(center.y - position.y) <= orthographicSize + radius;
}

Viewport FitViewport(int windowW, int windowH, float aspect) {
    const float w = static_cast<float>(windowW), h = static_cast<float>(windowH);
    // Guards the divisions below.
    if (w <= 0.f || h <= 0.f || aspect <= 0.f) return {0.f, 0.f, w, h};
    if (w / h > aspect) {
        // A 1920 x 1080 window at aspect 0.5625 gives width 608 and x 656, both whole pixels.
        const float vw = std::round(h * aspect);
        return {std::floor((w - vw) * 0.5f), 0.f, vw, h};
    }
    const float vh = std::round(w / aspect);
    return {0.f, std::floor((h - vh) * 0.5f), w, vh};
}

}  // namespace platform
