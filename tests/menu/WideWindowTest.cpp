// A landscape window: the menu's sky and the arenas' starfield fill its width, while the game
// keeps seeing the arena it always plays in (the camera's aspect and viewport are the
// portrait arena's, so planets, hazards and taps land where they do in a portrait window).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "MenuTestSupport.h"
#include "platform/core/Camera.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/WorldPainter.h"

namespace {

// Whether a world point lies on a sprite drawn below the camera's fill order.
bool OnBackground(platform::Engine& e, const platform::Camera& cam, platform::Vec2 p) {
    for (platform::SpriteRenderer* s : e.FindAll<platform::SpriteRenderer>()) {
        if (s->sortingOrder >= cam.fillBelowOrder) continue;
        const platform::Vec3 at = s->object()->Position(), k = s->object()->LossyScale();
        const float hw = 0.5f * s->size.x * std::abs(k.x), hh = 0.5f * s->size.y * std::abs(k.y);
        if (std::abs(p.x - at.x) <= hw && std::abs(p.y - at.y) <= hh) return true;
    }
    return false;
}

TEST(WideWindow, TheSkyFillsALandscapeWindowAndTheGameStillSeesThePortraitArena) {
    struct Case {
        const char* scene;
        int w, h;
        bool veiled;  // the sides beyond the arena are darkened where play does not reach
    };
    const Case cases[] = {{"Lobby", 960, 540, false},      {"Lobby", 1280, 720, false},
                          {"Fight2Local", 960, 540, true}, {"Fight2AI", 1280, 720, true},
                          {"Fight4Local", 960, 540, true}, {"Fight2Local", 540, 960, true}};
    platform::RendererOptions ro;
    ro.headless = true;
    std::string err;
    auto r = platform::Renderer2D::Create(ro, &err);
    ASSERT_TRUE(r) << err;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        menutest::MenuRig rig;
        rig.engine->LoadSceneNow(c.scene);
        rig.Frames(2);
        platform::Camera* cam = platform::Camera::Main(*rig.engine);
        ASSERT_NE(cam, nullptr);
        SDL_SetWindowSize(r->Window(), c.w, c.h);
        platform::SyncCamera(*rig.engine, *r);

        const float arenaW = std::round(c.h * 540.0f / 960.0f);
        const bool portrait = c.w * 960 <= c.h * 540;
        EXPECT_NEAR(cam->aspect, 540.0f / 960.0f, 0.002f)
            << "the game's view keeps the arena's shape (to a pixel)";
        EXPECT_FLOAT_EQ(cam->viewport.w, portrait ? static_cast<float>(c.w) : arenaW);
        EXPECT_FLOAT_EQ(r->ViewViewport().w, static_cast<float>(c.w)) << "the drawn view takes the width";
        EXPECT_EQ(cam->sideShade > 0, c.veiled);
        // The window's middle is the arena's, as in a letterboxed window.
        const platform::Vec2 mid = cam->ScreenToWorld({c.w * 0.5f, c.h * 0.5f});
        EXPECT_NEAR(mid.x, cam->Center().x, 0.03f);  // to a pixel

        // The starfield covers the whole widened view: its edges and corners.
        const float hw = cam->orthographicSize * r->MainCamera().aspect, hh = cam->orthographicSize;
        const platform::Vec2 o = cam->Center();
        for (int i = 0; i <= 20; ++i) {
            const float t = -1 + i * 0.1f;
            for (platform::Vec2 p :
                 {platform::Vec2{o.x + t * hw, o.y + hh}, platform::Vec2{o.x + t * hw, o.y - hh},
                  platform::Vec2{o.x - hw, o.y + t * hh}, platform::Vec2{o.x + hw, o.y + t * hh}})
                EXPECT_TRUE(OnBackground(*rig.engine, *cam, p)) << "no sky at " << p.x << ", " << p.y;
        }
    }
}

}  // namespace
