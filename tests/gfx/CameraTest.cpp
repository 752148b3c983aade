#include <gtest/gtest.h>

#include "platform/gfx/Camera.h"

namespace platform {
namespace {

struct CameraCase {
    const char* name;
    float flip;       // projection scale on x and y
    Float2 position;  // camera position
    Viewport vp;
};

class CameraRoundTrip : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraRoundTrip, ScreenToWorldInvertsWorldToScreen) {
    const CameraCase& c = GetParam();
    ViewCamera cam;
    cam.orthographicSize = 5.f;
    cam.aspect = c.vp.w / c.vp.h;
    cam.position = c.position;
    cam.scaleX = cam.scaleY = c.flip;
    for (Float2 w : {Float2{0.f, 0.f}, Float2{2.5f, -4.f}, Float2{-1.25f, 3.75f}, Float2{10.f, 10.f}}) {
        const Float2 s = cam.WorldToScreen(w, c.vp);
        const Float2 back = cam.ScreenToWorld(s, c.vp);
        EXPECT_NEAR(back.x, w.x, 1e-4f) << c.name;
        EXPECT_NEAR(back.y, w.y, 1e-4f) << c.name;
    }
    // The camera position is always the viewport centre.
    const Float2 centre = cam.WorldToScreen(c.position, c.vp);
    EXPECT_NEAR(centre.x, c.vp.x + c.vp.w / 2, 1e-3f);
    EXPECT_NEAR(centre.y, c.vp.y + c.vp.h / 2, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRoundTrip,
    ::testing::Values(CameraCase{"plain", 1.f, {0.f, 0.f}, {0.f, 0.f, 540.f, 960.f}},
                      CameraCase{"flipped", -1.f, {0.f, 0.f}, {0.f, 0.f, 540.f, 960.f}},
                      CameraCase{"moved", 1.f, {3.f, -2.f}, {0.f, 0.f, 540.f, 960.f}},
                      CameraCase{
                          "flipped moved letterboxed", -1.f, {-1.f, 4.f}, {130.f, 0.f, 540.f, 960.f}}));

TEST(Camera, MapsViewEdgesToScreenEdgesAndFlipTurnsTheView) {
    ViewCamera cam;
    cam.orthographicSize = 5.f;
    const Viewport vp{0.f, 0.f, 540.f, 960.f};
    cam.aspect = vp.w / vp.h;
    // Top-left world corner of the view lands on the top-left pixel.
    Float2 s = cam.WorldToScreen({-cam.HalfWidth(), 5.f}, vp);
    EXPECT_NEAR(s.x, 0.f, 1e-3f);
    EXPECT_NEAR(s.y, 0.f, 1e-3f);
    EXPECT_NEAR(cam.PixelsPerUnit(vp), 96.f, 1e-4f);

    // With the (-1, -1, 1) projection the world's top-left is the screen's bottom-right.
    cam.scaleX = cam.scaleY = -1.f;
    s = cam.WorldToScreen({-cam.HalfWidth(), 5.f}, vp);
    EXPECT_NEAR(s.x, 540.f, 1e-3f);
    EXPECT_NEAR(s.y, 960.f, 1e-3f);
    // A tap at the top of the flipped screen is in the lower half of the world.
    EXPECT_LT(cam.ScreenToWorld({270.f, 10.f}, vp).y, -4.f);
}

TEST(Camera, SeesCircleAtTheViewEdge) {
    ViewCamera cam;
    cam.orthographicSize = 5.f;
    cam.aspect = 0.5f;  // half width 2.5
    EXPECT_TRUE(cam.SeesCircle({0.f, 0.f}, 0.1f));
    EXPECT_TRUE(cam.SeesCircle({2.9f, 0.f}, 0.5f));   // reaches in by 0.1
    EXPECT_FALSE(cam.SeesCircle({3.1f, 0.f}, 0.5f));  // just outside
    EXPECT_FALSE(cam.SeesCircle({0.f, -5.6f}, 0.5f));
}

TEST(FitViewport, LetterboxesToKeepTheArenaAspect) {
    struct Case {
        int w, h;
        Viewport want;
    };
    const float aspect = 540.f / 960.f;
    for (const Case& c : {Case{540, 960, {0.f, 0.f, 540.f, 960.f}},
                          Case{800, 960, {130.f, 0.f, 540.f, 960.f}},   // wide: bars left and right
                          Case{540, 1200, {0.f, 120.f, 540.f, 960.f}},  // tall: bars top and bottom
                          Case{1080, 1920, {0.f, 0.f, 1080.f, 1920.f}}}) {
        const Viewport v = FitViewport(c.w, c.h, aspect);
        EXPECT_FLOAT_EQ(v.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(v.h, c.want.h) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace platform
