// What the interface pass draws, as plain data in canvas units, and the walk over canvas
// trees that drawing and touch handling share. Built without a window, so tests can read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {

class Engine;
class Canvas;
class Object;

/// Where one canvas is drawn.
struct UiCanvasPlacement {
    const Canvas* canvas = nullptr;
    bool world = false;
    int sortingOrder = 0;
    float scale = 1;          // screen: window pixels per canvas unit
    Vec2 offset;              // screen: window position of the canvas's top-left corner
    Vec2 origin;              // world: the canvas object's position (the canvas centre)
    float rotation = 0;       // world: degrees counter-clockwise
    Vec2 unit{0.01f, 0.01f};  // world: world units per canvas unit along x and y
    Vec2 referenceSize{540, 960};
};

enum class UiDrawKind { Panel, Sprite, Text };

struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Panel;
    int canvas = 0;  // index into UiDrawList::canvases
    UiRect rect;     // canvas units
    Color color{1, 1, 1, 1};
    // Panels: a rounded rectangle, optionally with a border and a glossy top.
    float corner = 0;
    float border = 0;
    Color borderColor{1, 1, 1, 0};
    bool gloss = false;
    // Sprites: a shape by name, its left part when fill < 1.
    std::string sprite;
    float fill = 1;
    bool preserveAspect = false;
    // Texts.
    std::string text;
    float fontSize = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool shadow = false;
    bool caret = false;         // draw a caret after the text (before it when caretAtStart)
    bool caretAtStart = false;  // the text shown is a placeholder
    // Images turned about a point: degrees counter-clockwise on screen, pivot in canvas units.
    float rotation = 0;
    Vec2 pivot;
    const Object* source = nullptr;
};

struct UiDrawList {
    std::vector<UiCanvasPlacement> canvases;
    std::vector<UiDrawItem> items;  // in drawing order
};

/// One element met by VisitCanvas.
struct UiNode {
    Object* object = nullptr;
    Canvas* canvas = nullptr;
    UiRect rect;          // canvas units (the parent's rectangle for objects without one)
    bool visible = true;  // false when wholly outside an enclosing scroll area
    UiRect clip;          // the enclosing scroll area's view, when clipped
    bool clipped = false;
    bool dimmed = false;  // inside a button that is not interactable
};

/// Active canvases that are not nested in another: world canvases first, then screen
/// canvases, each group by sortingOrder and then creation order.
/// withHiddenWorldCanvases: also the inactive world canvases (what is prepared ahead).
std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine, bool withHiddenWorldCanvases = false);

/// Visits the canvas's active tree in drawing order: parents before children, siblings in
/// order. Canvases nested inside are left to their own visit.
void VisitCanvas(Canvas& canvas, const std::function<void(const UiNode&)>& fn);

/// Whether a canvas point lies on the element, following the turn of a turned image.
bool UiNodeContains(const UiNode& node, Vec2 at);

/// Turns a canvas point (y down) about pivot by degrees counter-clockwise as seen on screen.
Vec2 UiRotateAbout(Vec2 p, Vec2 pivot, float degrees);

/// Builds the frame's drawing. pressed: buttons a finger holds; time: real seconds (caret).
/// withHidden: also the inactive elements of the active canvases, as they would be drawn
/// once shown (what the interface prepares ahead). focused: the element the keyboard's focus
/// is on, which gets a ring drawn over everything.
UiDrawList BuildDrawList(Engine& engine, const std::vector<const Object*>& pressed, double time,
                         bool withHidden = false, const Object* focused = nullptr);

/// The colour of the keyboard focus ring.
inline constexpr Color kUiFocusRing{1, 1, 1, 1};

/// The placement of a canvas as BuildDrawList computes it.
UiCanvasPlacement PlacementOf(const Canvas& canvas);

}  // namespace platform
