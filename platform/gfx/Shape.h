#pragma once
// A picture described as data: an ordered list of layers painted over each
// other inside the shape's box (x right, y up, centred on 0). Shapes are
// rasterised once per pixel size (Rasterizer.h) and drawn as textured quads.
// The JSON format is documented in platform/gfx/README.md.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace platform {

enum class GeometryKind { None, Circle, Ring, Arc, Polygon, Line, RoundedRect };

// An outline with a signed distance: negative inside, positive outside.
struct Geometry {
    GeometryKind kind = GeometryKind::None;
    Float2 center;               // circle, ring, arc, rounded rect
    float radius = 0.5f;         // circle radius; ring and arc outer radius
    float innerRadius = 0.25f;   // ring and arc
    float startAngle = 0.f;      // arc, degrees counter-clockwise from +x
    float endAngle = 90.f;       // arc; may be below startAngle (wraps)
    bool roundCaps = false;      // arc ends rounded
    std::vector<Float2> points;  // polygon corners or line points
    bool closed = false;         // line: join the last point to the first
    float width = 0.05f;         // line thickness
    Float2 size{1.f, 1.f};       // rounded rect full size
    float cornerRadius = 0.f;    // rounded rect
};

// Signed distance from p to the outline of g (shape units).
float SignedDistance(const Geometry& g, Float2 p);

// An arc with what does not depend on the point worked out once: Distance gives the same
// values as SignedDistance. RingDistance, the distance to the whole ring the arc lies on, is
// cheaper (no angle) and never more than Distance.
struct ArcOutline {
    explicit ArcOutline(const Geometry& g);
    float Distance(Float2 p) const;
    float RingDistance(Float2 p) const;

    Float2 center;
    float mid, half, inner, outer, start, sweep = 0.f;
    bool roundCaps, fullTurn = false;
    Float2 d0, d1;  // unit directions of the arc's two ends
};

enum class LayerKind {
    Geometry,        // filled (or stroked) circle, ring, arc, polygon, line, rounded rect
    RadialGradient,  // colour stops by distance from a centre
    LinearGradient,  // colour stops along a segment
    Glow,            // soft radial falloff
    Bands,           // wavy horizontal bands of cycling colours (gas giants)
    Craters,         // scattered seeded discs with a lit rim
    Clouds,          // thresholded value noise blobs
    Stripes,         // hard parallel stripes
    Stars,           // seeded star points with soft halos
};

struct GradientStop {
    float t = 0.f;
    Rgba color;
};

struct Layer {
    LayerKind kind = LayerKind::Geometry;
    Geometry geometry;  // the painted outline for LayerKind::Geometry
    Geometry clip;      // kind None: paint everywhere; else only inside
    Rgba color;         // main colour
    float opacity = 1.f;
    float feather = 0.f;  // geometry: soft edge width outside the outline
    float stroke = 0.f;   // geometry: > 0 paints only a band this wide on the outline
    // Gradients and glow.
    std::vector<GradientStop> stops;
    Float2 from{0.f, 0.5f};  // linear gradient start (t = 0)
    Float2 to{0.f, -0.5f};   // linear gradient end (t = 1)
    Float2 center;           // radial gradient, glow, pattern area centre
    float radius = 0.5f;     // radial gradient, glow, pattern area radius
    float falloff = 2.f;     // glow exponent
    // Patterns.
    std::vector<Rgba> colors;             // bands and stars cycle through these
    Rgba rimColor{1.f, 1.f, 1.f, 0.25f};  // craters
    int count = 8;
    uint32_t seed = 1;
    float minSize = 0.02f;
    float maxSize = 0.08f;
    float angle = 0.f;       // bands and stripes direction, degrees
    float width = 0.05f;     // stripes
    float gap = 0.05f;       // stripes
    float wobble = 0.f;      // bands wave amplitude
    float frequency = 1.f;   // bands wave count across the box
    float softness = 0.02f;  // bands edge blend, clouds threshold blend
    float scale = 4.f;       // clouds noise cells across the box
    float threshold = 0.5f;  // clouds
    int octaves = 3;         // clouds
    bool tile = false;       // stars wrap around the box edges
};

struct Shape {
    std::string name;
    Float2 box{1.f, 1.f};  // drawn extent in shape units; a sprite of scale 1 is box world units
    std::vector<Layer> layers;
    uint64_t hash = 0;  // identity of the content; set by ParseShape / FinishShape
};

// Parses a shape. `where` names the source (file name) in error messages.
// Throws DataError naming the field, e.g. "planet.json: layers[1].radius: expected a number".
Shape ParseShape(const nlohmann::json& json, std::string_view where);

// Computes `hash` for a shape built in code; call after changing its layers.
void FinishShape(Shape& shape);

}  // namespace platform
