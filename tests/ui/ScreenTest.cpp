// A screen declared in scene data: its bindings run, and a headless render of it is a
// picture. This file draws, so it stays away from the interface Image header (the raster
// picture type of the renderer has the same name).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "UiRig.h"
#include "platform/core/Reflect.h"
#include "platform/gfx/PngFile.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/ShapeLibrary.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace {

using platform::Vec2;
using uitest::Rig;

class ClickCounter : public platform::Component {
  public:
    int clicks = 0;
    std::vector<std::string> arguments;
    std::string name;
    static void Reflect(platform::Fields<ClickCounter>&) {}
    void Reset() { clicks = 0; }
    void Count(const std::string& arg) {
        ++clicks;
        arguments.push_back(arg);
    }
};

struct ScreenRig : Rig {
    ScreenRig() {
        platform::ComponentRegistry::Get().Add<ClickCounter>("ClickCounter");
        platform::UiActions::Register<ClickCounter>(
            "ClickCounter.Count", [](ClickCounter& c, const std::string& a) { c.Count(a); });
        platform::UiActions::Register<ClickCounter>(
            "ClickCounter.Named", [](ClickCounter& c, const std::string& a) { c.name = a; });
        platform::UiActions::Register<ClickCounter>("ClickCounter.Reset", &ClickCounter::Reset);
        engine->LoadSceneNow("UiScreen");
        menu = engine->FindObject("Menu");
        counter = menu->GetComponent<ClickCounter>();
        canvasObject = menu;
        canvas = menu->GetComponent<platform::Canvas>();
    }
    Vec2 Centre(const char* path) {
        return menu->Find(path)->GetComponent<platform::RectTransform>()->Rect().Center();
    }
    platform::Object* menu;
    ClickCounter* counter;
};

TEST(UiScreen, SceneBindingsRunOnClickAndEndEdit) {
    ScreenRig rig;
    ASSERT_NE(rig.counter, nullptr);
    rig.Tap(rig.Centre("Panel/Online"));  // not interactive
    EXPECT_EQ(rig.counter->clicks, 0);
    rig.Tap(rig.Centre("Panel/Play"));
    EXPECT_EQ(rig.counter->clicks, 2);
    EXPECT_EQ(rig.counter->arguments, (std::vector<std::string>{"", "play"}));

    rig.Tap(rig.Centre("Panel/Nick"));
    rig.Frame({platform::InputEvent::Typed("Ada")});
    rig.Tap(rig.Centre("Panel/Title"));  // a label: ends editing but clicks nothing
    EXPECT_EQ(rig.counter->name, "Ada");
    EXPECT_EQ(rig.counter->clicks, 2);

    // Calls with a missing handler or target are skipped; the others still run.
    platform::UiCall unknown{rig.menu->ref(), "ClickCounter.Nothing", ""};
    platform::UiCall gone{platform::Ref<platform::Object>(), "ClickCounter.Reset", ""};
    platform::UiCall reset{rig.menu->ref(), "ClickCounter.Reset", ""};
    platform::UiActions::Run({unknown, gone, reset}, "", "test");
    EXPECT_EQ(rig.counter->clicks, 0);
}

TEST(UiScreen, HeadlessRenderIsAPicture) {
    ScreenRig rig;
    platform::ShapeLibrary shapes;
    ASSERT_GT(shapes.LoadFolder(SPINSHOT_RESOURCE_DIR "/Shapes"), 0);
    rig.ui.SetShapes(&shapes);
    platform::RendererOptions o;
    o.headless = true;
    std::string err;
    auto r = platform::Renderer2D::Create(o, &err);
    ASSERT_TRUE(r) << err;

    rig.Tap(rig.Centre("Panel/Nick"));  // focused: drawn with its caret and outline
    rig.ui.Layout(*rig.engine, r->OutputWidth(), r->OutputHeight());
    r->BeginFrame({0.f, 0.f, 0.f, 1.f});
    rig.ui.Draw(*rig.engine, *r);
    r->EndFrame();
    EXPECT_GT(r->LastFrameStats().quads, 10);
    const platform::RasterImage shot = r->ReadPixels();
    r->Present();
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "ui_screen.png").string();
    EXPECT_TRUE(platform::WritePng(path, shot, &err)) << err;

    std::size_t distinct = 0;
    for (std::size_t i = 4; i < shot.rgba.size(); i += 4)
        if (std::memcmp(&shot.rgba[i], &shot.rgba[0], 4) != 0) ++distinct;
    EXPECT_GT(distinct, shot.rgba.size() / 4 / 10) << "the panel alone covers most of the screen";

    auto at = [&](Vec2 c) { return shot.Pixel(static_cast<int>(c.x), static_cast<int>(c.y)); };
    auto brightness = [](const uint8_t* p) { return p[0] + p[1] + p[2]; };
    // The play button is blue, the disabled one darker than the colour it was given.
    const uint8_t* play = at(rig.Centre("Panel/Play") + Vec2{-110, 0});
    EXPECT_GT(play[2], play[0] + 60);
    const uint8_t* online = at(rig.Centre("Panel/Online") + Vec2{-110, 0});
    EXPECT_LT(online[1], static_cast<int>(0.7 * 255 * 0.85));
    // The health bar is filled up to 65 %: green on the left, dark on the right.
    const platform::UiRect bar =
        rig.menu->Find("Panel/Health")->GetComponent<platform::RectTransform>()->Rect();
    const uint8_t* full = at({bar.x + bar.w * 0.3f, bar.y + bar.h * 0.5f});
    const uint8_t* empty = at({bar.x + bar.w * 0.85f, bar.y + bar.h * 0.5f});
    EXPECT_GT(full[1], full[0] + 80);
    EXPECT_GT(brightness(full), brightness(empty) + 150);
}

TEST(UiScreen, WorldCanvasIsDrawnAtItsObjectAndTurnsWithIt) {
    Rig rig;
    rig.canvasObject->SetActive(false);
    platform::Object* wc = rig.engine->CreateObject("BonusCanvas");
    auto* canvas = wc->AddComponent<platform::Canvas>();
    canvas->worldSpace = true;
    canvas->referenceSize = {200, 40};
    canvas->worldUnitsPerPixel = 0.01f;
    wc->SetRotation(180);  // the top player's display reads upside down
    platform::Object* e = rig.engine->CreateObject("Energy", wc);
    auto* rt = e->AddComponent<platform::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* bar = e->AddComponent<platform::Bar>();
    bar->value = 50;

    platform::RendererOptions o;
    o.headless = true;
    std::string err;
    auto r = platform::Renderer2D::Create(o, &err);
    ASSERT_TRUE(r) << err;
    r->MainCamera().orthographicSize = 5;  // 96 pixels per world unit: the bar is 192 x 38
    rig.ui.Layout(*rig.engine, r->OutputWidth(), r->OutputHeight());
    r->BeginFrame({0.f, 0.f, 0.f, 1.f});
    rig.ui.Draw(*rig.engine, *r);
    r->EndFrame();
    const platform::RasterImage shot = r->ReadPixels();
    r->Present();
    ASSERT_EQ(shot.width, 540);
    const uint8_t* right = shot.Pixel(270 + 48, 480);
    const uint8_t* left = shot.Pixel(270 - 48, 480);
    const uint8_t* outside = shot.Pixel(270 + 120, 480);
    EXPECT_GT(right[1], 150) << "the filled half, turned to the right";
    EXPECT_LT(left[1], 80);
    int edge = 0;  // the light frame along the bar's top edge (y 461 to 465)
    for (int y = 456; y < 470; ++y) {
        const uint8_t* p = shot.Pixel(270 - 48, y);
        edge = std::max(edge, p[0] + p[1] + p[2]);
    }
    EXPECT_GT(edge, 400) << "the frame is drawn on the empty half too";
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
}

// A floating text turned over for the player across the table may be turned by its rotation or
// by a scale of -1 on both axes: either way it must read the same, never backwards in upright
// letters, nor vanish.
TEST(UiScreen, AWorldTextTurnedOverByItsScaleReadsAsOneTurnedByItsRotation) {
    auto draw = [](float rotation, platform::Vec3 scale) {
        Rig rig;
        rig.canvasObject->SetActive(false);
        platform::Object* wc = rig.engine->CreateObject("ScoreText");
        auto* canvas = wc->AddComponent<platform::Canvas>();
        canvas->worldSpace = true;
        canvas->referenceSize = {300, 70};
        canvas->worldUnitsPerPixel = 0.01f;
        wc->SetPosition({0.4f, 0.3f, 0});
        wc->SetRotation(rotation);
        wc->SetLocalScale(scale);
        platform::Object* label = rig.engine->CreateObject("Label", wc);
        auto* rt = label->AddComponent<platform::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        auto* text = label->AddComponent<platform::Text>();
        text->text = "100 LP";
        text->fontSize = 36;
        text->alignment = platform::TextAnchor::MiddleLeft;
        platform::RendererOptions o;
        o.headless = true;
        std::string err;
        auto r = platform::Renderer2D::Create(o, &err);
        EXPECT_TRUE(r) << err;
        if (!r) return platform::RasterImage{};
        r->MainCamera().orthographicSize = 5;
        rig.ui.Layout(*rig.engine, r->OutputWidth(), r->OutputHeight());
        r->BeginFrame({0.f, 0.f, 0.f, 1.f});
        rig.ui.Draw(*rig.engine, *r);
        r->EndFrame();
        platform::RasterImage shot = r->ReadPixels();
        r->Present();
        return shot;
    };
    const platform::RasterImage turned = draw(180, {1, 1, 1});
    const platform::RasterImage flipped = draw(0, {-1, -1, 1});
    const platform::RasterImage upright = draw(0, {1, 1, 1});
    ASSERT_EQ(turned.rgba.size(), flipped.rgba.size());
    ASSERT_EQ(turned.rgba.size(), upright.rgba.size());
    // Lit pixels counted in 6 x 6 blocks: the two ways of turning may round a pixel apart.
    auto blocks = [](const platform::RasterImage& img) {
        std::vector<int> b(static_cast<std::size_t>((img.width / 6 + 1) * (img.height / 6 + 1)));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = img.Pixel(x, y);
                if (p[0] + p[1] > 200) ++b[static_cast<std::size_t>((y / 6) * (img.width / 6 + 1) + x / 6)];
            }
        return b;
    };
    const std::vector<int> a = blocks(turned), b = blocks(flipped), c = blocks(upright);
    int inked = 0, differ = 0, moved = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        inked += a[i] > 4;
        differ += std::abs(a[i] - b[i]) > 12;
        moved += std::abs(a[i] - c[i]) > 12;
    }
    ASSERT_GT(inked, 20) << "the turned text is drawn";
    EXPECT_LT(differ, inked / 8)
        << "the text turned over by its scale has the same letters at the same places";
    EXPECT_GT(moved, inked / 2) << "and it is turned: the upright text's letters lie elsewhere";
}

}  // namespace
