/*
 * Computes signed distances from a point to an outline, in shape units, without keeping state
 * between calls. SignedDistance picks the formula by kind; polygons and lines take the minimum
 * over their segments, while rings, arcs and rounded rects fold the point by symmetry first. An
 * arc goes through a temporary ArcOutline, so code testing many points against one arc can build
 * that object once and call Distance itself.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"
#include "platform/gfx/Shape.h"

namespace platform {

namespace {

float Length(Float2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float DotProduct(Float2 a, Float2 b) { return a.x * b.x + a.y * b.y; }

// Projects p onto the segment and clamps to its ends; a zero-length segment gives the distance to
// a.
float SegmentDistance(Float2 p, Float2 a, Float2 b) {
    const Float2 pa = p - a, ba = b - a;
    const float len2 = DotProduct(ba, ba);
    const float h = len2 > 0.f ? std::clamp(DotProduct(pa, ba) / len2, 0.f, 1.f) : 0.f;
    return Length(pa - ba * h);
}

// The edge from the last point back to the first is included. With no points the loop does not run
// and the result is 1e30, far outside.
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

}  // namespace

ArcOutline::ArcOutline(const Geometry& g)
    : center(g.center),
      mid(0.5f * (g.radius + g.innerRadius)),
      half(0.5f * (g.radius - g.innerRadius)),
      inner(g.innerRadius),
      outer(g.radius),
      start(g.startAngle),
      roundCaps(g.roundCaps) {
    // fmod keeps the sign, so 270 to 45 gives -225, then a sweep of 135.
    sweep = std::fmod(g.endAngle - g.startAngle, 360.f);
    if (sweep < 0.f) sweep += 360.f;
    // 0 to 360 also leaves a sweep of 0; only differing angles tell it from an empty arc.
    fullTurn = sweep == 0.f && g.endAngle != g.startAngle;
    const float a0 = g.startAngle * kPi / 180.f, a1 = (g.startAngle + sweep) * kPi / 180.f;
    d0 = {std::cos(a0), std::sin(a0)};
    d1 = {std::cos(a1), std::sin(a1)};
}

float ArcOutline::Distance(Float2 p) const {
    const Float2 q = p - center;
    const float ring = RingDistance(p);
    if (fullTurn) return ring;
    // Angle measured from the arc's start: with start 270, a point at 10 degrees gives -260, then
    // 100.
    float a = std::atan2(q.y, q.x) * 180.f / kPi - start;
    a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    if (a <= sweep) return ring;
    // Each cap is a disc of radius half centred on the middle of the band.
    if (roundCaps) {
        const float c0 = Length(q - d0 * mid), c1 = Length(q - d1 * mid);
        return std::min(c0, c1) - half;
    }
    const float s0 = SegmentDistance(q, d0 * inner, d0 * outer);
    const float s1 = SegmentDistance(q, d1 * inner, d1 * outer);
    return std::min(s0, s1);
}

float ArcOutline::RingDistance(Float2 p) const { return std::fabs(Length(p - center) - mid) - half; }

float SignedDistance(const Geometry& g, Float2 p) {
    switch (g.kind) {
        case GeometryKind::None:
            // Deep inside everywhere, so an unset clip excludes nothing.
            return -1e30f;
        case GeometryKind::Circle:
            return Length(p - g.center) - g.radius;
        case GeometryKind::Ring: {
            const float dist = Length(p - g.center);
            return std::fabs(dist - 0.5f * (g.radius + g.innerRadius)) - 0.5f * (g.radius - g.innerRadius);
        }
        case GeometryKind::Arc:
            return ArcOutline(g).Distance(p);
        case GeometryKind::Polygon:
            return PolygonDistance(g.points, p);
        case GeometryKind::Line: {
            float best = 1e30f;
            for (size_t i = 0; i + 1 < g.points.size(); ++i)
                best = std::min(best, SegmentDistance(p, g.points[i], g.points[i + 1]));
            if (g.closed && g.points.size() > 2)
                best = std::min(best, SegmentDistance(p, g.points.back(), g.points[0]));
            return best - 0.5f * g.width;
        }
        case GeometryKind::RoundedRect: {
            const float r = g.cornerRadius;
            // Measured from the corner circle's centre: for size 1, radius 0.1 and p 0.5 right of
            // centre, qx is 0.1, qy -0.4 and the result 0.
            const float qx = std::fabs(p.x - g.center.x) - 0.5f * g.size.x + r;
            const float qy = std::fabs(p.y - g.center.y) - 0.5f * g.size.y + r;
            const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
            return outside + std::min(std::max(qx, qy), 0.f) - r;
        }
    }
    return 1e30f;
}

}  // namespace platform
