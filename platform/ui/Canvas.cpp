/*
 * Names the fields scene data can set and derives the scale and offset that ScreenToCanvas and
 * CanvasToScreen depend on.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflect.h"

namespace platform {

void Canvas::Reflect(Fields<Canvas>& f) {
    f("referenceSize", &Canvas::referenceSize);
    f("worldSpace", &Canvas::worldSpace);
    f("worldUnitsPerPixel", &Canvas::worldUnitsPerPixel);
    f("sortingOrder", &Canvas::sortingOrder);
    f("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

void Canvas::FitToWindow(int w, int h) {
    // Keeps the previous scale for an empty window; a zero scale would make ScreenToCanvas divide
    // by zero.
    if (w <= 0 || h <= 0 || referenceSize.x <= 0 || referenceSize.y <= 0) return;
    const float sx = static_cast<float>(w) / referenceSize.x, sy = static_cast<float>(h) / referenceSize.y;
    if (matchWidthOrHeight < 0) {
        scale = std::min(sx, sy);
    } else {
        // Blend in log space so that 0.5 treats growing and shrinking alike.
        const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // A 1080 x 960 window over a 540 x 960 reference gives sx 2, sy 1 and, at 0.5, scale 1.41.
        scale = std::exp(std::log(sx) * (1 - t) + std::log(sy) * t);
    }
    // Negative on an axis where the scaled reference area overflows the window.
    screenOffset = {0.5f * (static_cast<float>(w) - referenceSize.x * scale),
                    0.5f * (static_cast<float>(h) - referenceSize.y * scale)};
}

}  // namespace platform
