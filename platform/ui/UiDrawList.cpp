/*
 * Flattens the live canvas trees into one list of panels, sprites and texts whose order is the
 * paint order. Canvases are picked and sorted first, each one's placement is recorded, and a
 * depth-first walk then hands every element, with its rectangle, clip and dimmed state, to a
 * builder that appends the items. One builder serves the whole build, because an input field met
 * early in the walk changes how its label is drawn later. The point test at the end of the walk
 * helpers uses the same node data, so touches follow the turn that images are drawn with.
 */
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Engine.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"

namespace platform {

namespace {

// The game's interface colours.
constexpr Color kAccent{0.11f, 0.44f, 0.88f, 1};
constexpr Color kAccentEdge{0.78f, 0.94f, 1, 1};
constexpr Color kFieldFill{0.04f, 0.06f, 0.14f, 0.9f};
constexpr Color kFieldEdge{1, 1, 1, 0.35f};
constexpr Color kFocusEdge{0.35f, 0.85f, 1, 1};

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A disabled look: greyed and darker, but no more see-through than the element itself (a
// see-through button shows the menu sky's planets through it).
Color Dimmed(Color c) {
    const float grey = (c.r + c.g + c.b) / 3;
    // Pulls each channel 70% of the way to the average, then darkens to 52%. Pure red (1, 0, 0)
    // has grey 0.333 and becomes about (0.28, 0.12, 0.12).
    auto mix = [grey](float v) { return (v + (grey - v) * 0.7f) * 0.52f; };
    return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

// Lighter edge for panels that carry a button.
Color Edge(Color c) { return {c.r + (1 - c.r) * 0.6f, c.g + (1 - c.g) * 0.6f, c.b + (1 - c.b) * 0.6f, c.a}; }

bool Intersects(const UiRect& a, const UiRect& b) {
    // The comparisons include equality, so rectangles that merely share an edge count as meeting.
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

UiRect Intersection(const UiRect& a, const UiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Sizes are held at zero, so rectangles that do not meet give an empty result rather than a
    // negative width or height.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The context is passed by value: what a node sets reaches its descendants but not its siblings.
// With hidden set, inactive objects are walked too, but objects being destroyed are still left out
// with their whole subtree.
void Visit(Object* o, Canvas& canvas, UiNode ctx, const std::function<void(const UiNode&)>& fn,
           bool hidden = false) {
    if ((!hidden && !o->ActiveSelf()) || o->IsDestroying()) return;
    Canvas* own = o->GetComponent<Canvas>();
    // The walk starts on the canvas's own object, so finding that same canvas is fine; a different
    // one ends this branch.
    if (own && own != &canvas) return;
    UiNode node = ctx;
    node.object = o;
    node.canvas = &canvas;
    if (own) {
        node.rect = {0, 0, canvas.referenceSize.x, canvas.referenceSize.y};
    } else if (auto* rt = o->GetComponent<RectTransform>()) {
        node.rect = rt->Rect();
    }
    // An element outside the clip is marked, not skipped, and its children are still walked, since
    // a child's rectangle may reach into the view when its parent's does not.
    node.visible = !node.clipped || Intersects(node.clip, node.rect);
    if (auto* b = o->GetComponent<Button>(); b && b->IsEnabled() && !b->interactable) node.dimmed = true;
    fn(node);
    UiNode child = node;
    // The clip goes into the copy for the children, so the scroll area itself is judged against
    // the outer clip. Nested areas narrow the clip to the overlap of their views.
    if (auto* sr = o->GetComponent<ScrollRect>(); sr && sr->IsEnabled()) {
        child.clip = node.clipped ? Intersection(node.clip, node.rect) : node.rect;
        child.clipped = true;
    }
    for (Object* ch : o->Children()) Visit(ch, canvas, child, fn, hidden);
}

Vec2 PivotOf(const UiNode& n) {
    const auto* rt = n.object ? n.object->GetComponent<RectTransform>() : nullptr;
    const Vec2 k = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    return {n.rect.x + k.x * n.rect.w, n.rect.y + k.y * n.rect.h};
}

}  // namespace

// For example, a point 10 units right of the pivot turned by 90 degrees has dx = 10, dy = 0 and
// lands at pivot.y - 10, which is above the pivot on screen.
Vec2 UiRotateAbout(Vec2 p, Vec2 pivot, float degrees) {
    if (degrees == 0) return p;
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float dx = p.x - pivot.x, dy = p.y - pivot.y;
    // y points down, so a turn that looks counter-clockwise is clockwise in these numbers.
    return {pivot.x + dx * c + dy * s, pivot.y - dx * s + dy * c};
}

bool UiNodeContains(const UiNode& node, Vec2 at) {
    const auto* img = node.object ? node.object->GetComponent<Image>() : nullptr;
    // Instead of turning the rectangle, the point is turned back by the opposite angle, so the
    // plain upright test below still applies.
    if (img && img->IsEnabled() && img->rotation != 0) at = UiRotateAbout(at, PivotOf(node), -img->rotation);
    return node.rect.Contains(at);
}

namespace {

// Appends the items for one element at a time. Element sets the current canvas index and dimming
// before anything is added, and the helpers below read them from there, so they must be reached
// through it.
class Builder {
  public:
    Builder(UiDrawList& out, const std::vector<const Object*>& pressed, double time)
        : out_(out), pressed_(pressed), time_(time) {}

    void Element(const UiNode& n, int canvasIndex) {
        if (!n.visible) return;
        canvas_ = canvasIndex;
        dim_ = n.dimmed;
        Object* o = n.object;
        const Button* button = Enabled(o->GetComponent<Button>());
        const bool pressed = button && std::find(pressed_.begin(), pressed_.end(), o) != pressed_.end();
        const Image* image = Enabled(o->GetComponent<Image>());
        // Parts are added back to front: the image, or a default panel for a button without one,
        // then bar, input field and text. Changing this order would let a background cover its own
        // text.
        if (image)
            ImageItem(n, *image, button != nullptr, pressed);
        else if (button)
            Panel(n.rect, Press(kAccent, pressed), std::min(24.0f, n.rect.h * 0.3f), 2.5f, kAccentEdge, true,
                  o);
        if (const Bar* bar = Enabled(o->GetComponent<Bar>())) BarItems(n, *bar);
        if (const InputField* field = Enabled(o->GetComponent<InputField>()))
            FieldItems(n, *field, image != nullptr);
        if (const Text* text = Enabled(o->GetComponent<Text>())) TextItem(n, *text);
    }

  private:
    template <class T>
    static const T* Enabled(const T* c) {
        return c && c->IsEnabled() ? c : nullptr;
    }
    static Color Press(Color c, bool pressed) { return pressed ? Scaled(c, 0.8f) : c; }
    Color Tint(Color c) const { return dim_ ? Dimmed(c) : c; }

    // Dimming is applied here, so callers pass undimmed colours. The returned reference points
    // into the items vector and must not be used after another item is added.
    UiDrawItem& Add(UiDrawKind kind, const UiRect& r, Color c, const Object* src) {
        UiDrawItem& it = out_.items.emplace_back();
        it.kind = kind;
        it.canvas = canvas_;
        it.rect = r;
        it.color = Tint(c);
        it.source = src;
        return it;
    }
    void Panel(const UiRect& r, Color fill, float corner, float border, Color edge, bool gloss,
               const Object* src) {
        // Empty panels are dropped, so an image without a sprite at fill 0 adds no item.
        if (r.w <= 0 || r.h <= 0) return;
        UiDrawItem& it = Add(UiDrawKind::Panel, r, fill, src);
        it.corner = corner;
        it.border = border;
        it.borderColor = Tint(edge);
        it.gloss = gloss;
    }
    // The rectangle stays at full size and the fraction travels in fill, unlike plain panels,
    // which are made narrower instead.
    void Sprite(const UiRect& r, const std::string& name, Color tint, float fill, bool keepAspect,
                const Object* src) {
        UiDrawItem& it = Add(UiDrawKind::Sprite, r, tint, src);
        it.sprite = name;
        it.fill = std::clamp(fill, 0.0f, 1.0f);
        it.preserveAspect = keepAspect;
    }

    void ImageItem(const UiNode& n, const Image& img, bool isButton, bool pressed) {
        const Color c = Press(img.color, pressed);
        // Remembers where this image's items begin, so the loop at the end turns those and leaves
        // earlier elements alone. If the panel was empty, the loop has nothing to do.
        const std::size_t first = out_.items.size();
        if (!img.sprite.empty()) {
            Sprite(n.rect, img.sprite, c, img.fillAmount, img.preserveAspect, n.object);
        } else {
            UiRect r = n.rect;
            r.w *= std::clamp(img.fillAmount, 0.0f, 1.0f);
            if (isButton)
                Panel(r, c, img.cornerRadius, 2.5f, Edge(c), true, n.object);
            else
                Panel(r, c, img.cornerRadius, 0, {}, false, n.object);
        }
        if (img.rotation == 0) return;
        // The pivot comes from the element's full rectangle, not the one narrowed by fillAmount,
        // so a partly filled image turns about the same point as a full one.
        const Vec2 pivot = PivotOf(n);
        for (std::size_t i = first; i < out_.items.size(); ++i) {
            out_.items[i].rotation = img.rotation;
            out_.items[i].pivot = pivot;
        }
    }

    void BarItems(const UiNode& n, const Bar& bar) {
        const UiRect& r = n.rect;
        const float frac = bar.Fraction();
        if (!bar.frameSprite.empty())
            Sprite(r, bar.frameSprite, {1, 1, 1, 1}, 1, false, n.object);
        else
            Panel(r, bar.backColor, r.h * 0.5f, 0, {}, false, n.object);
        if (!bar.fillSprite.empty()) {
            if (frac > 0) Sprite(r, bar.fillSprite, bar.fillColor, frac, false, n.object);
            return;
        }
        // The fill sits inside a margin of 16% of the height, at least 2 units. A 200 by 40 bar at
        // half has an inset of 6.4 and a fill (200 - 12.8) * 0.5 = 93.6 wide.
        const float inset = std::max(2.0f, r.h * 0.16f);
        UiRect in{r.x + inset, r.y + inset, (r.w - 2 * inset) * frac, r.h - 2 * inset};
        if (frac > 0) Panel(in, bar.fillColor, in.h * 0.5f, 0, {}, true, n.object);
        // The outline is a panel with a transparent fill, added last so that it lies over the
        // bar's fill.
        if (bar.frameSprite.empty())
            Panel(r, {0, 0, 0, 0}, r.h * 0.5f, std::max(1.5f, r.h * 0.1f), bar.frameColor, false, n.object);
    }

    void FieldItems(const UiNode& n, const InputField& f, bool hasImage) {
        const Color edge = f.focused ? kFocusEdge : kFieldEdge;
        const float corner = std::min(14.0f, n.rect.h * 0.5f);
        if (!hasImage)
            Panel(n.rect, kFieldFill, corner, f.focused ? 3.0f : 2.0f, edge, false, n.object);
        else if (f.focused)
            Panel(n.rect, {0, 0, 0, 0}, corner, 3.0f, edge, false, n.object);
        if (const Text* label = f.textComponent.get()) {
            // Hands the drawing to the label: when the walk reaches that Text, TextItem finds it
            // here and shows the field's content. This relies on the field being met before its
            // label, as it is when the label is a descendant.
            fields_[label] = &f;
            return;
        }
        // No label of its own: the field shows its text itself.
        const float pad = std::min(14.0f, n.rect.w * 0.05f);
        // Serves just to carry the style into FieldText; it belongs to no object.
        Text t;
        t.fontSize = std::min(28.0f, n.rect.h * 0.55f);
        t.alignment = TextAnchor::MiddleLeft;
        t.shadow = false;
        FieldText({n.rect.x + pad, n.rect.y, n.rect.w - 2 * pad, n.rect.h}, t, f, n.object);
    }

    void FieldText(const UiRect& r, const Text& style, const InputField& f, const Object* src) {
        const bool empty = f.text.empty();
        Color c = style.color;
        if (empty) c.a *= 0.45f;
        UiDrawItem& it = Add(UiDrawKind::Text, r, c, src);
        it.text = empty ? f.placeholder : f.text;
        it.fontSize = style.fontSize;
        it.alignment = style.alignment;
        it.bold = style.bold;
        it.shadow = style.shadow && !empty;
        // The caret shows for the first 0.55 of each second: at time 12.3 it is on, at 12.7 it is
        // off.
        it.caret = f.focused && std::fmod(time_, 1.0) < 0.55;
        it.caretAtStart = empty;
    }

    void TextItem(const UiNode& n, const Text& t) {
        // Must come before the check for empty text, because a field's label with no text of its
        // own still has to show the placeholder and caret.
        if (auto it = fields_.find(&t); it != fields_.end()) {
            FieldText(n.rect, t, *it->second, n.object);
            return;
        }
        if (t.text.empty()) return;
        UiDrawItem& it = Add(UiDrawKind::Text, n.rect, t.color, n.object);
        it.text = t.text;
        it.fontSize = t.fontSize;
        it.alignment = t.alignment;
        it.bold = t.bold;
        it.shadow = t.shadow;
    }

    UiDrawList& out_;
    const std::vector<const Object*>& pressed_;
    double time_;
    int canvas_ = 0;
    bool dim_ = false;
    std::map<const Text*, const InputField*> fields_;
};

}  // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Engine& engine, bool withHiddenWorldCanvases) {
    std::vector<Canvas*> out;
    for (Canvas* c : engine.FindAll<Canvas>(withHiddenWorldCanvases)) {
        // A hidden screen canvas has no fit to the window yet; a world canvas sits where it is.
        if (!c->IsActiveAndEnabled() && !c->worldSpace) continue;
        // A canvas nested in another one is drawn as part of its own visit, after its parent's.
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        // When the kinds differ, the world canvas sorts first. The stable sort keeps canvases with
        // equal sortingOrder in the order the engine returned them.
        if (a->worldSpace != b->worldSpace) return a->worldSpace;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

void VisitCanvas(Canvas& canvas, const std::function<void(const UiNode&)>& fn) {
    if (!canvas.IsActiveAndEnabled()) return;
    Visit(canvas.object(), canvas, UiNode{}, fn);
}

UiCanvasPlacement PlacementOf(const Canvas& c) {
    UiCanvasPlacement p;
    p.canvas = &c;
    p.world = c.worldSpace;
    p.sortingOrder = c.sortingOrder;
    p.scale = c.scale;
    p.offset = c.screenOffset;
    p.referenceSize = c.referenceSize;
    const Object* o = c.object();
    p.origin = o->Position().xy();
    p.rotation = o->Rotation();
    const Vec3 s = o->LossyScale();
    // Object scale is folded into the unit size: 0.01 world units per pixel at scale 2 gives 0.02
    // per canvas unit.
    p.unit = {c.worldUnitsPerPixel * s.x, c.worldUnitsPerPixel * s.y};
    return p;
}

UiDrawList BuildDrawList(Engine& engine, const std::vector<const Object*>& pressed, double time,
                         bool withHidden, const Object* focused) {
    UiDrawList out;
    Builder b(out, pressed, time);
    UiNode ring;
    bool ringSeen = false;
    int ringCanvas = 0;
    for (Canvas* c : CanvasesInDrawOrder(engine, withHidden)) {
        // Taken before the push, so it is the position the new placement gets and the value the
        // items store to refer to it.
        const int index = static_cast<int>(out.canvases.size());
        out.canvases.push_back(PlacementOf(*c));
        auto element = [&](const UiNode& n) {
            b.Element(n, index);
            if (focused && n.object == focused && n.visible) {
                // The node is copied because it ends with the walk, while the ring is added after
                // every canvas so that nothing covers it.
                ring = n;
                ringSeen = true;
                ringCanvas = index;
            }
        };
        if (withHidden)
            Visit(c->object(), *c, UiNode{}, element, true);
        else
            VisitCanvas(*c, element);
    }
    if (ringSeen) {
        // A bright ring with a dark edge outside it, so it reads on light and dark buttons.
        auto add = [&](float grow, float border, Color color) {
            UiDrawItem& it = out.items.emplace_back();
            it.kind = UiDrawKind::Panel;
            it.canvas = ringCanvas;
            it.rect = {ring.rect.x - grow, ring.rect.y - grow, ring.rect.w + 2 * grow,
                       ring.rect.h + 2 * grow};
            it.color = {0, 0, 0, 0};
            // The corner grows with the rectangle so both outlines stay evenly spaced from the
            // element. For a height of 40, the radius is 12 + 9 = 21 for the outer one and 18 for
            // the inner.
            it.corner = std::min(24.0f, ring.rect.h * 0.3f) + grow;
            it.border = border;
            it.borderColor = color;
            it.source = ring.object;
        };
        add(9, 3, {0.02f, 0.02f, 0.08f, 0.85f});
        add(6, 4, kUiFocusRing);
    }
    return out;
}

}  // namespace platform
