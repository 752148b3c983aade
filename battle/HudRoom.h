// Room for the floating texts of a battle: the boxes a text must not cover so that what a
// planet shows of itself (its bars, effect badges and score badge) stays readable, and the
// text's own box. Boxes are in world units and turned as what they hold is turned.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Object;
}  // namespace platform

namespace battle {

struct WorldBox {
    platform::Vec2 center;
    platform::Vec2 half;  // half width and half height along the box's own axes
    float rotation = 0;   // degrees counter-clockwise

    /// True when the two boxes share more than an edge (separating axes).
    bool Overlaps(const WorldBox& o) const;
    WorldBox MovedBy(platform::Vec2 d) const { return {center + d, half, rotation}; }
};

/// The area a world canvas on o covers (its reference size, scaled and turned with o); an
/// empty box at o's place when o has no world canvas.
WorldBox CanvasBox(platform::Object& o);

/// The part of a floating text's world canvas (on o) that its label's letters may cover: the
/// label's line, as wide as its characters may be in the label's font (never wider than the
/// canvas), about the canvas centre, turned with o. The whole canvas when it has no label.
WorldBox LabelBox(platform::Object& o);

/// What a planet shows beside itself, one box per drawn element (image, text or bar) of every
/// world canvas in its hierarchy that is shown; and its body, a square of bodyRadius about its
/// centre (none for a radius of 0).
std::vector<WorldBox> HudBoxes(platform::Object& planet, float bodyRadius);

/// Moves a text (with a world canvas and a label) the least way that holds its letters inside
/// the main camera's view, so that a mark born at a screen edge is read whole. Nothing
/// without a camera.
void HoldInView(platform::Object& text);

/// OverlapsAny(box, HudBoxes(planet, bodyRadius)), without gathering the boxes: it stops at
/// the first one that box overlaps.
bool OverlapsHud(const WorldBox& box, platform::Object& planet, float bodyRadius);

/// True when box overlaps any of boxes.
bool OverlapsAny(const WorldBox& box, const std::vector<WorldBox>& boxes);

/// Moves a floating text (text, with a world canvas and a label) that covers any of boxes
/// straight away from planet's centre, by the shortest step that clears them all, at most
/// maxDistance. A text on the centre itself moves along the planet's up.
void StepOff(platform::Object& text, const platform::Object& planet, const std::vector<WorldBox>& boxes,
             float maxDistance);

}  // namespace battle
