/*
 * Measures how far a point lies from an outline, negative inside. SignedDistance picks the formula
 * by kind; rings, arcs and lines are treated as a centre line with half the thickness subtracted.
 * The functions keep no state and work in shape units, with arc angles in degrees.
 */
#include <algorithm>
#include <cmath>

#include "platform/gfx/Shape.h"

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

float Length(Float2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Float2 a, Float2 b) { return a.x * b.x + a.y * b.y; }

// Projects p onto the line and clamps to the ends. For a (0,0), b (2,0), p (5,4), h is 10/4,
// clamped to 1, giving 5. A zero-length segment counts as point a.
float SegmentDistance(Float2 p, Float2 a, Float2 b) {
    const Float2 pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    const float h = len2 > 0.f ? std::clamp(Dot(pa, ba) / len2, 0.f, 1.f) : 0.f;
    return Length(pa - ba * h);
}

// j starts at the last point, so the outline closes itself. Winding direction does not matter.
float PolygonDistance(const std::vector<Float2>& pts, Float2 p) {
    float best = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Float2 a = pts[j], b = pts[i];
        best = std::min(best, SegmentDistance(p, a, b));
        // Even-odd crossing of a ray towards +x.
        if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

float ArcDistance(const Geometry& g, Float2 p) {
    const Float2 q = p - g.center;
    const float dist = Length(q);
    const float mid = 0.5f * (g.radius + g.innerRadius);
    const float half = 0.5f * (g.radius - g.innerRadius);
    const float ring = std::fabs(dist - mid) - half;
    // Brings the sweep into 0..360: start 350 and end 10 give -340, then 20.
    float sweep = std::fmod(g.endAngle - g.startAngle, 360.f);
    if (sweep < 0.f) sweep += 360.f;
    // 0 to 360 also reduces to 0, so differing angles tell a full turn from an empty arc.
    if (sweep == 0.f && g.endAngle != g.startAngle) return ring;  // a full turn
    float a = std::atan2(q.y, q.x) * 180.f / kPi - g.startAngle;
    a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    if (a <= sweep) return ring;
    const float a0 = g.startAngle * kPi / 180.f, a1 = (g.startAngle + sweep) * kPi / 180.f;
    const Float2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
    if (g.roundCaps) {
        const float c0 = Length(q - d0 * mid), c1 = Length(q - d1 * mid);
        return std::min(c0, c1) - half;
    }
    // Outside the sweep a flat end is a radial edge, so the distance to it is not negative.
    const float s0 = SegmentDistance(q, d0 * g.innerRadius, d0 * g.radius);
    const float s1 = SegmentDistance(q, d1 * g.innerRadius, d1 * g.radius);
    return std::min(s0, s1);
}

}  // namespace

float SignedDistance(const Geometry& g, Float2 p) {
    switch (g.kind) {
        // Everywhere counts as deep inside, so a missing clip cuts nothing.
        case GeometryKind::None:
            return -1e30f;
        case GeometryKind::Circle:
            return Length(p - g.center) - g.radius;
        case GeometryKind::Ring: {
            const float dist = Length(p - g.center);
            return std::fabs(dist - 0.5f * (g.radius + g.innerRadius)) - 0.5f * (g.radius - g.innerRadius);
        }
        case GeometryKind::Arc:
            return ArcDistance(g, p);
        case GeometryKind::Polygon:
            return PolygonDistance(g.points, p);
        case GeometryKind::Line: {
            float best = 1e30f;
            for (size_t i = 0; i + 1 < g.points.size(); ++i)
                best = std::min(best, SegmentDistance(p, g.points[i], g.points[i + 1]));
            // Two points are already joined by the loop above.
            if (g.closed && g.points.size() > 2)
                best = std::min(best, SegmentDistance(p, g.points.back(), g.points[0]));
            return best - 0.5f * g.width;
        }
        case GeometryKind::RoundedRect: {
            // Measures to the box shrunk by r, then subtracts r. Size 1 x 1, r 0.1, p (0.6, 0): qx
            // 0.2, qy -0.4, result 0.1.
            const float r = g.cornerRadius;
            const float qx = std::fabs(p.x - g.center.x) - 0.5f * g.size.x + r;
            const float qy = std::fabs(p.y - g.center.y) - 0.5f * g.size.y + r;
            const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
            return outside + std::min(std::max(qx, qy), 0.f) - r;
        }
    }
    return 1e30f;
}

}  // namespace platform
