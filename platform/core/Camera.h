// The orthographic camera. orthographicSize is half the view height in world units; the view
// is orthographicSize*aspect wide either side. flipped turns the projection by a scale of
// (-1, -1, 1), which the second online player's view uses. Screen coordinates are pixels of
// the viewport (origin top-left, y down); world y points up.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Renderer;
template <class T>
class Fields;

struct ScreenArea {
    float x = 0, y = 0, w = 540, h = 960;  // window pixels covered by the arena
};

class Camera : public Component {
  public:
    float orthographicSize = 5;
    float aspect = 540.0f / 960.0f;
    bool flipped = false;
    Color background{0.02f, 0.02f, 0.06f, 1};
    /// A window wider than `aspect` shows more of the world sideways, up to this width over
    /// height (0: never; the arena is letterboxed). The game still plays in `aspect`: the
    /// widened view is the renderer's only, and what the camera answers (aspect, viewport,
    /// ScreenToWorld, what it sees) stays the arena's.
    float widestAspect = 0;
    /// In a widened view, sprites drawn below this sorting order (the starfield) fill all of
    /// it; the rest stay inside the arena's own rectangle.
    int fillBelowOrder = 1 << 30;
    /// In a widened view, the opacity of a dark veil over the sides the arena does not reach,
    /// so players see where play ends (0: none).
    float sideShade = 0;
    /// Where on the window the view is drawn (set by the window when it resizes).
    ScreenArea viewport;
    static void Reflect(Fields<Camera>& f);

    /// The scene's main camera: the first active camera tagged "MainCamera", else any.
    static Camera* Main(Engine& e);

    Vec2 Center() const;
    float HalfWidth() const { return orthographicSize * aspect; }
    float HalfHeight() const { return orthographicSize; }
    /// Window pixel position to world point (depth 0).
    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    /// Whether the renderer's world box overlaps the view.
    bool Sees(const Renderer& r) const { return Seen().Sees(r); }
    /// The view's edges in the world, for testing many renderers against it.
    struct View {
        float left, right, bottom, top;
        bool Sees(const Renderer& r) const;
    };
    View Seen() const;
};

}  // namespace platform
