#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gfx/Rasterizer.h"

namespace platform {
namespace {

Shape FromJson(const char* text) { return ParseShape(nlohmann::json::parse(text), "test"); }

// Coverage is read from the fourth byte of a pixel, after red, green and blue.
int Alpha(const RasterImage& img, int x, int y) { return img.Pixel(x, y)[3]; }

TEST(Rasterizer, CircleHasSolidInsideEmptyOutsideAndPartialEdges) {
    const Shape s = FromJson(R"({"layers":[{"type":"circle","radius":0.4,"color":[1,0,0,1]}]})");
    const RasterImage img = RasterizeShape(s, 64, 64);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    EXPECT_EQ(Alpha(img, 32, 32), 255);
    EXPECT_EQ(img.Pixel(32, 32)[0], 255);
    EXPECT_EQ(img.Pixel(32, 32)[1], 0);
    EXPECT_EQ(Alpha(img, 1, 1), 0);
    // Walk the row through the centre: the edge must pass through partial coverage.
    int partial = 0;
    for (int x = 0; x < 64; ++x) {
        const int a = Alpha(img, x, 32);
        if (a > 0 && a < 255) ++partial;
    }
    EXPECT_GE(partial, 2) << "both edges of the disc are antialiased";
    // A pixel straddling the edge at radius 0.4 * 64 = 25.6 px from the centre.
    const int edge = Alpha(img, 32 + 25, 32);
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 230);
}

TEST(Rasterizer, SameShapeGivesSameBytes) {
    const Shape s = FromJson(R"({"layers":[
        {"type":"circle","radius":0.45,"color":"#336699"},
        {"type":"craters","count":12,"seed":7,"color":[0,0,0,0.5],"clip":{"type":"circle","radius":0.45}},
        {"type":"clouds","seed":3,"color":[1,1,1,0.6]}]})");
    // Craters and clouds are scattered from seeds held in the shape, so two runs must agree byte
    // for byte.
    EXPECT_EQ(RasterizeShape(s, 40, 40).rgba, RasterizeShape(s, 40, 40).rgba);
}

TEST(Rasterizer, ArcCoversOnlyItsAngles) {
    // Quarter ring from 0 to 90 degrees (upper right in y-up shape space).
    const Shape s = FromJson(R"({"layers":[{"type":"arc","radius":0.5,"innerRadius":0.3,
        "startAngle":0,"endAngle":90,"color":[1,1,1,1]}]})");
    // An offset of 28 px on both axes is 39.6 px from the centre, inside the ring of 30 to 50 px.
    // Of the three diagonal points, then, the angle alone decides which is filled.
    const RasterImage img = RasterizeShape(s, 100, 100);
    // Mid-ring radius 0.4 -> 40 px from the centre (50, 50); image y goes down.
    EXPECT_EQ(Alpha(img, 50 + 28, 50 - 28), 255);  // 45 degrees
    EXPECT_EQ(Alpha(img, 50 - 28, 50 - 28), 0);    // 135 degrees
    EXPECT_EQ(Alpha(img, 50 + 28, 50 + 28), 0);    // -45 degrees
    EXPECT_EQ(Alpha(img, 50, 50), 0);              // the hole
}

TEST(Rasterizer, ClipLimitsAPatternToItsOutline) {
    const Shape s = FromJson(R"({"layers":[{"type":"stripes","width":0.1,"gap":0.1,"angle":0,
        "color":[1,1,1,1],"clip":{"type":"circle","radius":0.25}}]})");
    const RasterImage img = RasterizeShape(s, 64, 64);
    int inside = 0;
    // The clip's radius is 0.25 * 64 = 16 px, so this row crosses it from x 16 to 48. Counting
    // pixels leaves open where the stripes start.
    for (int x = 16; x < 48; ++x) inside += Alpha(img, x, 32) > 0 ? 1 : 0;
    EXPECT_GT(inside, 8) << "stripes show inside the clip";
    // Column 2 is 30 px left of the centre, well beyond the 16 px radius.
    for (int y = 0; y < 64; ++y) EXPECT_EQ(Alpha(img, 2, y), 0) << "nothing outside the clip, row " << y;
}

TEST(Rasterizer, LaterLayersPaintOverEarlierOnes) {
    const Shape s = FromJson(R"({"layers":[
        {"type":"roundedRect","size":[1,1],"color":[0,0,1,1]},
        {"type":"polygon","points":[[-0.2,-0.2],[0.2,-0.2],[0.2,0.2],[-0.2,0.2]],"color":[0,1,0,0.5]}]})");
    const RasterImage img = RasterizeShape(s, 20, 20);
    const uint8_t* c = img.Pixel(10, 10);
    // Half-transparent green over opaque blue stays opaque, and both colours end near 0.5 * 255.
    EXPECT_EQ(c[3], 255);
    EXPECT_NEAR(c[1], 128, 2);  // half green over blue
    EXPECT_NEAR(c[2], 128, 2);
    // The green square covers pixels 6 to 14, so this corner has none of it.
    EXPECT_EQ(img.Pixel(1, 1)[1], 0);
}

TEST(Rasterizer, BigPicturesArePaintedRowForRow) {
    // Big enough to be painted in bands of rows: every row must be there, in its place.
    const Shape s = FromJson(R"({"layers":[{"type":"roundedRect","size":[1,1],"color":[1,1,1,1]},
        {"type":"linearGradient","from":[0,0.5],"to":[0,-0.5],"stops":[[0,[1,0,0,1]],[1,[0,0,1,1]]]}]})");
    const RasterImage img = RasterizeShape(s, 240, 333);
    for (int y = 0; y < img.height; ++y) {
        const double t = (y + 0.5) / img.height;
        for (int x : {0, 119, 239}) {
            const uint8_t* p = img.Pixel(x, y);
            ASSERT_EQ(p[3], 255) << x << "," << y;
            ASSERT_NEAR(p[0], 255 * (1 - t), 3) << x << "," << y;
            ASSERT_NEAR(p[2], 255 * t, 3) << x << "," << y;
        }
    }
}

TEST(Rasterizer, ThinFeaturesBetweenSamplesStillShow) {
    // A line 1.5 pixels wide across the picture must touch every column it crosses, wherever
    // it falls between the samples that decide whether a pixel needs more of them.
    for (float offset : {0.f, 0.13f, 0.37f, 0.5f}) {
        const std::string json = R"({"layers":[{"type":"line","width":)" + std::to_string(1.5f / 64) +
                                 R"(,"points":[[-0.5,)" + std::to_string(-0.3f + offset / 64) + R"(],[0.5,)" +
                                 std::to_string(0.2f + offset / 64) + R"(]]}]})";
        const RasterImage img = RasterizeShape(FromJson(json.c_str()), 64, 64);
        for (int x = 1; x < 63; ++x) {
            int most = 0;
            for (int y = 0; y < 64; ++y) most = std::max(most, Alpha(img, x, y));
            EXPECT_GT(most, 60) << "column " << x << ", offset " << offset;
        }
    }
}

TEST(Rasterizer, EmptyForZeroSize) {
    const Shape s = FromJson(R"({"layers":[{"type":"circle"}]})");
    // One zero side is enough to give an image without pixels.
    EXPECT_TRUE(RasterizeShape(s, 0, 10).rgba.empty());
}

}  // namespace
}  // namespace platform
