// The game's shape library in resources/Shapes: every file loads, the
// pictures the game needs exist and paint something, and two pictures are
// written for people to look at: a contact sheet of every shape and an arena
// mock-up (into the test temp folder, or SPINSHOT_CONTACT_SHEET /
// SPINSHOT_ARENA_SHOT when set).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/gfx/PngFile.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/ShapeLibrary.h"

namespace platform {
namespace {

const std::string kShapes = std::string(SPINSHOT_RESOURCE_DIR) + "/Shapes";

// A path from the environment is used exactly as given; the file name applies only to the temp
// folder fallback.
std::string OutputPath(const char* env, const char* file) {
    if (const char* p = std::getenv(env)) return p;
    return (std::filesystem::path(::testing::TempDir()) / file).string();
}

// The size is in the unit of the draw call that takes the style: 12 for the screen text of the
// sheet, 0.7 for the score drawn in world units.
TextStyle Style(float size, Rgba color, TextAlign align = TextAlign::Center, bool bold = false) {
    TextStyle s;
    s.size = size;
    s.color = color;
    s.align = align;
    s.bold = bold;
    return s;
}

TEST(GameShapes, AllLoadAndTheNeededOnesPaint) {
    ShapeLibrary lib;
    const int loaded = lib.LoadFolder(kShapes);
    // Loading collects its errors instead of stopping at the first, so one run names every broken
    // file.
    for (const auto& e : lib.Errors()) ADD_FAILURE() << e;
    EXPECT_GT(loaded, 40);
    std::vector<std::string> needed = {"gun_barrel",
                                       "shield_normal",
                                       "shield_indestructible",
                                       "shield_slowtime",
                                       "shield_reflect",
                                       "shield_lowpower",
                                       "shot_blue",
                                       "shot_red",
                                       "shot_green",
                                       "shot_pierce",
                                       "asteroid_big",
                                       "asteroid_small",
                                       "mine",
                                       "ufo",
                                       "crown",
                                       "crown_small",
                                       "starfield_tile",
                                       "bar_frame",
                                       "bar_fill_health",
                                       "bar_fill_energy",
                                       "button_primary",
                                       "button_secondary",
                                       "particle",
                                       "spark"};
    for (const char* p : {"terra", "ocean", "mars", "jupiter", "neptune", "luna", "lava", "toxic", "desert",
                          "frost", "amethyst", "candy"})
        needed.push_back(std::string("planet_") + p);
    for (const char* b :
         {"pierce_shot", "double_shot", "shield_restore", "shield_off", "heal", "ammo", "slow_time",
          "asteroid_attack", "sniper_mode", "respawn_shield", "yellow_crystal", "brake_efficiency"})
        needed.push_back(std::string("pickup_") + b);
    for (const auto& name : needed) {
        const Shape* s = lib.Find(name);
        if (!s) {
            ADD_FAILURE() << "missing shape " << name;
            continue;
        }
        // The picture is 32 pixels wide and its height follows the shape's own proportions: a 4 by
        // 1 box gives 8 rows. The floor of 1 keeps a very flat shape from rounding to no rows at
        // all.
        const RasterImage img =
            RasterizeShape(*s, 32, std::max(1, static_cast<int>(std::lround(32 * s->box.y / s->box.x))), 2);
        int visible = 0;
        // Pixels are four bytes each, so starting at 3 and stepping by 4 visits only the alpha
        // values. Those of 16 or less count as invisible, so a faint haze doesn't pass for a
        // picture.
        for (size_t i = 3; i < img.rgba.size(); i += 4) visible += img.rgba[i] > 16 ? 1 : 0;
        EXPECT_GT(visible, 10) << name << " paints almost nothing";
    }
}

TEST(GameShapes, ContactSheetAndArenaPicture) {
    ShapeLibrary lib;
    lib.LoadFolder(kShapes);
    const auto names = lib.Names();
    ASSERT_FALSE(names.empty());
    const int cols = 8, cell = 150, label = 22;
    // Rounds up so that a part-filled last row still gets its space: 41 names in 8 columns give 48
    // / 8 = 6 rows.
    const int rows = static_cast<int>((names.size() + cols - 1) / cols);
    RendererOptions o;
    o.headless = true;
    o.width = cols * cell;
    o.height = rows * (cell + label);
    // The arena takes the sheet's own proportions, which leaves no need for letterbox bars around
    // it.
    o.arenaAspect = static_cast<float>(o.width) / static_cast<float>(o.height);
    std::string err;
    auto r = Renderer2D::Create(o, &err);
    ASSERT_TRUE(r) << err;
    r->BeginFrame({0.03f, 0.04f, 0.1f, 1.f});
    for (size_t i = 0; i < names.size(); ++i) {
        const Shape& s = *lib.Find(names[i]);
        // Cells fill from left to right, then down. Index 10 is column 2 of row 1, so its corner
        // is at (300, 172).
        const float cx = static_cast<float>((i % cols) * cell),
                    cy = static_cast<float>((i / cols) * (cell + label));
        // Scales the longer side to 120 pixels, 0.8 of a cell, and keeps the proportions: a 2 by 1
        // box becomes 120 by 60.
        const float fit = 0.8f * static_cast<float>(cell) / std::max(s.box.x, s.box.y);
        const float w = s.box.x * fit, h = s.box.y * fit;
        r->DrawScreenRoundedRect({cx + 4.f, cy + 4.f, cell - 8.f, cell + label - 8.f}, 10.f,
                                 {1.f, 1.f, 1.f, 0.04f}, 0.f, {}, 0);
        // Centred in the square part of the cell, which leaves the strip of 22 pixels below it for
        // the name.
        r->DrawScreenSprite(s, {cx + (cell - w) * 0.5f, cy + (cell - h) * 0.5f, w, h}, {1.f, 1.f, 1.f, 1.f},
                            1);
        r->DrawScreenText(names[i], {cx + cell * 0.5f, cy + cell + 2.f}, Style(12.f, {0.8f, 0.85f, 1.f, 1.f}),
                          2);
    }
    r->EndFrame();
    const RasterImage sheet = r->ReadPixels();
    EXPECT_EQ(sheet.width, o.width);
    EXPECT_EQ(sheet.height, o.height);
    ASSERT_TRUE(WritePng(OutputPath("SPINSHOT_CONTACT_SHEET", "contact_sheet.png"), sheet, &err)) << err;
    // The sheet's renderer is released before the arena's is created, so the two never exist
    // together.
    r.reset();

    // An arena as a match would show it: two planets with guns and shields,
    // shots, hazards, pickups, bars and a score line.
    RendererOptions ao;
    ao.headless = true;
    auto a = Renderer2D::Create(ao, &err);
    ASSERT_TRUE(a) << err;
    // Half the view's height, so the world runs from -8 to 8 vertically. The planets at 5.6 and
    // the bars at 7.4 are placed to fit inside that.
    a->MainCamera().orthographicSize = 8.f;
    // An assertion inside a lambda leaves only the lambda. A missing shape is therefore recorded
    // as a failure and skipped, and the rest of the arena is still drawn.
    auto draw = [&](const char* name, Float2 p, float rot, float scale, int order,
                    Rgba tint = {1.f, 1.f, 1.f, 1.f}) {
        const Shape* s = lib.Find(name);
        ASSERT_NE(s, nullptr) << name;
        a->DrawSprite(*s, p, rot, {scale, scale}, tint, order);
    };
    a->BeginFrame({0.f, 0.f, 0.f, 1.f});
    const float hw = a->MainCamera().HalfWidth();
    // Tiles are placed by their centres, hence the shift of 2, half a step. The last column may
    // run past the right edge, which leaves no gap when the width isn't a multiple of 4.
    for (float y = -8.f; y < 8.f; y += 4.f)
        for (float x = -hw; x < hw; x += 4.f) draw("starfield_tile", {x + 2.f, y + 2.f}, 0.f, 4.f, -10);
    struct P {
        const char* skin;
        Float2 pos;
        float gun;
    };
    for (const P& p : {P{"planet_terra", {0.f, -5.6f}, 60.f}, P{"planet_mars", {0.f, 5.6f}, 250.f}}) {
        draw(p.skin, p.pos, 0.f, 2.2f, 2);
        const float g = p.gun * 3.14159265f / 180.f;
        // The barrel's picture points up when unrotated, while angles count from the x axis, so 90
        // is taken off: a gun at 60 degrees is drawn turned by -30. Order 1 puts it beneath the
        // planet at 2, which covers whatever part overlaps.
        draw("gun_barrel", {p.pos.x + std::cos(g) * 1.25f, p.pos.y + std::sin(g) * 1.25f}, p.gun - 90.f, 1.f,
             1);
        const char* kinds[] = {"shield_normal", "shield_indestructible", "shield_slowtime", "shield_reflect",
                               "shield_lowpower"};
        // A segment sits on its ring, its local +y pointing away from the planet.
        for (int k = 0; k < 5; ++k) {
            // Segments start 40 degrees past the gun and are 56 apart. For a gun at 60 they sit at
            // 100, 156, 212, 268 and 324, which leaves the widest gap around the barrel.
            const float seg = (p.gun + 40.f + static_cast<float>(k) * 56.f) * 3.14159265f / 180.f;
            draw(kinds[k], {p.pos.x + std::cos(seg) * 1.3f, p.pos.y + std::sin(seg) * 1.3f},
                 seg * 180.f / 3.14159265f - 90.f, 1.3f, 3);
        }
        draw("crown_small", {p.pos.x - 1.7f, p.pos.y + 0.9f}, 0.f, 0.8f, 6);
    }
    draw("shot_blue", {1.2f, -2.2f}, 60.f, 0.9f, 4);
    draw("shot_red", {-1.4f, 2.6f}, 250.f, 0.9f, 4);
    draw("shot_green", {2.5f, 1.0f}, 10.f, 0.9f, 4);
    draw("shot_pierce", {-2.6f, -2.0f}, 120.f, 0.9f, 4);
    draw("asteroid_big", {-2.8f, 0.6f}, 30.f, 1.6f, 2);
    draw("asteroid_small", {2.9f, -1.0f}, 80.f, 0.7f, 2);
    draw("asteroid_small", {3.4f, -0.2f}, 200.f, 0.55f, 2);
    draw("mine", {1.6f, 2.9f}, 15.f, 1.0f, 2);
    draw("ufo", {-0.8f, -0.9f}, 0.f, 2.2f, 2);
    draw("pickup_double_shot", {2.6f, -3.2f}, 0.f, 0.9f, 2);
    draw("pickup_heal", {-3.0f, 3.4f}, 0.f, 0.9f, 2);
    draw("pickup_slow_time", {0.6f, 1.2f}, 0.f, 0.9f, 2);
    draw("spark", {1.0f, -1.9f}, 0.f, 0.6f, 5, {0.6f, 0.9f, 1.f, 1.f});
    // Bars beside each planet.
    for (float side : {-1.f, 1.f}) {
        const float y = side * 7.4f;
        draw("bar_frame", {-2.4f, y}, 0.f, 1.4f, 7);
        // The fills are looked up here because the helper scales both axes alike, and a part-full
        // bar has to shrink in width only.
        const Shape* fill = lib.Find("bar_fill_health");
        ASSERT_NE(fill, nullptr);
        // Shows the bar at 80 percent with its left end in place. For a box one unit wide, the
        // width drops from 1.4 to 1.12, and moving the centre left by 0.14, half the loss, keeps
        // the left edge at -3.1.
        a->DrawSprite(*fill, {-2.4f - 0.14f, y}, 0.f, {1.4f * 0.8f, 1.4f}, {1.f, 1.f, 1.f, 1.f}, 8);
        draw("bar_frame", {2.4f, y}, 0.f, 1.4f, 7);
        const Shape* energy = lib.Find("bar_fill_energy");
        ASSERT_NE(energy, nullptr);
        a->DrawSprite(*energy, {2.4f, y}, 0.f, {1.4f, 1.4f}, {1.f, 1.f, 1.f, 1.f}, 8);
    }
    // Order 9 is the highest in the scene, so the score stays readable over anything it crosses.
    a->DrawText("3 : 1", {0.f, 0.f}, 0.f, {1.f, 1.f},
                Style(0.7f, {1.f, 1.f, 1.f, 0.85f}, TextAlign::Center, true), 9);
    a->EndFrame();
    const RasterImage arena = a->ReadPixels();
    // No size was set in the options, so this also pins the renderer's default width.
    EXPECT_EQ(arena.width, 540);
    ASSERT_TRUE(WritePng(OutputPath("SPINSHOT_ARENA_SHOT", "arena_shot.png"), arena, &err)) << err;
}

}  // namespace
}  // namespace platform
