/*
 * Turns a shape's JSON into a Shape whose hash identifies its content. ParseShape checks the
 * top-level fields and gives each entry of "layers" to ParseLayer, which finds the entry's type in
 * kTypes, rejects keys outside that row and then reads the fields of that kind. Geometry layers
 * and clips share ParseGeometry. The checks rely on JsonFields::Fail not returning, since the
 * lines after one use the value just tested. FinishShape runs last because the hash covers the
 * finished layers.
 */
#include "platform/gfx/Shape.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>

#include "platform/gfx/JsonRead.h"

namespace platform {

namespace {

// Keys every layer accepts, and the extra keys of each type. Unknown keys are
// reported so that a typo in a data file does not silently do nothing.
const std::set<std::string> kCommonKeys = {"type", "color", "opacity", "clip"};

// One row per "type" name in the JSON. `geometry` is None unless `kind` is Geometry, and ParseClip
// uses that split to decide what may clip.
struct TypeInfo {
    const char* name;
    LayerKind kind;
    GeometryKind geometry;
    std::initializer_list<const char*> keys;
};

// A row only says which keys are accepted; ParseLayer and ParseGeometry read them. A new field
// needs both, or it is refused as unknown, or accepted and ignored.
const TypeInfo kTypes[] = {
    {"circle", LayerKind::Geometry, GeometryKind::Circle, {"center", "radius", "feather", "stroke"}},
    {"ring",
     LayerKind::Geometry,
     GeometryKind::Ring,
     {"center", "radius", "innerRadius", "feather", "stroke"}},
    {"arc",
     LayerKind::Geometry,
     GeometryKind::Arc,
     {"center", "radius", "innerRadius", "startAngle", "endAngle", "roundCaps", "feather", "stroke"}},
    {"polygon", LayerKind::Geometry, GeometryKind::Polygon, {"points", "feather", "stroke"}},
    {"line", LayerKind::Geometry, GeometryKind::Line, {"points", "width", "closed", "feather"}},
    {"roundedRect",
     LayerKind::Geometry,
     GeometryKind::RoundedRect,
     {"center", "size", "cornerRadius", "feather", "stroke"}},
    {"radialGradient", LayerKind::RadialGradient, GeometryKind::None, {"center", "radius", "stops"}},
    {"linearGradient", LayerKind::LinearGradient, GeometryKind::None, {"from", "to", "stops"}},
    {"glow", LayerKind::Glow, GeometryKind::None, {"center", "radius", "falloff"}},
    {"bands",
     LayerKind::Bands,
     GeometryKind::None,
     {"colors", "count", "angle", "wobble", "frequency", "softness", "seed"}},
    {"craters",
     LayerKind::Craters,
     GeometryKind::None,
     {"count", "seed", "minSize", "maxSize", "rimColor", "center", "radius"}},
    {"clouds", LayerKind::Clouds, GeometryKind::None, {"scale", "threshold", "softness", "octaves", "seed"}},
    {"stripes", LayerKind::Stripes, GeometryKind::None, {"angle", "width", "gap"}},
    {"stars",
     LayerKind::Stars,
     GeometryKind::None,
     {"count", "seed", "minSize", "maxSize", "colors", "tile"}},
};

// Exact, case-sensitive match. The pointer refers to the static table, so it stays valid; null
// means the name is unknown.
const TypeInfo* FindType(const std::string& name) {
    for (const auto& t : kTypes)
        if (name == t.name) return &t;
    return nullptr;
}

std::string TypeList() {
    std::string s;
    for (const auto& t : kTypes) s += (s.empty() ? "" : ", ") + std::string(t.name);
    return s;
}

// Fails on the first key found in neither list. It runs before the fields are read, so a misspelt
// key is reported instead of its default being used.
void CheckKeys(const JsonFields& f, std::initializer_list<const char*> extra,
               const std::set<std::string>& common) {
    for (const auto& [key, value] : f.Json().items()) {
        if (common.count(key)) continue;
        // The init capture is there because C++17 lambdas cannot capture a structured binding
        // directly. The comparison is std::string against char*, so it compares text, not
        // pointers.
        if (std::find_if(extra.begin(), extra.end(), [&name = key](const char* k) { return name == k; }) !=
            extra.end())
            continue;
        f.Fail(key.c_str(), "unknown field for this layer type");
    }
}

// The fallback goes through the same test, so a default passed here must itself be above 0.
float Positive(const JsonFields& f, const char* key, float fallback) {
    const float v = f.Number(key, fallback);
    if (v <= 0.f) f.Fail(key, "must be greater than 0");
    return v;
}

float NonNegative(const JsonFields& f, const char* key, float fallback) {
    const float v = f.Number(key, fallback);
    if (v < 0.f) f.Fail(key, "must not be negative");
    return v;
}

// Reads the outline only; a layer's feather and stroke are read by ParseLayer. Fields the kind
// does not use keep the defaults of Geometry.
Geometry ParseGeometry(const JsonFields& f, GeometryKind kind) {
    Geometry g;
    g.kind = kind;
    g.center = f.Point("center", {0.f, 0.f});
    switch (kind) {
        case GeometryKind::Circle:
            g.radius = Positive(f, "radius", 0.5f);
            break;
        case GeometryKind::Ring:
        case GeometryKind::Arc:
            g.radius = Positive(f, "radius", 0.5f);
            // The default follows the outer radius, so giving only radius 0.2 yields an inner
            // radius of 0.1 and passes the next check. A fixed default could exceed a small
            // radius.
            g.innerRadius = NonNegative(f, "innerRadius", g.radius * 0.5f);
            if (g.innerRadius >= g.radius) f.Fail("innerRadius", "must be smaller than radius");
            if (kind == GeometryKind::Arc) {
                g.startAngle = f.Number("startAngle", 0.f);
                g.endAngle = f.Number("endAngle", 90.f);
                g.roundCaps = f.Bool("roundCaps", false);
            }
            break;
        case GeometryKind::Polygon:
            g.points = f.Points("points", 3);
            break;
        case GeometryKind::Line:
            g.points = f.Points("points", 2);
            g.width = Positive(f, "width", 0.05f);
            g.closed = f.Bool("closed", false);
            break;
        case GeometryKind::RoundedRect:
            g.size = f.Point("size", {1.f, 1.f});
            if (g.size.x <= 0.f || g.size.y <= 0.f) f.Fail("size", "both sides must be greater than 0");
            g.cornerRadius = NonNegative(f, "cornerRadius", 0.f);
            // Too large a corner is reduced, not refused: size 1 x 0.4 with cornerRadius 0.5 gets
            // 0.2, which rounds the short sides fully. Beyond half the shorter side the distance
            // formula would no longer describe this box.
            g.cornerRadius = std::min(g.cornerRadius, std::min(g.size.x, g.size.y) * 0.5f);
            break;
        case GeometryKind::None:
            break;
    }
    return g;
}

// A clip is an outline without paint: the types that are not geometry are refused, and so are
// color, opacity and a nested clip, because "type" is the only common key allowed here.
Geometry ParseClip(const JsonFields& layer) {
    const JsonFields f = layer.Object("clip");
    const std::string type = f.RequiredString("type");
    const TypeInfo* info = FindType(type);
    if (!info || info->kind != LayerKind::Geometry)
        f.Fail("type",
               "clip must be one of circle, ring, arc, polygon, line, roundedRect; got \"" + type + "\"");
    static const std::set<std::string> kClipCommon = {"type"};
    CheckKeys(f, info->keys, kClipCommon);
    return ParseGeometry(f, info->geometry);
}

// Returns at least one stop, in ascending t. Equal neighbours are allowed: t of 0, 0.5, 0.5, 1
// passes, while 0, 0.5, 0.2 fails at stops[2]. t itself is not limited to 0..1.
std::vector<GradientStop> ParseStops(const JsonFields& f) {
    if (!f.Has("stops") || !f.Json().at("stops").is_array())
        f.Fail("stops", "expected a list of [t, colour]");
    const auto& arr = f.Json().at("stops");
    std::vector<GradientStop> stops;
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string p = f.FieldPath("stops") + "[" + std::to_string(i) + "]";
        const auto& s = arr[i];
        // The size is tested before s[0] and s[1] are touched. DataError is thrown directly
        // because the message names a list element, not a field of f.
        if (!s.is_array() || s.size() != 2 || !s[0].is_number())
            throw DataError(p + ": expected [t, colour]");
        GradientStop stop{s[0].get<float>(), ParseColour(s[1], p + "[1]")};
        if (!stops.empty() && stop.t < stops.back().t) throw DataError(p + ": stops must be in ascending t");
        stops.push_back(stop);
    }
    if (stops.empty()) f.Fail("stops", "needs at least one stop");
    return stops;
}

// The result has at least one colour, so code that cycles through the list can take an index
// modulo its size. Without "colors" it holds just the fallback.
std::vector<Rgba> ParseColours(const JsonFields& f, Rgba fallback) {
    if (!f.Has("colors")) return {fallback};
    const auto& arr = f.Json().at("colors");
    if (!arr.is_array() || arr.empty()) f.Fail("colors", "expected a non-empty list of colours");
    std::vector<Rgba> out;
    for (size_t i = 0; i < arr.size(); ++i)
        out.push_back(ParseColour(arr[i], f.FieldPath("colors") + "[" + std::to_string(i) + "]"));
    return out;
}

// Fields that the layer's kind does not use keep the defaults from Layer, so they add the same
// bytes to the hash for every layer of that kind.
Layer ParseLayer(const JsonFields& f) {
    const std::string type = f.RequiredString("type");
    const TypeInfo* info = FindType(type);
    if (!info) f.Fail("type", "unknown layer type \"" + type + "\" (expected one of " + TypeList() + ")");
    CheckKeys(f, info->keys, kCommonKeys);

    Layer l;
    l.kind = info->kind;
    // Read before the switch because bands and stars pass it on as the fallback for their colour
    // list.
    l.color = f.Colour("color", {1.f, 1.f, 1.f, 1.f});
    l.opacity = f.NumberIn("opacity", 1.f, 0.f, 1.f);
    if (f.Has("clip")) l.clip = ParseClip(f);
    l.center = f.Point("center", {0.f, 0.f});
    // Negative seeds wrap to unsigned: -1 becomes 4294967295.
    l.seed = static_cast<uint32_t>(f.Integer("seed", 1));

    switch (l.kind) {
        case LayerKind::Geometry:
            l.geometry = ParseGeometry(f, info->geometry);
            l.feather = NonNegative(f, "feather", 0.f);
            l.stroke = NonNegative(f, "stroke", 0.f);
            break;
        case LayerKind::RadialGradient:
            l.radius = Positive(f, "radius", 0.5f);
            l.stops = ParseStops(f);
            break;
        case LayerKind::LinearGradient:
            l.from = f.Point("from", {0.f, 0.5f});
            l.to = f.Point("to", {0.f, -0.5f});
            // Equal ends would give the gradient no direction. The defaults take part too: "from"
            // set to [0, -0.5] with no "to" fails here, since that is the default end.
            if (l.from.x == l.to.x && l.from.y == l.to.y) f.Fail("to", "must differ from \"from\"");
            l.stops = ParseStops(f);
            break;
        case LayerKind::Glow:
            l.radius = Positive(f, "radius", 0.5f);
            l.falloff = Positive(f, "falloff", 2.f);
            break;
        case LayerKind::Bands:
            l.colors = ParseColours(f, l.color);
            l.count = f.Integer("count", 6);
            if (l.count < 1 || l.count > 64) f.Fail("count", "must be between 1 and 64");
            l.angle = f.Number("angle", 0.f);
            l.wobble = f.Number("wobble", 0.f);
            l.frequency = f.Number("frequency", 1.f);
            l.softness = NonNegative(f, "softness", 0.02f);
            break;
        case LayerKind::Craters:
        // Both scatter seeded items, so they share count and sizes; a count of 0 is valid and
        // means none.
        case LayerKind::Stars:
            l.count = f.Integer("count", 8);
            if (l.count < 0 || l.count > 2000) f.Fail("count", "must be between 0 and 2000");
            l.minSize = Positive(f, "minSize", l.kind == LayerKind::Stars ? 0.004f : 0.03f);
            l.maxSize = Positive(f, "maxSize", l.kind == LayerKind::Stars ? 0.012f : 0.09f);
            // Also compares against defaults: craters with only maxSize 0.02 fail, because minSize
            // is then 0.03. Such a layer has to set both.
            if (l.maxSize < l.minSize) f.Fail("maxSize", "must not be below minSize");
            if (l.kind == LayerKind::Craters) {
                l.rimColor = f.Colour("rimColor", {1.f, 1.f, 1.f, 0.25f});
                l.radius = Positive(f, "radius", 0.45f);
            } else {
                l.colors = ParseColours(f, l.color);
                l.tile = f.Bool("tile", false);
            }
            break;
        case LayerKind::Clouds:
            l.scale = Positive(f, "scale", 4.f);
            l.threshold = f.NumberIn("threshold", 0.5f, 0.f, 1.f);
            l.softness = NonNegative(f, "softness", 0.1f);
            l.octaves = f.Integer("octaves", 3);
            if (l.octaves < 1 || l.octaves > 6) f.Fail("octaves", "must be between 1 and 6");
            break;
        case LayerKind::Stripes:
            l.angle = f.Number("angle", 45.f);
            l.width = Positive(f, "width", 0.05f);
            l.gap = Positive(f, "gap", 0.05f);
            break;
    }
    return l;
}

// FNV-1a over the bytes of every field that changes the picture.
class Hasher {
  public:
    // Order matters: xor the byte first, then multiply. The product wraps modulo 2^64, which is
    // defined for unsigned values.
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    // Hashes the bit pattern, so 0.0 and -0.0 give different hashes although they compare equal.
    void F(float v) { Bytes(&v, sizeof v); }
    // Enums, bools and counts are all widened to eight bytes here, so their size in the structs
    // does not affect the hash.
    void I(int64_t v) { Bytes(&v, sizeof v); }
    void P(Float2 p) {
        F(p.x);
        F(p.y);
    }
    void C(Rgba c) {
        F(c.r);
        F(c.g);
        F(c.b);
        F(c.a);
    }
    void G(const Geometry& g) {
        I(static_cast<int>(g.kind));
        // An absent clip adds only its kind; the remaining fields have no effect then.
        if (g.kind == GeometryKind::None) return;
        P(g.center);
        F(g.radius);
        F(g.innerRadius);
        F(g.startAngle);
        F(g.endAngle);
        I(g.roundCaps);
        // The length goes in before the points, so that the end of the list cannot be confused
        // with the fields that follow.
        I(static_cast<int64_t>(g.points.size()));
        for (auto p : g.points) P(p);
        I(g.closed);
        F(g.width);
        P(g.size);
        F(g.cornerRadius);
    }
    uint64_t Value() const { return h_; }

  private:
    uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

// A new Layer or Geometry field that changes the picture must be added here or in Hasher::G,
// otherwise two different shapes get the same hash. The name is left out on purpose of identity:
// equal content under two names hashes the same.
void FinishShape(Shape& shape) {
    Hasher h;
    h.P(shape.box);
    h.I(static_cast<int64_t>(shape.layers.size()));
    for (const Layer& l : shape.layers) {
        h.I(static_cast<int>(l.kind));
        h.G(l.geometry);
        h.G(l.clip);
        h.C(l.color);
        h.F(l.opacity);
        h.F(l.feather);
        h.F(l.stroke);
        h.I(static_cast<int64_t>(l.stops.size()));
        for (const auto& s : l.stops) {
            h.F(s.t);
            h.C(s.color);
        }
        h.P(l.from);
        h.P(l.to);
        h.P(l.center);
        h.F(l.radius);
        h.F(l.falloff);
        h.I(static_cast<int64_t>(l.colors.size()));
        for (const auto& c : l.colors) h.C(c);
        h.C(l.rimColor);
        h.I(l.count);
        h.I(l.seed);
        h.F(l.minSize);
        h.F(l.maxSize);
        h.F(l.angle);
        h.F(l.width);
        h.F(l.gap);
        h.F(l.wobble);
        h.F(l.frequency);
        h.F(l.softness);
        h.F(l.scale);
        h.F(l.threshold);
        h.I(l.octaves);
        h.I(l.tile);
    }
    shape.hash = h.Value();
}

Shape ParseShape(const nlohmann::json& json, std::string_view where) {
    const JsonFields f(json, std::string(where) + ":");
    // "comment" is accepted and never read, so data files can carry notes.
    for (const auto& [key, value] : json.items())
        if (key != "name" && key != "box" && key != "layers" && key != "comment")
            f.Fail(key.c_str(), "unknown field (expected name, box, layers)");
    Shape shape;
    shape.name = f.String("name", "");
    shape.box = f.Point("box", {1.f, 1.f});
    if (shape.box.x <= 0.f || shape.box.y <= 0.f) f.Fail("box", "both sides must be greater than 0");
    // Has is tested first because at() throws the JSON library's own exception for a missing key,
    // without the field path.
    if (!f.Has("layers") || !json.at("layers").is_array()) f.Fail("layers", "expected a list of layers");
    const auto& layers = json.at("layers");
    if (layers.empty()) f.Fail("layers", "needs at least one layer");
    for (size_t i = 0; i < layers.size(); ++i)
        shape.layers.push_back(
            ParseLayer(JsonFields(layers[i], f.FieldPath("layers") + "[" + std::to_string(i) + "]")));
    FinishShape(shape);
    return shape;
}

}  // namespace platform
