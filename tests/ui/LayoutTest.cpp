/*
 * Checks how anchors, pivots, scale and window size turn into rectangles, touch targets and object
 * positions. Each test sets up a Rig with a 540 x 960 canvas, y growing downwards, and compares
 * the results with numbers worked out by hand. The first two tests read Rect() without running a
 * frame, the resize test calls Layout itself for each window size, and the last runs a whole frame
 * before it reads positions.
 */
#include <gtest/gtest.h>

#include "UiRig.h"
#include "platform/ui/Button.h"

namespace {

using platform::RectTransform;
using platform::UiRect;
using platform::Vec2;
using uitest::Rig;

void ExpectRect(const UiRect& r, UiRect want) {
    EXPECT_NEAR(r.x, want.x, 1e-3f);
    EXPECT_NEAR(r.y, want.y, 1e-3f);
    EXPECT_NEAR(r.w, want.w, 1e-3f);
    EXPECT_NEAR(r.h, want.h, 1e-3f);
}

// One row of the table. Anchors are fractions of the parent rectangle and pivot is a fraction of
// the element itself; position and size are in canvas units. Size is added to the span between the
// anchors, so a negative value insets a stretched element. In the last row the width is 540 - 100
// = 440, the pivot lies at 540 - 5 = 535, and the left edge is 535 - 440 = 95.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    UiRect want;  // inside a 540 x 960 canvas
};

TEST(UiLayout, AnchorsPivotAndSizeTable) {
    const LayoutCase cases[] = {
        {"centred fixed", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {220, 460, 100, 40}},
        {"top-left corner, pivot top-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 40}, {10, 20, 100, 40}},
        {"bottom-right corner, pivot bottom-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {100, 40},
         {430, 900, 100, 40}},
        {"pivot shifts a fixed element", {0.5f, 0}, {0.5f, 0}, {0, 1}, {0, 100}, {80, 50}, {270, 50, 80, 50}},
        {"full stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}, {20, 50, 500, 860}},
        {"stretch across the top band", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}, {0, 30, 540, 120}},
        {"stretch with pivot moves the span",
         {0, 0.5f},
         {1, 0.5f},
         {1, 0.5f},
         {-5, 0},
         {-100, 60},
         {95, 450, 440, 60}},
    };
    for (const LayoutCase& c : cases) {
        // The checks sit in ExpectRect, so a failure there needs the row's name to be traceable.
        SCOPED_TRACE(c.name);
        Rig rig;
        auto* rt = rig.engine->CreateObject("E", rig.canvasObject)->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        ExpectRect(rt->Rect(), c.want);
        EXPECT_EQ(rt->OwnerCanvas(), rig.canvas);
    }
}

TEST(UiLayout, NestedElementsFollowParentRectAndScale) {
    Rig rig;
    platform::Object* panel = rig.Element("Panel", {270, 480}, {400, 200});
    auto* child = rig.engine->CreateObject("Fill", panel)->AddComponent<RectTransform>();
    child->anchorMin = {0, 0};
    child->anchorMax = {1, 1};
    child->sizeDelta = {-20, -20};
    // A plain object in between passes its parent's rectangle on.
    platform::Object* group = rig.engine->CreateObject("Group", panel);
    auto* corner = rig.engine->CreateObject("Corner", group)->AddComponent<RectTransform>();
    corner->anchorMin = corner->anchorMax = {1, 0};
    corner->pivot = {1, 0};
    corner->sizeDelta = {30, 30};

    // The panel covers 70..470 by 380..580. The fill loses 10 units on each side, and the corner
    // hangs from the panel's top right at (470, 380).
    ExpectRect(child->Rect(), {80, 390, 380, 180});
    ExpectRect(corner->Rect(), {440, 380, 30, 30});

    // Scaling the panel about its pivot (its centre) scales what it holds.
    panel->SetLocalScale({1.5f, 1.5f, 1});
    ExpectRect(panel->GetComponent<RectTransform>()->Rect(), {-30, 330, 600, 300});
    // The inset grows with the panel: 10 x 1.5 = 15, so the left edge is -30 + 15.
    ExpectRect(child->Rect(), {-15, 345, 570, 270});
    EXPECT_FLOAT_EQ(child->ParentCanvasScale().x, 1.5f);
}

TEST(UiLayout, ScreenCanvasFitsTheWindowAndInputFollowsResize) {
    Rig rig(540, 960);
    platform::Object* b = rig.Element("Button", {270, 880}, {200, 80});
    auto* button = b->AddComponent<platform::Button>();
    int clicks = 0;
    button->onClick = [&] { ++clicks; };

    struct Window {
        int w, h;
        float scale;
        Vec2 offset;
    };
    // The scale is the smaller of width / 540 and height / 960, and the space left over is split
    // evenly. For 270 x 960 that is 0.5, the canvas is 480 high, and (960 - 480) / 2 = 240 lies
    // above it.
    const Window windows[] = {{540, 960, 1, {0, 0}},
                              {1080, 1920, 2, {0, 0}},
                              {1000, 960, 1, {230, 0}},
                              {540, 1200, 1, {0, 120}},
                              {270, 960, 0.5f, {0, 240}}};
    for (const Window& w : windows) {
        SCOPED_TRACE(std::to_string(w.w) + "x" + std::to_string(w.h));
        rig.ui.Layout(*rig.engine, w.w, w.h);
        EXPECT_FLOAT_EQ(rig.canvas->scale, w.scale);
        EXPECT_FLOAT_EQ(rig.canvas->screenOffset.x, w.offset.x);
        EXPECT_FLOAT_EQ(rig.canvas->screenOffset.y, w.offset.y);
        const Vec2 centre = rig.canvas->CanvasToScreen({270, 880});
        EXPECT_TRUE(rig.ui.TouchOverInterface(*rig.engine, centre));
        // The button spans y 840 to 920, so 780 is bare canvas, which must not claim the touch.
        EXPECT_FALSE(rig.ui.TouchOverInterface(*rig.engine, rig.canvas->CanvasToScreen({270, 780})));
    }

    // A tap at the button's new place after a resize clicks it.
    Rig wide(1000, 960);
    platform::Object* wb = wide.Element("Button", {270, 880}, {200, 80});
    int wideClicks = 0;
    wb->AddComponent<platform::Button>()->onClick = [&] { ++wideClicks; };
    wide.Tap({270, 880});  // where it would be without the letterbox: left of it
    EXPECT_EQ(wideClicks, 0);
    // The letterbox adds 230 pixels on the left: 270 + 230 = 500.
    wide.Tap({500, 880});
    EXPECT_EQ(wideClicks, 1);
}

TEST(UiLayout, TransformsFollowTheirElements) {
    Rig rig;
    platform::Object* a = rig.Element("A", {100, 200}, {50, 50});
    platform::Object* b = rig.Element("B", {10, 10}, {20, 20}, a);  // anchored at A's top-left
    rig.Frame();
    EXPECT_NEAR(a->Position().x, 100, 1e-3f);
    // Object positions have y pointing up, so the canvas y changes sign.
    EXPECT_NEAR(a->Position().y, -200, 1e-3f);
    // A's top-left corner is (75, 175), and B's centre lies 10 further along both axes.
    EXPECT_NEAR(b->Position().x, 85, 1e-3f);
    EXPECT_NEAR(b->Position().y, -185, 1e-3f);

    // A world canvas places its elements in the arena: centred on the canvas object,
    // worldUnitsPerPixel apart, turned with it.
    platform::Object* wc = rig.engine->CreateObject("World");
    auto* canvas = wc->AddComponent<platform::Canvas>();
    canvas->worldSpace = true;
    canvas->referenceSize = {200, 100};
    canvas->worldUnitsPerPixel = 0.01f;
    wc->SetPosition({3, 4, 0});
    wc->SetRotation(180);
    platform::Object* e = rig.engine->CreateObject("E", wc);
    auto* rt = e->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {150, 50};
    rt->sizeDelta = {10, 10};
    rig.Frame();
    // The element is 50 units right of the canvas centre (100, 50), which is 0.5 in the world; the
    // half turn puts it to the left.
    EXPECT_NEAR(e->Position().x, 3 - 0.5f, 1e-4f);
    EXPECT_NEAR(e->Position().y, 4, 1e-4f);
}

}  // namespace
