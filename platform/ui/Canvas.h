// Root of an interface tree. A screen canvas covers the window: its reference size is scaled to
// fit the window (keeping the aspect; see matchWidthOrHeight) and drawn above the world. A world
// canvas lives in the arena at its object's placement, worldUnitsPerPixel world units per
// canvas unit, turned with its object (the top player's bars read upside down for the player
// facing them).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;

class Canvas : public Component {
  public:
    Vec2 referenceSize{540, 960};
    bool worldSpace = false;
    float worldUnitsPerPixel = 0.01f;
    int sortingOrder = 0;
    /// Screen canvases: below 0 the whole reference area fits the window (letterboxed);
    /// 0 matches the window width, 1 its height, values between blend the two.
    float matchWidthOrHeight = -1;
    static void Reflect(Fields<Canvas>& f);

    /// Screen canvases: canvas units to window pixels, set by the window each frame.
    float scale = 1.0f;
    Vec2 screenOffset{};
    /// Window pixel position to canvas units (screen canvases).
    Vec2 ScreenToCanvas(Vec2 px) const {
        return {(px.x - screenOffset.x) / scale, (px.y - screenOffset.y) / scale};
    }
    /// Canvas units to window pixels (screen canvases).
    Vec2 CanvasToScreen(Vec2 c) const { return {screenOffset.x + c.x * scale, screenOffset.y + c.y * scale}; }
    /// Sets scale and screenOffset for a window of w x h pixels, the reference area centred.
    void FitToWindow(int w, int h);
};

}  // namespace platform
