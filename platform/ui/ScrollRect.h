// A scroll area: the finger drags content (a child RectTransform) sideways (or up and down);
// onMove runs on every move with the content's anchored position; after release the content
// glides on with decelerationRate and stops at the ends.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiActions.h"

namespace platform {

template <class T>
class Fields;
class RectTransform;

class ScrollRect : public Component {
  public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = false;
    float decelerationRate = 0.135f;  // fraction of speed kept per second after release
    bool inertia = true;
    std::function<void(Vec2)> onMove;
    /// Calls bound in scene data ("onMove"), run after onMove with the position as "x,y".
    std::vector<UiCall> onMoveCalls;
    static void Reflect(Fields<ScrollRect>& f);

    /// Runtime state.
    bool dragging = false;
    Vec2 velocity{};
    /// Moves the content by delta canvas units (clamped to the content's ends) and reports it.
    void MoveBy(Vec2 delta);
    /// The part of delta that MoveBy would apply (the content's ends stop it).
    Vec2 ClampDelta(Vec2 delta) const;
    void Update() override;
};

}  // namespace platform
