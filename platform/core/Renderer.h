// Base of everything drawn in the world. The engine tracks whether each renderer is seen by
// the main camera and tells the object's components (OnBecameVisible / OnBecameInvisible).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;

class Renderer : public Component {
  public:
    /// Half extents of the drawn area in the object's local units (before scale).
    Vec2 bounds{0.5f, 0.5f};
    Color color{};
    int sortingOrder = 0;
    /// Opacity set by a playing animation state (multiplies color's alpha when drawn).
    float animationOpacity = 1.0f;
    /// Opacity the game's presentation sets (a dead planet's parts); multiplies like
    /// animationOpacity and is never read by the game's rules.
    float viewOpacity = 1.0f;
    /// Set by the engine: seen by the main camera this frame.
    bool isVisible = false;
    static void Reflect(Fields<Renderer>& f);

    /// World-space axis-aligned box around the drawn area.
    void WorldBox(Vec2& min, Vec2& max) const;
};

}  // namespace platform
