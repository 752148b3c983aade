/*
 * Turns touches and typed text into clicks, text focus and scrolling, and keeps canvases fitted to
 * the window. HandleInput drives the input side: a new touch is hit-tested and stored in presses_
 * under its id, along with the button, field and scroll area found from the hit element upward.
 * Later phases of that touch act on the stored record instead of searching for handlers again. Hit
 * testing reads the canvases' fitted rectangles, so Layout or FitCanvases has to run first after
 * the window changes size.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

namespace platform {

namespace {

template <class T>
T* EnabledOn(const Object* o) {
    T* c = o->GetComponent<T>();
    return c && c->IsEnabled() ? c : nullptr;
}

// Elements that catch touches; text labels and plain containers let them through.
bool TakesTouches(const Object* o) {
    if (const Image* img = EnabledOn<Image>(o); img && img->raycastTarget) return true;
    // These catch touches even when they are not interactable, so a disabled-looking button still
    // shields whatever lies beneath it.
    return EnabledOn<Button>(o) || EnabledOn<InputField>(o) || EnabledOn<ScrollRect>(o);
}

// An object counts as inside itself, and a null object is inside nothing, which is how Ended
// treats a release over empty space.
bool IsInside(const Object* o, const Object* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

void RegisterUiComponents(ComponentRegistry& r) {
    r.Add<RectTransform>("RectTransform");
    r.Add<Canvas>("Canvas");
    r.Add<Text>("Text");
    r.Add<Image>("Image");
    r.Add<Bar>("Bar");
    r.Add<Button>("Button");
    r.Add<InputField>("InputField");
    r.Add<ScrollRect>("ScrollRect");
}

UiSystem* UiSystem::Current() { return current_; }

void UiSystem::Layout(Engine& engine, int windowW, int windowH) {
    // Fitting comes first so that the transforms are placed from this window's size, not the last
    // one's.
    FitCanvases(engine, windowW, windowH);
    for (Canvas* c : engine.FindAll<Canvas>()) SyncUiTransforms(c->object());
}

void UiSystem::FitCanvases(Engine& engine, int windowW, int windowH) {
    engine.FindAllInto(canvases_, true);  // every frame: the list keeps its room
    for (Canvas* c : canvases_)
        if (!c->worldSpace) c->FitToWindow(windowW, windowH);
}

Vec2 UiSystem::ToCanvas(Engine& engine, const Canvas& c, Vec2 px) const {
    if (!c.worldSpace) return c.ScreenToCanvas(px);
    const Camera* cam = Camera::Main(engine);
    // Without a camera or a usable scale the point is put far outside any ordinary rectangle, so
    // nothing is hit and nothing is divided by zero.
    if (!cam || c.worldUnitsPerPixel == 0) return {-1e9f, -1e9f};
    const Vec2 local = c.object()->InverseTransformPoint(cam->ScreenToWorld(px));
    // Moves the origin from the centre to the top left and flips y: local (0.5, 0.25) at 0.01 per
    // pixel on a 200 by 100 canvas gives (150, 25).
    return {local.x / c.worldUnitsPerPixel + 0.5f * c.referenceSize.x,
            -local.y / c.worldUnitsPerPixel + 0.5f * c.referenceSize.y};
}

// Goes through the canvases from last drawn to first and stops at the first with a hit, so the
// topmost canvas wins. canvasOut is written only on a hit; callers set it beforehand.
Object* UiSystem::HitTest(Engine& engine, Vec2 px, Canvas** canvasOut) {
    const std::vector<Canvas*> canvases = CanvasesInDrawOrder(engine);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        const Vec2 at = ToCanvas(engine, *c, px);
        Object* top = nullptr;
        VisitCanvas(*c, [&](const UiNode& n) {
            if (!n.visible || (n.clipped && !n.clip.Contains(at))) return;
            if (UiNodeContains(n, at) && TakesTouches(n.object)) top = n.object;  // later is on top
        });
        if (top) {
            if (canvasOut) *canvasOut = c;
            return top;
        }
    }
    return nullptr;
}

bool UiSystem::TouchOverInterface(Engine& engine, Vec2 windowPx) {
    return HitTest(engine, windowPx) != nullptr;
}

bool UiSystem::TouchConsumed(int touchId) const {
    auto it = presses_.find(touchId);
    return it != presses_.end() && it->second.overInterface;
}

// Records a press even when nothing was hit, with overInterface false. A button inside a list
// stores both handlers, and Moved later decides whether the touch is a tap or a drag.
void UiSystem::Began(Engine& engine, int id, Vec2 px) {
    Canvas* canvas = nullptr;
    Object* hit = HitTest(engine, px, &canvas);
    Press p;
    p.start = p.last = px;
    p.overInterface = hit != nullptr;
    p.canvas = MakeRef(canvas);
    focusShown_ = false;  // a finger or the mouse is in use: no focus ring until the next key
    bool buttonSeen = false, fieldSeen = false;
    for (Object* o = hit; o; o = o->Parent()) {
        // Only the nearest handler of each kind counts, even when it does not react.
        if (Button* b = EnabledOn<Button>(o); b && !buttonSeen) {
            buttonSeen = true;
            if (b->interactable) p.button = MakeRef(b);
        }
        if (InputField* f = EnabledOn<InputField>(o); f && !fieldSeen) {
            fieldSeen = true;
            if (f->interactable) p.field = MakeRef(f);
        }
        if (ScrollRect* s = EnabledOn<ScrollRect>(o); s && !p.scroll) {
            p.scroll = MakeRef(s);
            s->velocity = {};  // a finger on the list stops its glide
        }
        // The canvas object's own handlers have been looked at by now; those of anything above it
        // are left out.
        if (o->GetComponent<Canvas>()) break;
    }
    // A tap anywhere else ends editing.
    for (InputField* f : engine.FindAll<InputField>())
        if (f->focused && f != p.field.get()) f->Blur();
    presses_[id] = p;
}

void UiSystem::Moved(Engine& engine, Press& p, Vec2 px) {
    ScrollRect* sr = p.scroll.get();
    Canvas* canvas = p.canvas.get();
    // Without a scroll area a press never becomes a drag, so the finger may wander and still click
    // if it is lifted over the button.
    if (!sr || !canvas) return;
    Vec2 from = p.last;
    if (!p.dragging) {
        if (Vec2::Distance(px, p.start) < dragThreshold) return;
        // The press turns into a drag: it no longer clicks or focuses.
        p.dragging = true;
        p.button.reset();
        p.field.reset();
        sr->dragging = true;
        // The first step covers the whole way from the start, so the list catches up with the
        // finger: from 100 to 112 it moves by 12 pixels' worth.
        from = p.start;
    }
    const Vec2 delta = ToCanvas(engine, *canvas, px) - ToCanvas(engine, *canvas, from);
    p.last = px;
    // Asked before MoveBy changes the position. Only this clamped part feeds the speed, while
    // MoveBy gets the full delta.
    const Vec2 applied = sr->ClampDelta(delta);
    if (delta.x != 0 || delta.y != 0) sr->MoveBy(delta);
    // Release speed: a running average of the recent moves, in canvas units per second.
    const double dtd = engine.UnscaledDeltaTime();
    const float dt = dtd > 0 ? static_cast<float>(dtd) : 1.0f / 60.0f;
    // From rest, a steady 600 gives 300, 450, 525. A stationary finger also comes through here
    // with no movement, halving the speed each frame, so holding still before release kills the
    // glide.
    sr->velocity = sr->velocity * 0.5f + (applied / dt) * 0.5f;
}

void UiSystem::Ended(Engine& engine, Press& p, Vec2 px) {
    if (p.dragging) {
        // Applies the last stretch before release; the speed left over is kept only for lists with
        // inertia.
        Moved(engine, p, px);
        if (ScrollRect* sr = p.scroll.get()) {
            sr->dragging = false;
            if (!sr->inertia) sr->velocity = {};
        }
        return;
    }
    Object* hit = (p.button || p.field) ? HitTest(engine, px) : nullptr;
    // The release must land on the same button or something inside it, such as its label; sliding
    // off cancels the click.
    if (Button* b = p.button.get(); b && IsInside(hit, b->object())) b->Click();
    if (InputField* f = p.field.get(); f && IsInside(hit, f->object())) f->Focus();
}

void UiSystem::HandleInput(Engine& engine, Input& input) {
    // Touches that ended last frame were kept so that TouchConsumed still answered then.
    for (auto it = presses_.begin(); it != presses_.end();)
        it = it->second.finished ? presses_.erase(it) : std::next(it);
    for (const Touch& t : input.Touches()) {
        const Vec2 px{t.x, t.y};
        if (t.phase == TouchPhase::Began) {
            Began(engine, t.id, px);
            continue;
        }
        auto it = presses_.find(t.id);
        // Skips touches that have no recorded beginning or are already over.
        if (it == presses_.end() || it->second.finished) continue;
        Press& p = it->second;
        switch (t.phase) {
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                Moved(engine, p, px);
                break;
            case TouchPhase::Ended:
                Ended(engine, p, px);
                p.finished = true;
                break;
            case TouchPhase::Canceled:
                // A cancelled touch clicks and focuses nothing; it only frees the list it was
                // dragging.
                if (ScrollRect* sr = p.scroll.get(); sr && p.dragging) sr->dragging = false;
                p.finished = true;
                break;
            case TouchPhase::Began:
                break;
        }
    }
    // Runs after the touches, so a field focused by this frame's tap already receives this frame's
    // text.
    for (InputField* f : engine.FindAll<InputField>())
        if (f->focused) f->Type(input.TextTyped(), input.Backspaces());
    Navigate(engine, input);  // Enter ends editing there
}

}  // namespace platform
