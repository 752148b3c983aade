/*
 * Draws small scenes with a headless Renderer2D and checks the pixels and frame counters that come
 * back. Shapes are parsed from JSON and submitted between BeginFrame and EndFrame; ReadPixels then
 * gives the picture, and the fixture turns world points into pixels through the same camera and
 * viewport the renderer uses. gtest builds a new fixture, and so a new renderer, for every test,
 * which is why tests may resize the window, flip the camera or widen the view without putting it
 * back. The last test draws no frame and works on the renderer's texture cache directly.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/gfx/PngFile.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"

namespace platform {
namespace {

Shape FromJson(const char* text) { return ParseShape(nlohmann::json::parse(text), "test"); }

TextStyle Style(float size, Rgba color) {
    TextStyle s;
    s.size = size;
    s.color = color;
    return s;
}

class RenderScene : public ::testing::Test {
  protected:
    void SetUp() override {
        RendererOptions o;
        o.headless = true;
        std::string err;
        r_ = Renderer2D::Create(o, &err);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use r_
        // without a null check.
        ASSERT_TRUE(r_) << err;
        // Half the view is 5 units high, so 960 pixels show 10 units: 96 pixels per unit. The
        // fixed pixel positions in the tests rest on this.
        r_->MainCamera().orthographicSize = 5.f;
    }
    // Colour of the output pixel under a world point.
    const uint8_t* At(const RasterImage& img, Float2 world) {
        // The viewport is the current one, so call this only after the frame that the image shows.
        // The cast drops the fraction, which gives the pixel containing the point.
        const Float2 s = r_->MainCamera().WorldToScreen(world, r_->ArenaViewport());
        return img.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    std::unique_ptr<Renderer2D> r_;
    // The radius of 0.5 fills a box of one unit, so the scale given to DrawSprite is the disc's
    // width and height in world units.
    Shape disc_ = FromJson(R"({"layers":[{"type":"circle","radius":0.5}]})");
};

TEST_F(RenderScene, HeadlessScreenshotIsAPngOfTheRightSizeWithAPicture) {
    const Shape planet = FromJson(R"({"layers":[
        {"type":"glow","radius":0.5,"color":[0.3,0.6,1,0.6]},
        {"type":"circle","radius":0.4,"color":"#2a6fdb"},
        {"type":"bands","count":5,"colors":["#2a6fdb","#5c9cf0"],"wobble":0.03,"clip":{"type":"circle","radius":0.4}},
        {"type":"arc","radius":0.5,"innerRadius":0.45,"startAngle":20,"endAngle":160,"color":[0.5,1,1,1]}]})");
    r_->BeginFrame({0.02f, 0.03f, 0.08f, 1.f});
    for (int i = 0; i < 20; ++i)
        r_->DrawSprite(planet, {-2.f + 0.2f * i, -3.f + 0.3f * i}, 10.f * i, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f},
                       i % 3);
    r_->DrawText("SPINSHOT", {0.f, 4.f}, 0.f, {1.f, 1.f}, Style(0.6f, {1.f, 0.92f, 0.02f, 1.f}), 5);
    r_->DrawScreenRoundedRect({20.f, 880.f, 200.f, 60.f}, 16.f, {0.1f, 0.5f, 0.9f, 1.f}, 3.f,
                              {1.f, 1.f, 1.f, 1.f}, 0);
    // The label sits at the middle of the rectangle, 20 + 200 / 2 and 880 + 60 / 2, and has the
    // higher order so that it lands on top of the fill.
    r_->DrawScreenText("PLAY", {120.f, 910.f}, Style(28.f, {1.f, 1.f, 1.f, 1.f}), 1);
    r_->EndFrame();
    // The sprites account for 20 quads and all lie inside the view, so a count above 20 needs the
    // text or the button too.
    EXPECT_GT(r_->LastFrameStats().quads, 20);
    // Read before Present, because a back buffer need not keep its picture once it has been
    // presented.
    const RasterImage shot = r_->ReadPixels();
    r_->Present();

    const std::string path = (std::filesystem::path(::testing::TempDir()) / "gfx_scene.png").string();
    std::string err;
    ASSERT_TRUE(WritePng(path, shot, &err)) << err;
    RasterImage back;
    ASSERT_TRUE(ReadPng(path, back, &err)) << err;
    EXPECT_EQ(back.width, 540);
    EXPECT_EQ(back.height, 960);
    EXPECT_EQ(back.rgba, shot.rgba);
    size_t distinct = 0;
    // Pixel 0 is the reference, so the walk starts at the second one. At 540 by 960 there are
    // 518400 pixels, and more than 10368 must differ, which a blank frame cannot reach.
    for (size_t i = 4; i < back.rgba.size(); i += 4)
        if (std::memcmp(&back.rgba[i], &back.rgba[0], 4) != 0) ++distinct;
    EXPECT_GT(distinct, back.rgba.size() / 4 / 50) << "at least 2% of the pixels differ from the first one";
}

TEST_F(RenderScene, SortingOrderThenSubmissionDecidesWhatIsOnTop) {
    r_->BeginFrame({0.f, 0.f, 0.f, 1.f});
    // Submitted first but with the higher order: it must end up on top.
    r_->DrawSprite(disc_, {0.f, 0.f}, 0.f, {2.f, 2.f}, {1.f, 0.f, 0.f, 1.f}, 2);
    r_->DrawSprite(disc_, {0.f, 0.f}, 0.f, {2.f, 2.f}, {0.f, 1.f, 0.f, 1.f}, 1);
    // Same order: the later one wins.
    r_->DrawSprite(disc_, {0.f, 3.f}, 0.f, {2.f, 2.f}, {0.f, 1.f, 0.f, 1.f}, 0);
    r_->DrawSprite(disc_, {0.f, 3.f}, 0.f, {2.f, 2.f}, {0.f, 0.f, 1.f, 1.f}, 0);
    r_->EndFrame();
    const RasterImage img = r_->ReadPixels();
    // Red must win here by its order although green was drawn over the same spot later; checking
    // that green is low rules out a blend of the two.
    const uint8_t* a = At(img, {0.f, 0.f});
    EXPECT_GT(a[0], 200);
    EXPECT_LT(a[1], 30);
    const uint8_t* b = At(img, {0.f, 3.f});
    EXPECT_GT(b[2], 200);
    EXPECT_LT(b[1], 30);
}

TEST_F(RenderScene, FlippedCameraShowsTheWorldHalfTurned) {
    const Shape left = FromJson(R"({"layers":[{"type":"roundedRect","size":[1,1]}]})");
    for (float flip : {1.f, -1.f}) {
        // Both axes change sign together, which is a half turn. Changing one alone would mirror
        // the picture.
        r_->MainCamera().scaleX = r_->MainCamera().scaleY = flip;
        r_->BeginFrame({0.f, 0.f, 0.f, 1.f});
        // At 96 pixels per unit, (-2, 3) is 192 pixels left of the centre (270, 480) and 288 above
        // it. The square is about 58 pixels wide, so the sampled pixel is well inside it.
        r_->DrawSprite(left, {-2.f, 3.f}, 0.f, {0.6f, 0.6f}, {1.f, 1.f, 1.f, 1.f}, 0);
        r_->EndFrame();
        const RasterImage img = r_->ReadPixels();
        // Upper left of the screen when plain, lower right when flipped.
        const uint8_t* upperLeft = img.Pixel(270 - 192, 480 - 288);
        const uint8_t* lowerRight = img.Pixel(270 + 192, 480 + 288);
        // Comparing with the sign of the flip checks both corners each time: one must be lit and
        // the other dark.
        EXPECT_EQ(upperLeft[0] > 200, flip > 0.f) << flip;
        EXPECT_EQ(lowerRight[0] > 200, flip < 0.f) << flip;
    }
}

TEST_F(RenderScene, ResizedWindowIsLetterboxedAndClipsTheWorld) {
    SDL_SetWindowSize(r_->Window(), 800, 960);
    r_->BeginFrame({0.f, 0.f, 1.f, 1.f});
    // A sprite far wider than the arena: it must not spill into the bars.
    r_->DrawSprite(disc_, {0.f, 0.f}, 0.f, {40.f, 1.f}, {1.f, 1.f, 1.f, 1.f}, 0);
    r_->EndFrame();
    const RasterImage img = r_->ReadPixels();
    ASSERT_EQ(img.width, 800);
    // An arena 960 high is 540 wide, which leaves (800 - 540) / 2 = 130 pixels for each bar.
    EXPECT_FLOAT_EQ(r_->ArenaViewport().x, 130.f);
    EXPECT_EQ(img.Pixel(10, 100)[2], 0) << "left bar stays black";
    // The sprite would be 3840 pixels wide and cross this row, the middle one. Red tells it apart
    // from the clear colour, which has none.
    EXPECT_EQ(img.Pixel(10, 480)[0], 0) << "the sprite is clipped to the arena";
    EXPECT_EQ(img.Pixel(400, 100)[2], 255) << "arena is cleared to its colour";
    // Touches convert through the letterboxed viewport.
    const Float2 w = r_->MainCamera().ScreenToWorld({400.f, 480.f}, r_->ArenaViewport());
    EXPECT_NEAR(w.x, 0.f, 1e-3f);
    EXPECT_NEAR(w.y, 0.f, 1e-3f);
}

TEST_F(RenderScene, AWideWindowShowsTheBackgroundAcrossItAndKeepsTheArenaToItsOwnShape) {
    SDL_SetWindowSize(r_->Window(), 960, 540);
    // The order -50 lies between the two sprites below: the one at -100 counts as background and
    // may fill the window, the one at 0 is held to the arena.
    r_->SetViewWidening(2.4f, -50, 0.5f);
    for (int frame = 0; frame < 3; ++frame) {  // the later frames copy the kept background
        r_->BeginFrame({0.f, 0.f, 1.f, 1.f});
        // Two sprites far wider than the arena: the starfield's (below the order) and the play's.
        r_->DrawSprite(disc_, {0.f, 2.f}, 0.f, {60.f, 1.f}, {1.f, 0.f, 0.f, 1.f}, -100);
        r_->DrawSprite(disc_, {0.f, -2.f}, 0.f, {60.f, 1.f}, {0.f, 1.f, 0.f, 1.f}, 0);
        r_->EndFrame();
        const RasterImage img = r_->ReadPixels();
        ASSERT_EQ(img.width, 960);
        // The arena is 540 high and so 303.75 wide, taken as 304 whole pixels; (960 - 304) / 2 =
        // 328.
        EXPECT_FLOAT_EQ(r_->ArenaViewport().x, 328.f) << "the arena keeps its portrait shape, centred";
        EXPECT_FLOAT_EQ(r_->ArenaViewport().w, 304.f);
        EXPECT_FLOAT_EQ(r_->ViewViewport().w, 960.f) << "the view widens to the window";
        const int top = static_cast<int>(r_->MainCamera().WorldToScreen({0.f, 2.f}, r_->ViewViewport()).y);
        const int low = static_cast<int>(r_->MainCamera().WorldToScreen({0.f, -2.f}, r_->ViewViewport()).y);
        // The veil of 0.5 over full red leaves about 128.
        EXPECT_NEAR(img.Pixel(20, top)[0], 128, 3) << "the background reaches the window's edge, under the "
                                                      "veil, frame "
                                                   << frame;
        EXPECT_EQ(img.Pixel(480, top)[0], 255) << "no veil over the arena";
        EXPECT_EQ(img.Pixel(20, low)[1], 0) << "play stays inside the arena, frame " << frame;
        EXPECT_NEAR(img.Pixel(20, low)[2], 128, 3) << "the widened view is cleared to the arena's colour";
        EXPECT_EQ(img.Pixel(480, low)[1], 255);
    }
    // The arena's own mapping is that of the letterboxed arena it was.
    r_->SetViewWidening(0, 0);
    // No frame follows the change, so the viewports have to be recomputed by hand before they are
    // read.
    r_->UpdateViewport();
    EXPECT_FLOAT_EQ(r_->ViewViewport().w, 304.f);
    EXPECT_FLOAT_EQ(r_->ArenaViewport().x, 328.f);
}

TEST_F(RenderScene, TexturesAreMadeOncePerShapeAndSize) {
    for (int frame = 0; frame < 3; ++frame) {
        r_->BeginFrame({0.f, 0.f, 0.f, 1.f});
        for (int i = 0; i < 50; ++i)
            r_->DrawSprite(disc_, {0.1f * i - 2.f, 0.f}, 0.f, {1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}, 0);
        r_->DrawSprite(disc_, {0.f, 2.f}, 0.f, {1.01f, 1.01f}, {1.f, 1.f, 1.f, 1.f}, 0);  // same size bucket
        r_->EndFrame();
    }
    // The counter runs over all three frames, so 1 means that neither a later frame nor the
    // slightly larger disc made a second texture.
    EXPECT_EQ(r_->Textures().Rasterised(), 1);
    // The last disc of the row is centred at 2.9, just past the half width of 2.8125, but its
    // radius of 0.5 reaches back into view. None is culled: 50 + 1 quads.
    EXPECT_EQ(r_->LastFrameStats().quads, 51);
    EXPECT_GT(r_->LastFrameStats().culled + r_->LastFrameStats().quads, 50);
}

TEST_F(RenderScene, UnchangedBackgroundIsKeptAndLooksTheSame) {
    // Half-transparent discs at the bottom of the sort stay put; a disc above them moves.
    // Frames drawn from the kept background must match a renderer drawing all afresh.
    RendererOptions o;
    o.headless = true;
    // This renderer is the reference: it draws every sprite in every frame and so cannot show a
    // stale background.
    o.keepBackground = false;
    std::string err;
    auto fresh = Renderer2D::Create(o, &err);
    ASSERT_TRUE(fresh) << err;
    fresh->MainCamera().orthographicSize = 5.f;
    auto draw = [&](Renderer2D& r, int frame, float backX) {
        r.BeginFrame({0.05f, 0.05f, 0.1f, 1.f});
        for (int i = 0; i < 6; ++i)
            r.DrawSprite(disc_, {backX + 0.7f * i - 2.f, 0.5f * i - 1.f}, 0.f, {2.f, 2.f},
                         {0.3f, 0.5f, 1.f, 0.5f}, -100);
        r.DrawSprite(disc_, {0.1f * frame - 1.f, 0.f}, 0.f, {1.f, 1.f}, {1.f, 0.2f, 0.2f, 1.f}, 5);
        r.EndFrame();
        return r.ReadPixels();
    };
    auto same = [](const RasterImage& a, const RasterImage& b) {
        // The match is byte for byte, so blending over the kept picture may not differ from
        // drawing directly even by one rounding step.
        return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
    };
    for (int frame = 0; frame < 4; ++frame) {
        const float backX = frame < 3 ? 0.f : 0.5f;  // the background moves in the last frame
        const RasterImage kept = draw(*r_, frame, backX);
        const RasterImage direct = draw(*fresh, frame, backX);
        EXPECT_TRUE(same(kept, direct)) << "frame " << frame;
        EXPECT_EQ(r_->LastFrameStats().quads, 7) << "frame " << frame;
        // Frame 0 has nothing kept yet and in frame 3 the discs have moved, so both draw all six
        // again. Frames 1 and 2 take the six from the kept picture, while the quad count stays 6 +
        // 1 in each.
        const int expected = frame == 0 || frame == 3 ? 0 : 6;
        EXPECT_EQ(r_->LastFrameStats().background, expected) << "frame " << frame;
    }
}

TEST_F(RenderScene, RotationTurnsCounterClockwise) {
    // A bar with a red tip at +x: turned 90 degrees the tip must point up.
    const Shape pointer = FromJson(R"({"box":[1,0.2],"layers":[
        {"type":"roundedRect","size":[1,0.2],"color":[1,1,1,1]},
        {"type":"roundedRect","center":[0.4,0],"size":[0.2,0.2],"color":[1,0,0,1]}]})");
    for (float rot : {0.f, 90.f, 180.f, 270.f}) {
        r_->BeginFrame({0.f, 0.f, 0.f, 1.f});
        r_->DrawSprite(pointer, {0.f, 0.f}, rot, {2.f, 2.f}, {1.f, 1.f, 1.f, 1.f}, 0);
        r_->EndFrame();
        const RasterImage img = r_->ReadPixels();
        const float a = rot * 3.14159265f / 180.f;
        // The red tip is centred at 0.4 in the shape and drawn at scale 2, so it lies 0.8 units
        // from the middle. At 90 degrees that is (0, 0.8); a clockwise turn would put the white
        // tail there.
        const uint8_t* tip = At(img, {0.8f * std::cos(a), 0.8f * std::sin(a)});
        const uint8_t* tail = At(img, {-0.8f * std::cos(a), -0.8f * std::sin(a)});
        EXPECT_GT(tip[0], 200) << rot;
        EXPECT_LT(tip[1], 60) << rot << ": the tip is red";
        // White and red are both high in the red channel, so only green tells the tail from the
        // tip.
        EXPECT_GT(tail[1], 200) << rot << ": the tail is white";
    }
}

TEST_F(RenderScene, APictureAFrameLeftOutGoesBeforeThoseAskedAhead) {
    if (!TextureCache::RasterisesAside()) GTEST_SKIP() << "pictures are made in the frame here";
    TextureCache& cache = r_->Textures();
    cache.SetDeferMisses(true);
    // Pictures asked ahead of their first draw (a screen not shown yet), big enough that the
    // worker takes a while over all of them.
    std::vector<Shape> ahead;
    for (int i = 0; i < 24; ++i) {
        ahead.push_back(FromJson(
            R"({"layers":[{"type":"clouds","octaves":4,"seed":1},{"type":"circle","radius":0.3}]})"));
        // The seeds 2 to 25 make 24 different pictures; equal shapes would share one texture and
        // leave no queue to jump. The seed is set before FinishShape so that it runs on the final
        // layers.
        ahead.back().layers[0].seed = static_cast<uint32_t>(i + 2);
        FinishShape(ahead.back());
        cache.Prefetch(ahead.back(), 360, 360);
    }
    // The frame draws one that is not made yet: left out, and made next.
    EXPECT_EQ(cache.Get(disc_, 64, 64), nullptr);
    // Asked ahead and then drawn: it jumps the queue too.
    EXPECT_EQ(cache.Get(ahead.back(), 360, 360), nullptr);
    int made = 0;
    // The loop polls with Find, since a Get counts as a draw and would itself move the picture
    // forward. The limit on tries turns a picture that never arrives into a failed check below
    // instead of a hang.
    for (int tries = 0; tries < 20000 && !(cache.Find(disc_, 64, 64) && cache.Find(ahead.back(), 360, 360));
         ++tries) {
        cache.Collect(1.0);
        SDL_Delay(1);
    }
    ASSERT_TRUE(cache.Find(disc_, 64, 64));
    ASSERT_TRUE(cache.Find(ahead.back(), 360, 360));
    // Stops before the last shape, which was drawn and so is expected early. Of the other 23 a few
    // may be done, as the worker could have started on them before the two draws.
    for (int i = 0; i + 1 < 24; ++i) made += cache.Find(ahead[i], 360, 360) ? 1 : 0;
    EXPECT_LT(made, 12) << "the pictures on the screen waited for those asked ahead";
    while (!cache.Collect(5.0)) SDL_Delay(1);  // the rest still come
    // Jumping the queue may delay the pictures asked ahead but must not drop any of them.
    for (const Shape& s : ahead) EXPECT_TRUE(cache.Find(s, 360, 360));
}

}  // namespace
}  // namespace platform
