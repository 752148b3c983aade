/*
 * Checks how shape JSON becomes a Shape and how mistakes in it are reported. One test reads a
 * shape with three kinds of layer and looks at the parsed fields, one compares content hashes, and
 * the last runs through a table of faulty documents. The second argument of ParseShape is the name
 * that error messages start with, so the table can expect both the file and the path to the field.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/gfx/JsonRead.h"
#include "platform/gfx/Shape.h"

namespace platform {
namespace {

TEST(ParseShape, ReadsLayersAndDefaults) {
    const Shape s = ParseShape(nlohmann::json::parse(R"({"name":"p","box":[2,1],"layers":[
        {"type":"circle","center":[0.1,0],"radius":0.3,"color":"#ff000080","opacity":0.5},
        {"type":"arc","startAngle":-30,"endAngle":30,"radius":0.5,"innerRadius":0.4,"roundCaps":true},
        {"type":"radialGradient","stops":[[0,[1,1,1]],[1,[0,0,0,0]]],"clip":{"type":"circle","radius":0.3}}]})"),
                               "p.json");
    // The name comes from the JSON, not from the source name given to the parser.
    EXPECT_EQ(s.name, "p");
    EXPECT_FLOAT_EQ(s.box.x, 2.f);
    ASSERT_EQ(s.layers.size(), 3u);
    EXPECT_EQ(s.layers[0].geometry.kind, GeometryKind::Circle);
    // The last two hex digits are alpha: 0x80 is 128 of 255, about 0.502. Opacity is kept apart
    // and not multiplied into it.
    EXPECT_NEAR(s.layers[0].color.a, 128.f / 255.f, 1e-6f);
    EXPECT_FLOAT_EQ(s.layers[0].opacity, 0.5f);
    EXPECT_TRUE(s.layers[1].geometry.roundCaps);
    EXPECT_EQ(s.layers[2].kind, LayerKind::RadialGradient);
    // A clip is read as a geometry of its own, so a gradient layer can still be cut to a circle.
    EXPECT_EQ(s.layers[2].clip.kind, GeometryKind::Circle);
    EXPECT_NE(s.hash, 0u);
}

TEST(ParseShape, HashFollowsContent) {
    auto parse = [](const char* t) { return ParseShape(nlohmann::json::parse(t), "h").hash; };
    const auto a = parse(R"({"layers":[{"type":"circle","radius":0.3}]})");
    // The name is left out of the hash, so two shapes that differ in name alone count as equal.
    EXPECT_EQ(a, parse(R"({"name":"other","layers":[{"type":"circle","radius":0.3}]})"));
    // A change of 0.01 in one number is enough for another hash. Below, a colour other than the
    // default does the same.
    EXPECT_NE(a, parse(R"({"layers":[{"type":"circle","radius":0.31}]})"));
    EXPECT_NE(a, parse(R"({"layers":[{"type":"circle","radius":0.3,"color":[1,0,0]}]})"));
}

TEST(ParseShape, ErrorsNameTheFileAndField) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Indexes in the paths start at 0, so points[2] is the third point, which has one coordinate.
    // In the stops case the second stop, 0.2, comes after 0.5 and is the one named.
    const Case cases[] = {
        {R"({"layers":[{"type":"circle","radius":"big"}]})",
         "ship.json: layers[0].radius: expected a number"},
        {R"({"layers":[{"type":"circle"},{"type":"blob"}]})",
         "ship.json: layers[1].type: unknown layer type \"blob\""},
        {R"({"layers":[{"type":"circle","radus":0.2}]})", "ship.json: layers[0].radus: unknown field"},
        {R"({"layers":[{"type":"circle","color":[1,2,0]}]})", "ship.json: layers[0].color: colour channels"},
        {R"({"layers":[{"type":"circle","color":"#12"}]})", "ship.json: layers[0].color: expected a colour"},
        {R"({"layers":[{"type":"ring","radius":0.3,"innerRadius":0.4}]})",
         "layers[0].innerRadius: must be smaller"},
        {R"({"layers":[{"type":"polygon","points":[[0,0],[1,0]]}]})", "layers[0].points: needs at least 3"},
        {R"({"layers":[{"type":"polygon","points":[[0,0],[1,0],[1]]}]})",
         "layers[0].points[2]: expected a point"},
        {R"({"layers":[{"type":"linearGradient","stops":[[0.5,[1,1,1]],[0.2,[0,0,0]]]}]})",
         "layers[0].stops[1]: stops must be in ascending t"},
        {R"({"layers":[{"type":"stars","clip":{"type":"glow"}}]})",
         "layers[0].clip.type: clip must be one of"},
        {R"({"layers":[{"type":"circle","opacity":2}]})", "layers[0].opacity: must lie between"},
        {R"({"layers":[]})", "ship.json: layers: needs at least one layer"},
        {R"({"box":[0,1],"layers":[{"type":"circle"}]})", "ship.json: box: both sides"},
        {R"({"layers":[{"type":"circle"}],"colour":1})", "ship.json: colour: unknown field"},
        {R"([1,2])", "ship.json: expected an object"},
    };
    for (const Case& c : cases) {
        try {
            // The text itself must be valid JSON: a syntax error would throw the JSON library's
            // own exception, which the catch below does not take.
            ParseShape(nlohmann::json::parse(c.json), "ship.json");
            // Reached when no exception came. The loop goes on, so one run lists all the cases
            // that fail.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos)
                << "message \"" << e.what() << "\" lacks \"" << c.field << "\"";
        }
    }
}

}  // namespace
}  // namespace platform
