#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"
#include "platform/view/RegisterView.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/ViewResources.h"
#include "platform/view/WorldPainter.h"

using namespace platform;

// The pictures of every template are rasterised up front, at the size they are drawn, so the
// first time such a sprite appears nothing is rasterised.
TEST(WarmPictures, TemplateSpritesAreReadyBeforeTheyAppear) {
    RegisterViewComponents(ComponentRegistry::Get());
    EngineConfig cfg;
    cfg.resourceDir = SPINSHOT_TEST_DATA "/view";
    Engine e(cfg);
    RendererOptions ro;
    ro.headless = true;
    std::string err;
    auto r = Renderer2D::Create(ro, &err);
    ASSERT_TRUE(r) << err;
    EXPECT_EQ(WarmPictures(e, *r), 1);
    const int warmed = r->Textures().Rasterised();
    EXPECT_EQ(warmed, 1);

    Object* dot = e.Instantiate("Things/Dot");
    ASSERT_NE(dot, nullptr);
    e.Tick(e.Config().frameStep);
    r->BeginFrame({0, 0, 0, 1});
    PaintWorld(e, *r);
    r->EndFrame();
    EXPECT_EQ(r->LastFrameStats().quads, 1) << "the dot was drawn";
    EXPECT_EQ(r->Textures().Rasterised(), warmed) << "the drawn sprite found its picture ready";
}
