#pragma once
// Orthographic 2D camera: pure math, usable without a window. World y points
// up, screen y points down; screen coordinates are pixels of the output.

#include "platform/gfx/GfxTypes.h"

namespace platform {

// The pixel rectangle the camera renders into (the letterboxed arena).
struct Viewport {
    float x = 0.f;
    float y = 0.f;
    float w = 540.f;
    float h = 960.f;
};

struct ViewCamera {
    float orthographicSize = 5.f;  // half the view height in world units
    float aspect = 540.f / 960.f;  // view width / height; the renderer keeps it equal to the viewport's
    Float2 position;               // world point at the view centre
    // Projection scale; (-1, -1, 1) shows the view turned half a turn (the
    // opposite player's side). Only x and y matter in 2D.
    float scaleX = 1.f;
    float scaleY = 1.f;
    float scaleZ = 1.f;

    float HalfWidth() const { return orthographicSize * aspect; }
    // Screen pixels per world unit along y in the given viewport.
    float PixelsPerUnit(const Viewport& vp) const { return vp.h / (2.f * orthographicSize); }

    Float2 WorldToScreen(Float2 world, const Viewport& vp) const;
    Float2 ScreenToWorld(Float2 screen, const Viewport& vp) const;
    // Whether a world-space circle overlaps the view (for visibility flags).
    bool SeesCircle(Float2 center, float radius) const;
};

// The largest rectangle of the given aspect (w / h) centred in a window of
// windowW x windowH pixels; the rest is letterbox.
Viewport FitViewport(int windowW, int windowH, float aspect);

}  // namespace platform
