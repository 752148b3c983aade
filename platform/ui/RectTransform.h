// Placement of an interface element inside its parent element (or its Canvas): anchors and
// pivot as fractions of the parent's rectangle, a position and a size in canvas units. With
// anchorMin == anchorMax the element has a fixed size (sizeDelta); otherwise it stretches
// with the parent and sizeDelta is added to the anchored span. Layout follows window resizes.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

template <class T>
class Fields;
class Canvas;

/// A rectangle in canvas units, y down, origin at the canvas's top-left corner.
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};  // (0,0) is the parent's top-left, (1,1) its bottom-right
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot offset from the anchor point, canvas units, y down
    Vec2 sizeDelta{100, 100};
    static void Reflect(Fields<RectTransform>& f);

    /// The element's rectangle in its canvas's units.
    UiRect Rect() const;
    /// The canvas the element belongs to (nearest ancestor), or null.
    Canvas* OwnerCanvas() const;
    /// The pivot point in canvas units.
    Vec2 PivotPoint() const;
    /// Canvas units per unit of anchoredPosition: the product of the ancestors' local scales.
    Vec2 ParentCanvasScale() const;
    /// Moves the object's transform to the pivot point: canvas units with y up for screen
    /// canvases (relative to the canvas object), the world placement for world canvases.
    void SyncTransform();
    /// SyncTransform with the pivot point and the owner canvas already known.
    void MoveTo(Vec2 pivotPoint, const Canvas& canvas);

  private:
    // Where the last placement put the element, to skip placing it again unchanged.
    bool placed_ = false;
    Vec2 placedWorld_{};
    Vec3 placedLocal_{}, placedParentPos_{}, placedParentScale_{};
    float placedZ_ = 0, placedParentRot_ = 0;
};

/// SyncTransform on every element of root's subtree (parents first).
void SyncUiTransforms(Object* root);

}  // namespace platform
