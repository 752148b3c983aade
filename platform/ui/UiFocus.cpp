// Keyboard and controller navigation of every screen canvas. The candidates are the buttons
// and text inputs that a tap at their centre would reach (so a dialog on top keeps the focus
// to itself, and what lies under it is out of reach), plus the elements of a reachable scroll
// area that are scrolled out of its view (the area scrolls to show the one that takes the
// focus). Arrows and the D-pad move to the nearest candidate that way, Tab (Shift+Tab) goes
// through them in reading order, Enter or A presses, Escape or B presses the `cancel` button
// of the screen on top. A key that acts here is taken from the frame (Input::ConsumeKey), so
// the same press never fires a seat too; a key that finds nothing to act on is left alone.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSystem.h"

namespace platform {

enum class NavAction { None, Up, Down, Left, Right, Next, Previous, Press, Back };

namespace {

struct NavKey {
    NavAction action = NavAction::None;
    std::string alsoTake;  // the fire key a controller sent with it ("pad2")
};

// Keys arrive lower case (Input::PressedKeys).
NavKey Classify(const std::string& k, bool shift) {
    if (k == "up") return {NavAction::Up, ""};
    if (k == "down") return {NavAction::Down, ""};
    if (k == "left") return {NavAction::Left, ""};
    if (k == "right") return {NavAction::Right, ""};
    if (k == "tab") return {shift ? NavAction::Previous : NavAction::Next, ""};
    if (k == "return" || k == "keypad enter") return {NavAction::Press, ""};
    if (k == "escape") return {NavAction::Back, ""};
    // A controller's menu keys: "pad1 a", "pad1 up", ...
    if (k.size() > 5 && k.compare(0, 3, "pad") == 0 && k[4] == ' ') {
        const std::string pad = k.substr(0, 4), button = k.substr(5);
        if (button == "a") return {NavAction::Press, pad};
        if (button == "b") return {NavAction::Back, pad};
        if (button == "up") return {NavAction::Up, ""};
        if (button == "down") return {NavAction::Down, ""};
        if (button == "left") return {NavAction::Left, ""};
        if (button == "right") return {NavAction::Right, ""};
    }
    return {};
}

bool IsInside(const Object* o, const Object* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

ScrollRect* EnclosingScroll(const Object* o) {
    for (const Object* p = o->Parent(); p; p = p->Parent()) {
        if (p->GetComponent<Canvas>()) return nullptr;
        if (ScrollRect* s = p->GetComponent<ScrollRect>(); s && s->IsEnabled()) return s;
    }
    return nullptr;
}

struct PxRect {
    float x0, y0, x1, y1;
    Vec2 Center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// Where an element lies in the window: for a world canvas (the top seat's, turned to face
// it) the box round its corners as the camera shows them.
PxRect ToPixels(Engine& engine, const Canvas& c, const UiRect& r) {
    if (!c.worldSpace) {
        const Vec2 a = c.CanvasToScreen({r.x, r.y}), b = c.CanvasToScreen({r.x + r.w, r.y + r.h});
        return {a.x, a.y, b.x, b.y};
    }
    const Camera* cam = Camera::Main(engine);
    if (!cam) return {-1e9f, -1e9f, -1e9f, -1e9f};
    const UiCanvasPlacement p = PlacementOf(c);
    PxRect out{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 corner :
         {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}}) {
        const Vec2 local{(corner.x - 0.5f * p.referenceSize.x) * p.unit.x,
                         -(corner.y - 0.5f * p.referenceSize.y) * p.unit.y};
        const Vec2 px = cam->WorldToScreen(p.origin + local.Rotated(p.rotation));
        out = {std::min(out.x0, px.x), std::min(out.y0, px.y), std::max(out.x1, px.x),
               std::max(out.y1, px.y)};
    }
    return out;
}

}  // namespace

struct UiSystem::Focusable {
    Object* object = nullptr;
    Button* button = nullptr;
    InputField* field = nullptr;
    Canvas* canvas = nullptr;
    UiRect rect;  // canvas units
    PxRect px{};
    ScrollRect* scroll = nullptr;  // the scroll area it sits in, if any
};

Object* UiSystem::FocusedElement() const { return focusShown_ ? focus_.get() : nullptr; }

void UiSystem::CaptureKeys(Component* owner) { keyCapture_ = MakeRef(owner); }

bool UiSystem::Reachable(Engine& engine, const Focusable& f) {
    const Vec2 at = f.rect.Center();
    const Vec2 px = f.px.Center();
    if (f.scroll) {
        const RectTransform* view = f.scroll->object()->GetComponent<RectTransform>();
        if (view && !view->Rect().Contains(at)) {
            // Scrolled out of sight: reachable when its scroll area is.
            const Vec2 viewPx = ToPixels(engine, *f.canvas, view->Rect()).Center();
            return IsInside(HitTest(engine, viewPx), f.scroll->object());
        }
    }
    return IsInside(HitTest(engine, px), f.object);
}

std::vector<UiSystem::Focusable> UiSystem::Focusables(Engine& engine) {
    std::vector<Focusable> all;
    for (Canvas* c : CanvasesInDrawOrder(engine)) {
        VisitCanvas(*c, [&](const UiNode& n) {
            if (n.dimmed) return;
            Focusable f;
            f.object = n.object;
            if (Button* b = n.object->GetComponent<Button>();
                b && b->IsEnabled() && b->interactable && b->focusable)
                f.button = b;
            else if (InputField* in = n.object->GetComponent<InputField>();
                     in && in->IsEnabled() && in->interactable)
                f.field = in;
            else
                return;
            if (n.rect.w <= 0 || n.rect.h <= 0) return;
            f.canvas = c;
            f.rect = n.rect;
            f.px = ToPixels(engine, *c, n.rect);
            f.scroll = n.clipped ? EnclosingScroll(n.object) : nullptr;
            all.push_back(f);
        });
    }
    std::vector<Focusable> out;
    for (const Focusable& f : all)
        if (Reachable(engine, f)) out.push_back(f);
    // Reading order: rows from the top (elements whose centres lie within half the first's
    // height of it share a row), each row from the left.
    std::stable_sort(out.begin(), out.end(), [](const Focusable& a, const Focusable& b) {
        return a.px.Center().y < b.px.Center().y;
    });
    for (std::size_t i = 0; i < out.size();) {
        const float rowY = out[i].px.Center().y, tol = (out[i].px.y1 - out[i].px.y0) * 0.5f;
        std::size_t j = i + 1;
        while (j < out.size() && out[j].px.Center().y - rowY <= tol) ++j;
        std::stable_sort(
            out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j),
            [](const Focusable& a, const Focusable& b) { return a.px.Center().x < b.px.Center().x; });
        i = j;
    }
    return out;
}

void UiSystem::MoveFocus(Focusable* to) {
    Object* was = focus_.get();
    if (to && to->object == was) return;
    if (was)
        if (InputField* f = was->GetComponent<InputField>(); f && f->focused) f->Blur();
    focus_ = to ? MakeRef(to->object) : Ref<Object>();
    if (!to) return;
    if (to->field) to->field->Focus();  // a text input that has the focus takes the typing
    if (ScrollRect* s = to->scroll; s && s->content) {
        // Bring it into the view, with a little room around it.
        const RectTransform* view = s->object()->GetComponent<RectTransform>();
        if (!view) return;
        const UiRect v = view->Rect(), r = to->rect;
        const float m = 8;
        Vec2 d{};
        if (r.x < v.x + m)
            d.x = v.x + m - r.x;
        else if (r.x + r.w > v.x + v.w - m)
            d.x = v.x + v.w - m - (r.x + r.w);
        if (r.y < v.y + m)
            d.y = v.y + m - r.y;
        else if (r.y + r.h > v.y + v.h - m)
            d.y = v.y + v.h - m - (r.y + r.h);
        s->velocity = {};
        if (d.x != 0 || d.y != 0) s->MoveBy(d);
    }
}

namespace {

// The candidate to move to from `from` in a direction, or -1: the nearest ahead, where being
// off to the side counts double (and hardly at all while the two overlap side by side);
// what lies more to the side than ahead is not that way.
int Nearest(const std::vector<UiSystem::Focusable>& list, int from, NavAction a) {
    const Vec2 dir = a == NavAction::Up     ? Vec2{0, -1}
                     : a == NavAction::Down ? Vec2{0, 1}
                     : a == NavAction::Left ? Vec2{-1, 0}
                                            : Vec2{1, 0};
    const bool vertical = dir.x == 0;
    const auto& cur = list[static_cast<std::size_t>(from)];
    const Vec2 c = cur.px.Center();
    int best = -1;
    float bestScore = 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (i == from) continue;
        const auto& o = list[static_cast<std::size_t>(i)];
        const Vec2 d = o.px.Center() - c;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float side = vertical ? std::fabs(d.x) : std::fabs(d.y);
        const bool overlap = vertical ? (o.px.x0 < cur.px.x1 && cur.px.x0 < o.px.x1)
                                      : (o.px.y0 < cur.px.y1 && cur.px.y0 < o.px.y1);
        if (!overlap && side > along) continue;  // more to the side than ahead
        const float score = along + (overlap ? 0.1f : 2.0f) * side;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

int DefaultIndex(const std::vector<UiSystem::Focusable>& list) {
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (const Button* b = list[static_cast<std::size_t>(i)].button; b && b->focusFirst) return i;
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (const Button* b = list[static_cast<std::size_t>(i)].button; !b || !b->cancel) return i;
    return list.empty() ? -1 : 0;
}

}  // namespace

bool UiSystem::Act(Engine& engine, NavAction action) {
    // A text input being edited: Enter (or Escape) ends the editing.
    for (InputField* f : engine.FindAll<InputField>())
        if (f->focused && (action == NavAction::Press || action == NavAction::Back)) {
            f->Blur();
            return true;
        }
    std::vector<Focusable> list = Focusables(engine);
    if (action == NavAction::Back) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->button && it->button->cancel) {
                it->button->Click();
                return true;
            }
        return false;
    }
    if (list.empty()) return false;
    int at = -1;
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].object == focus_.get()) at = i;
    if (!focusShown_ || at < 0) {
        // The first key shows where the focus is (on a text input a tap is editing, if any);
        // it does not act yet.
        focusShown_ = true;
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            if (const InputField* f = list[static_cast<std::size_t>(i)].field; f && f->focused) {
                at = i;
                focus_ = MakeRef(list[static_cast<std::size_t>(i)].object);
            }
        if (at < 0) MoveFocus(&list[static_cast<std::size_t>(DefaultIndex(list))]);
        return true;
    }
    Focusable& cur = list[static_cast<std::size_t>(at)];
    const int n = static_cast<int>(list.size());
    switch (action) {
        case NavAction::Press:
            if (cur.button) cur.button->Click();
            if (cur.field) cur.field->Focus();
            return true;
        case NavAction::Next:
            MoveFocus(&list[static_cast<std::size_t>((at + 1) % n)]);
            return true;
        case NavAction::Previous:
            MoveFocus(&list[static_cast<std::size_t>((at + n - 1) % n)]);
            return true;
        default:
            if (int to = Nearest(list, at, action); to >= 0) MoveFocus(&list[static_cast<std::size_t>(to)]);
            return true;
    }
}

bool UiSystem::FocusReachable(Engine& engine) {
    Object* o = focus_.get();
    if (!o || !o->ActiveInHierarchy()) return false;
    const Button* b = o->GetComponent<Button>();
    const InputField* in = o->GetComponent<InputField>();
    const bool takes = (b && b->IsEnabled() && b->interactable && b->focusable) ||
                       (in && in->IsEnabled() && in->interactable);
    const RectTransform* rt = o->GetComponent<RectTransform>();
    Canvas* c = rt ? rt->OwnerCanvas() : nullptr;
    if (!takes || !c) return false;
    Focusable f;
    f.object = o;
    f.canvas = c;
    f.rect = rt->Rect();
    f.px = ToPixels(engine, *c, f.rect);
    f.scroll = EnclosingScroll(o);
    return Reachable(engine, f);
}

void UiSystem::Navigate(Engine& engine, Input& input) {
    if (const Component* c = keyCapture_.get(); c && c->IsActiveAndEnabled()) return;
    // The focus follows a screen that closed (or a dialog that opened) over it to what is on
    // top now.
    auto follow = [&] {
        if (!focusShown_ || FocusReachable(engine)) return;
        std::vector<Focusable> list = Focusables(engine);
        if (Object* was = focus_.get())
            if (InputField* f = was->GetComponent<InputField>(); f && f->focused) f->Blur();
        focus_.reset();
        if (!list.empty()) MoveFocus(&list[static_cast<std::size_t>(DefaultIndex(list))]);
    };
    follow();
    const bool shift = input.KeyHeld("Left Shift") || input.KeyHeld("Right Shift");
    const std::vector<std::string> keys = input.PressedKeys();
    for (const std::string& k : keys) {
        const NavKey nav = Classify(k, shift);
        if (nav.action == NavAction::None || !Act(engine, nav.action)) continue;
        input.ConsumeKey(k);
        if (!nav.alsoTake.empty()) input.ConsumeKey(nav.alsoTake);
        follow();
    }
}

}  // namespace platform
