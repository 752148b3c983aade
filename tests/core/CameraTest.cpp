/*
 * Checks how a camera maps pixels to world points and back, how a tap finds the zone under it,
 * when renderers count as seen, and which camera is the main one. The tests build a fresh engine,
 * and most take their camera from one helper whose view is 9 by 16 world units around the origin,
 * so the expected numbers follow from its edges at 4.5 and 8. Visibility is worked out as frames
 * run, so those tests move objects first, then run frames, then read the counts.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Camera.h"
#include "platform/core/Renderer.h"

using namespace platform;

namespace {

// Counts the changes of visibility, not the frames spent in view, so a repeated or missed callback
// shows as a wrong number.
struct VisibilityProbe : Component {
    int seen = 0, lost = 0;
    void OnBecameVisible() override { ++seen; }
    void OnBecameInvisible() override { ++lost; }
};

// The size of 8 is half the view's height; times the aspect of 0.5625 it gives a half width of
// 4.5. The viewport's 960 pixels over 16 units make 60 pixels to a unit. The camera belongs to its
// object in the engine.
Camera* MakeCamera(Engine& e, bool flipped) {
    Object* o = e.CreateObject("Main Camera");
    o->tag = "MainCamera";
    auto* cam = o->AddComponent<Camera>();
    cam->orthographicSize = 8;
    cam->aspect = 540.f / 960.f;
    cam->viewport = {0, 0, 540, 960};
    cam->flipped = flipped;
    return cam;
}

TEST(Camera, ScreenToWorldAndBackWithTheFlippedView) {
    auto e = test::MakeEngine();
    Camera* cam = MakeCamera(*e, false);
    EXPECT_EQ(Camera::Main(*e), cam);
    Vec2 topLeft = cam->ScreenToWorld({0, 0});
    EXPECT_NEAR(topLeft.x, -4.5f, 1e-4);
    EXPECT_NEAR(topLeft.y, 8, 1e-4);
    cam->flipped = true;  // the second online player's view: the arena turned half a turn
    Vec2 flippedTopLeft = cam->ScreenToWorld({0, 0});
    EXPECT_NEAR(flippedTopLeft.x, 4.5f, 1e-4);
    EXPECT_NEAR(flippedTopLeft.y, -8, 1e-4);
    // Still flipped here, so the way back has to undo the half turn as well as the scale.
    for (Vec2 px : {Vec2{10, 20}, Vec2{270, 480}, Vec2{539, 959}}) {
        Vec2 back = cam->WorldToScreen(cam->ScreenToWorld(px));
        EXPECT_NEAR(back.x, px.x, 1e-3);
        EXPECT_NEAR(back.y, px.y, 1e-3);
    }
    // A letterboxed viewport: pixels outside the arena map outside the view.
    cam->flipped = false;
    // The view's left edge now lies at pixel 100, so that pixel must give what pixel 0 gave
    // before.
    cam->viewport = {100, 0, 540, 960};
    EXPECT_NEAR(cam->ScreenToWorld({100, 480}).x, -4.5f, 1e-4);
}

TEST(Camera, ATapBecomesAWorldPointOnTheRightZone) {
    auto e = test::MakeEngine();
    Camera* cam = MakeCamera(*e, false);
    const int tapLayer = e->physics().NameToLayer("tapZone");
    // Two boxes of 9 by 8 centred at -4 and 4 cover the whole view and meet at y 0.
    for (auto [name, y] : {std::pair{"Zone1", -4.0f}, std::pair{"Zone2", 4.0f}}) {
        Object* z = e->CreateObject(name);
        z->SetPosition({0, y, 0});
        z->SetLayer(tapLayer);
        auto* box = z->AddComponent<BoxCollider2D>();
        box->size = {9, 8};
        box->isTrigger = true;
    }
    // The zero direction makes the ray a point query at the tapped place, and the mask leaves only
    // the tap layer to be hit.
    auto zoneAt = [&](Vec2 px) {
        auto hit = e->physics().Raycast(cam->ScreenToWorld(px), {0, 0}, 20, 1u << tapLayer);
        return hit ? hit.object->name : std::string("none");
    };
    // Pixel 900 is 15 units below the top, at y -7; pixel 60 is at y 7. Flipped, pixel 900 lands
    // at y 7 instead.
    EXPECT_EQ(zoneAt({270, 900}), "Zone1");  // bottom of the screen: player 1
    EXPECT_EQ(zoneAt({270, 60}), "Zone2");
    cam->flipped = true;
    EXPECT_EQ(zoneAt({270, 900}), "Zone2") << "the flipped view puts the other zone at the bottom";
}

TEST(Camera, VisibilityFlagsFollowAnObjectAcrossTheViewEdge) {
    auto e = test::MakeEngine();
    MakeCamera(*e, false);
    Object* o = e->CreateObject("Rock");
    auto* r = o->AddComponent<Renderer>();
    r->bounds = {0.5f, 0.5f};
    auto* probe = o->AddComponent<VisibilityProbe>();
    test::Frames(*e, 2);
    EXPECT_TRUE(r->isVisible);
    EXPECT_EQ(probe->seen, 1);
    o->SetPosition({5.0f, 0, 0});  // its half diagonal (0.71) still reaches over the edge at 4.5
    test::Frames(*e, 1);
    EXPECT_TRUE(r->isVisible);
    // Now 5.3 less 0.71 is 4.59, past the edge at 4.5.
    o->SetPosition({5.3f, 0, 0});
    test::Frames(*e, 1);
    EXPECT_FALSE(r->isVisible);
    EXPECT_EQ(probe->lost, 1);
    // Back inside the view, whose top is at 8, which must count as a second appearance.
    o->SetPosition({0, 7, 0});
    test::Frames(*e, 1);
    EXPECT_EQ(probe->seen, 2);
}

// The engine keeps its list of renderers between frames: renderers switched off, added or
// destroyed since are followed all the same.
TEST(Camera, VisibilityFollowsRenderersSwitchedOffAddedAndDestroyed) {
    auto e = test::MakeEngine();
    MakeCamera(*e, false);
    auto rock = [&](const char* name, Vec3 at) {
        Object* o = e->CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<Renderer>();
        return std::pair{o, o->AddComponent<VisibilityProbe>()};
    };
    auto [a, pa] = rock("A", {0, 0, 0});
    auto [b, pb] = rock("B", {0, 1, 0});
    test::Frames(*e, 2);
    ASSERT_EQ(pa->seen, 1);
    ASSERT_EQ(pb->seen, 1);
    // Two ways to switch a renderer off: the component alone for A, the whole object for B. Both
    // are then moved far above the view.
    a->GetComponent<Renderer>()->SetEnabled(false);
    b->SetActive(false);
    a->SetPosition({0, 20, 0});
    b->SetPosition({0, 20, 0});
    test::Frames(*e, 1);
    EXPECT_EQ(pa->lost + pb->lost, 0) << "a renderer switched off is not looked at";
    a->GetComponent<Renderer>()->SetEnabled(true);
    b->SetActive(true);
    auto [c, pc] = rock("C", {0, -1, 0});
    // A's renderer is on again and out of view, but A goes before a frame runs, so it must not
    // report being lost; B, in the same place, must.
    e->Destroy(a);
    test::Frames(*e, 1);
    EXPECT_EQ(pb->lost, 1);
    test::Frames(*e, 1);
    EXPECT_EQ(pc->seen, 1) << "a renderer added later is looked at from its start";
    EXPECT_EQ(pa->lost, 0) << "nor is one of an object destroyed";
}

TEST(Camera, MainIsTheFirstActiveTaggedCameraElseTheFirstActiveOne) {
    auto e = test::MakeEngine();
    EXPECT_EQ(Camera::Main(*e), nullptr);
    Camera* plain = e->CreateObject("Plain")->AddComponent<Camera>();
    Camera* other = e->CreateObject("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(*e), plain);
    Camera* tagged = MakeCamera(*e, false);
    Camera* second = MakeCamera(*e, false);
    EXPECT_EQ(Camera::Main(*e), tagged);
    // An inactive object and, below, a disabled component both take a camera out of the choice.
    tagged->object()->SetActive(false);
    EXPECT_EQ(Camera::Main(*e), second);
    second->SetEnabled(false);
    EXPECT_EQ(Camera::Main(*e), plain);
    // The plain camera is older than the other tagged ones, so once tagged it wins even with the
    // second switched on again.
    plain->object()->tag = "MainCamera";  // tags may change at any time
    second->SetEnabled(true);
    EXPECT_EQ(Camera::Main(*e), plain);
    // Destruction is carried out in the frame, so one has to run before asking again.
    e->Destroy(plain->object());
    test::Frames(*e, 1);
    EXPECT_EQ(Camera::Main(*e), second);
    // With no active camera tagged, the oldest active one is taken: Other, created before the
    // second.
    second->object()->tag.clear();
    EXPECT_EQ(Camera::Main(*e), other);
}

}  // namespace
