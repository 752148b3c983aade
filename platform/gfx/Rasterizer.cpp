/*
 * Paints a Shape's stack of layers into an RGBA8 image, and resamples such an image at another
 * size and angle. RasterizeShape first runs Prepare on each layer, which fixes its bounds,
 * rotation and random pattern. It then calls Evaluate at sample points, composites the results and
 * writes straight colour back. The prepared layers are only read while painting, and each thread
 * writes rows of its own, so no locking is needed. The threads must be joined before the final
 * pass, which looks at neighbouring rows.
 */
#include "platform/gfx/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/Math.h"
#include "platform/gfx/SplitMix.h"

// Every layer is evaluated at each sample point as a straight colour with a
// coverage alpha and composited front-over-back in premultiplied form; the
// samples of a pixel are averaged. Scattered patterns (craters, stars) are
// generated once per rasterisation from their seed and bucketed in a grid so
// a sample only visits the few items near it.

namespace platform {

namespace {

// The default box is practically endless, so it excludes nothing until it is narrowed. Its edges
// count as inside.
struct Box {
    float x0 = -1e30f, y0 = -1e30f, x1 = 1e30f, y1 = 1e30f;
    bool Contains(Float2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Boxes that don't meet give a result whose low edge lies above its high edge. Contains is then
// false for every point, so no special case is needed.
Box Intersect(Box a, Box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Samples outside this box skip the layer, so it may be too large but never too small. A ring or
// arc therefore takes its whole circle, and `grow` makes room for paint beyond the outline.
Box GeometryBounds(const Geometry& g, float grow) {
    Box b;
    switch (g.kind) {
        case GeometryKind::None:
            return b;
        case GeometryKind::Circle:
        case GeometryKind::Ring:
        case GeometryKind::Arc:
            b = {g.center.x - g.radius, g.center.y - g.radius, g.center.x + g.radius, g.center.y + g.radius};
            break;
        case GeometryKind::Polygon:
        case GeometryKind::Line: {
            // Starts inside out so that the first point sets all four edges.
            b = {1e30f, 1e30f, -1e30f, -1e30f};
            for (auto p : g.points)
                b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
            // The points run along the middle of the line, so half its width lies on either side.
            if (g.kind == GeometryKind::Line) grow += g.width * 0.5f;
            break;
        }
        case GeometryKind::RoundedRect:
            b = {g.center.x - g.size.x * 0.5f, g.center.y - g.size.y * 0.5f, g.center.x + g.size.x * 0.5f,
                 g.center.y + g.size.y * 0.5f};
            break;
    }
    return {b.x0 - grow, b.y0 - grow, b.x1 + grow, b.y1 + grow};
}

using Rng = SplitMix;

// Keeps no state: the same lattice point and seed give the same value, which lets neighbouring
// noise cells agree on their shared corners. The arithmetic is unsigned so that it wraps. The low
// 24 bits fit a float exactly, and the result runs from 0 to 1 inclusive.
float Hash01(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

// Blends the hashed values at the four lattice points around (x, y). Using floor instead of a
// plain cast keeps negative positions right: x = -0.3 lies in cell -1 at 0.7.
float ValueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    // Eases the blend so that its slope is 0 at the cell borders, which would otherwise show as
    // creases. An offset of 0.25 becomes about 0.156.
    tx = tx * tx * (3.f - 2.f * tx);
    ty = ty * ty * (3.f - 2.f * ty);
    const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Smooth(float e0, float e1, float x) {
    // Equal edges, as with a softness of 0, give a hard step and avoid dividing by zero.
    if (e1 <= e0) return x < e0 ? 0.f : 1.f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// Needs at least one stop, in ascending order of t; positions beyond the ends take the end
// colours. With stops at 0, 0.4 and 1, t = 0.7 lies halfway between the last two.
Rgba StopColour(const std::vector<GradientStop>& stops, float t) {
    if (t <= stops.front().t) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const float span = stops[i].t - stops[i - 1].t;
            return Lerp(stops[i - 1].color, stops[i].color, span > 0.f ? (t - stops[i - 1].t) / span : 1.f);
        }
    }
    return stops.back().color;
}

struct Dot {
    Float2 pos;
    float radius;
    Rgba color;
};

// Uniform grid over a box; each cell lists the dots that reach into it.
class DotGrid {
  public:
    // Enters each dot in every cell that its bounding square touches, so a lookup needs just one
    // cell. Indices go in ascending order, and the crater layer relies on that to paint later
    // craters over earlier ones.
    void Build(std::vector<Dot> dots, Box area, bool wrap, Float2 period) {
        dots_ = std::move(dots);
        area_ = area;
        wrap_ = wrap;
        period_ = period;
        cw_ = (area.x1 - area.x0) / kCells;
        ch_ = (area.y1 - area.y0) / kCells;
        for (auto& c : cells_) c.clear();
        for (size_t i = 0; i < dots_.size(); ++i) {
            const Dot& d = dots_[i];
            // With wrapping, the eight shifted copies are entered too. For an area from -50 to 50,
            // a dot at 49 with radius 3 has a copy at -51 that reaches the first column.
            for (int ox = wrap ? -1 : 0; ox <= (wrap ? 1 : 0); ++ox)
                for (int oy = wrap ? -1 : 0; oy <= (wrap ? 1 : 0); ++oy) {
                    const float cx = d.pos.x + ox * period.x, cy = d.pos.y + oy * period.y;
                    const int x0 = Cell(cx - d.radius, area.x0, cw_), x1 = Cell(cx + d.radius, area.x0, cw_);
                    const int y0 = Cell(cy - d.radius, area.y0, ch_), y1 = Cell(cy + d.radius, area.y0, ch_);
                    if (x1 < 0 || y1 < 0 || x0 >= kCells || y0 >= kCells) continue;
                    for (int y = std::max(y0, 0); y <= std::min(y1, kCells - 1); ++y)
                        for (int x = std::max(x0, 0); x <= std::min(x1, kCells - 1); ++x)
                            cells_[y * kCells + x].push_back(static_cast<int>(i));
                }
        }
    }
    // A point outside the grid gets a shared empty list, so that a reference can be returned in
    // either case.
    const std::vector<int>& Near(Float2 p) const {
        static const std::vector<int> kEmpty;
        const int x = Cell(p.x, area_.x0, cw_), y = Cell(p.y, area_.y0, ch_);
        if (x < 0 || y < 0 || x >= kCells || y >= kCells) return kEmpty;
        return cells_[y * kCells + x];
    }
    const Dot& At(int i) const { return dots_[i]; }
    // The lists hold a dot's index but not which copy matched, so the nearest copy is found again
    // here. With period 100, a point at -49 and a dot at 49 are -98 apart, which becomes 2.
    Float2 Delta(Float2 p, const Dot& d) const {
        Float2 q = p - d.pos;
        if (wrap_) {
            q.x -= period_.x * std::round(q.x / period_.x);
            q.y -= period_.y * std::round(q.y / period_.y);
        }
        return q;
    }

  private:
    static constexpr int kCells = 16;
    // Floor gives positions before the origin a negative cell, where a plain cast would pull those
    // just outside into cell 0. The size must not be 0.
    static int Cell(float v, float origin, float size) {
        return static_cast<int>(std::floor((v - origin) / size));
    }
    std::vector<Dot> dots_;
    std::vector<int> cells_[kCells * kCells];
    Box area_;
    bool wrap_ = false;
    Float2 period_;
    float cw_ = 1.f, ch_ = 1.f;
};

// What a layer needs at every sample, worked out once by Prepare. It points into the Shape, which
// must outlive it.
struct Prepared {
    const Layer* layer = nullptr;
    Box bounds;
    std::optional<ArcOutline> arc;       // a geometry layer's arc, its ends worked out once
    float turnCos = 1.f, turnSin = 0.f;  // bands and stripes: the turn by their angle
    int clipGroup = -1;  // the first layer with the same clip outline (its distance is shared)
    DotGrid dots;
    std::vector<float> bandEdges;  // count + 1 ascending edges
    float bandPhase = 0.f;
    Float2 noiseOffset;
};

// Each layer has a generator started from its own seed, so editing one layer leaves the patterns
// of the others alone. Within a layer the order of the draws decides the picture, so adding or
// moving one changes existing shapes.
void Prepare(Prepared& pr, const Layer& l, Float2 box) {
    pr.layer = &l;
    if (l.kind == LayerKind::Geometry && l.geometry.kind == GeometryKind::Arc) pr.arc.emplace(l.geometry);
    {
        // The sign is negative because the sample point is turned back, not the pattern forward.
        // At 90 degrees the point (0, 1) becomes (1, 0), so stripes that vary along x end up
        // varying along y.
        const float a = -l.angle * kPi / 180.f;
        pr.turnCos = std::cos(a);
        pr.turnSin = std::sin(a);
    }
    const Box whole{-box.x * 0.5f, -box.y * 0.5f, box.x * 0.5f, box.y * 0.5f};
    Box b = whole;
    Rng rng(l.seed);
    switch (l.kind) {
        case LayerKind::Geometry:
            // Half the stroke lies outside the outline, and the feather begins beyond that.
            b = GeometryBounds(l.geometry, l.feather + l.stroke * 0.5f);
            break;
        case LayerKind::Glow:
            b = {l.center.x - l.radius, l.center.y - l.radius, l.center.x + l.radius, l.center.y + l.radius};
            break;
        case LayerKind::Craters: {
            // Best of several candidates (the one farthest from the craters so
            // far) spreads craters evenly instead of letting them clump.
            std::vector<Dot> dots;
            for (int i = 0; i < l.count; ++i) {
                const float r = rng.Range(l.minSize, l.maxSize);
                const float reach = std::max(0.f, l.radius - r * 0.5f);
                Float2 best{};
                float bestGap = -1e30f;
                for (int k = 0; k < 8; ++k) {
                    const float a = rng.Range(0.f, 2.f * kPi);
                    // The square root spreads candidates evenly over the disc's area; without it
                    // they would crowd around the centre.
                    const float d = reach * std::sqrt(rng.Unit());
                    const Float2 p{l.center.x + d * std::cos(a), l.center.y + d * std::sin(a)};
                    // The gap runs from rim to rim and is negative when craters overlap. The first
                    // crater has no others to measure against, so its first candidate wins. When
                    // no candidate is free of overlap the least bad one is used, so the count is
                    // always met.
                    float gap = 1e30f;
                    for (const Dot& o : dots) {
                        const Float2 q = p - o.pos;
                        gap = std::min(gap, std::sqrt(q.x * q.x + q.y * q.y) - o.radius - r);
                    }
                    if (gap > bestGap) {
                        bestGap = gap;
                        best = p;
                    }
                }
                dots.push_back({best, r, l.color});
            }
            pr.dots.Build(
                std::move(dots),
                {l.center.x - l.radius, l.center.y - l.radius, l.center.x + l.radius, l.center.y + l.radius},
                false, {});
            b = {l.center.x - l.radius - l.maxSize, l.center.y - l.radius - l.maxSize,
                 l.center.x + l.radius + l.maxSize, l.center.y + l.radius + l.maxSize};
            break;
        }
        case LayerKind::Stars: {
            std::vector<Dot> dots;
            for (int i = 0; i < l.count; ++i) {
                const Float2 p{rng.Range(whole.x0, whole.x1), rng.Range(whole.y0, whole.y1)};
                // Most stars small, a few big ones.
                const float u = rng.Unit();
                // Cubing u favours small values: with sizes from 1 to 5, u = 0.5 gives only 1.5.
                const float r = l.minSize + (l.maxSize - l.minSize) * u * u * u;
                // The layer must have at least one colour, since the remainder is taken by the
                // size of the list.
                Rgba c = l.colors[rng.Next() % l.colors.size()];
                c.a *= rng.Range(0.45f, 1.f);
                dots.push_back({p, r, c});
            }
            // A tiling layer wraps with the box as its period, so a star cut by one edge continues
            // at the opposite one.
            pr.dots.Build(std::move(dots), whole, l.tile, box);
            break;
        }
        case LayerKind::Bands: {
            // One and a half times the longer side exceeds the diagonal of a square (about 1.41),
            // so the bands cover the box at any angle.
            const float span = std::max(box.x, box.y) * 1.5f;
            pr.bandEdges.resize(l.count + 1);
            float acc = 0.f;
            std::vector<float> widths(l.count);
            // The raw widths are summed first and scaled to fill the span afterwards: 0.6 and 1.4
            // over a span of 200 become 60 and 140.
            for (auto& w : widths) acc += (w = rng.Range(0.55f, 1.45f));
            float y = -span * 0.5f;
            for (int i = 0; i < l.count; ++i) {
                pr.bandEdges[i] = y;
                y += widths[i] / acc * span;
            }
            // Set directly, so that rounding added up in y doesn't shift the last edge.
            pr.bandEdges[l.count] = span * 0.5f;
            pr.bandPhase = rng.Range(0.f, 2.f * kPi);
            break;
        }
        case LayerKind::Clouds:
            // Moves the layer to a random part of the noise field.
            pr.noiseOffset = {rng.Range(0.f, 100.f), rng.Range(0.f, 100.f)};
            break;
        default:
            break;
    }
    // Clipping has a hard edge, so the clip's box needs no margin.
    if (l.clip.kind != GeometryKind::None) b = Intersect(b, GeometryBounds(l.clip, 0.f));
    pr.bounds = b;
}

Float2 Turn(const Prepared& pr, Float2 p) {
    const float c = pr.turnCos, s = pr.turnSin;
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Compares exactly, because layers found equal share one clip distance. A near match only costs a
// second calculation, but a field that affects the distance and is left out here would give a
// layer the wrong clip. The point counts are compared before std::equal, which reads as many
// points from b as a has.
bool SameOutline(const Geometry& a, const Geometry& b) {
    return a.kind == b.kind && a.center.x == b.center.x && a.center.y == b.center.y && a.radius == b.radius &&
           a.innerRadius == b.innerRadius && a.startAngle == b.startAngle && a.endAngle == b.endAngle &&
           a.roundCaps == b.roundCaps && a.closed == b.closed && a.width == b.width && a.size.x == b.size.x &&
           a.size.y == b.size.y && a.cornerRadius == b.cornerRadius && a.points.size() == b.points.size() &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(),
                      [](Float2 u, Float2 v) { return u.x == v.x && u.y == v.y; });
}

// Straight colour with coverage in `a` (before the layer's opacity).
Rgba Evaluate(const Prepared& pr, Float2 p, Float2 box) {
    const Layer& l = *pr.layer;
    const Rgba none{0.f, 0.f, 0.f, 0.f};
    switch (l.kind) {
        case LayerKind::Geometry: {
            float d;
            if (pr.arc) {
                // Outside the arc's ring by more than the feather nothing is painted, whatever
                // the angle: the angle (the costly part) is only worked out nearer.
                const float ring = pr.arc->RingDistance(p);
                // A stroke paints outside the outline as well, so this shortcut applies only to
                // filled arcs.
                if (l.stroke <= 0.f && ring > 0.f && (l.feather <= 0.f || ring >= l.feather)) return none;
                d = pr.arc->Distance(p);
            } else {
                d = SignedDistance(l.geometry, p);
            }
            // Turns the distance to the outline into the distance to a line drawn along it. With a
            // stroke of 4, a point 1 outside becomes -1 and is painted, while one 3 inside becomes
            // 1 and is not.
            if (l.stroke > 0.f) d = std::fabs(d) - l.stroke * 0.5f;
            // Full inside and fading outwards over the feather with the square of what remains:
            // halfway out, coverage is 0.25.
            float cov = 0.f;
            if (d <= 0.f)
                cov = 1.f;
            else if (l.feather > 0.f && d < l.feather)
                cov = (1.f - d / l.feather) * (1.f - d / l.feather);
            Rgba c = l.color;
            c.a *= cov;
            return c;
        }
        case LayerKind::RadialGradient: {
            const Float2 q = p - l.center;
            // The position is 0 at the centre and 1 at the radius, which must not be 0. Points
            // farther out take the last stop's colour.
            return StopColour(l.stops, std::sqrt(q.x * q.x + q.y * q.y) / l.radius);
        }
        case LayerKind::LinearGradient: {
            const Float2 d = l.to - l.from, q = p - l.from;
            // Projects the point onto the line between the two ends. From (0, 0) to (10, 0), the
            // point (5, 3) gives 50 / 100 = 0.5. The ends must differ, or this divides by zero.
            return StopColour(l.stops, (q.x * d.x + q.y * d.y) / (d.x * d.x + d.y * d.y));
        }
        case LayerKind::Glow: {
            const Float2 q = p - l.center;
            const float t = 1.f - std::sqrt(q.x * q.x + q.y * q.y) / l.radius;
            Rgba c = l.color;
            // Past the radius t is negative, and pow of a negative base with a fractional exponent
            // is not a number, hence the test.
            c.a *= t > 0.f ? std::pow(t, l.falloff) : 0.f;
            return c;
        }
        case LayerKind::Bands: {
            const Float2 q = Turn(pr, p);
            // The frequency counts waves along the longer side of the box, so the pattern keeps
            // its proportions when the box grows.
            const float freq = 2.f * kPi * l.frequency / std::max(box.x, box.y);
            const float v = q.y + l.wobble * std::sin(q.x * freq + pr.bandPhase);
            const auto& e = pr.bandEdges;
            // The search stops at the last band, so points that the wobble pushes past either end
            // keep the outermost band's colour.
            size_t i = 0;
            while (i + 2 < e.size() && v >= e[i + 1]) ++i;
            const size_t n = l.colors.size();
            Rgba c = l.colors[i % n];
            // At an edge both bands reach an even mix of the two colours, so no seam shows. With a
            // softness of 4, a point 1 below the edge takes 0.375 of the next colour. The
            // outermost edges have no neighbour to mix with.
            if (l.softness > 0.f) {
                const float up = e[i + 1] - v, down = v - e[i];
                if (up < l.softness && i + 2 < e.size())
                    c = Lerp(c, l.colors[(i + 1) % n], 0.5f * (1.f - up / l.softness));
                else if (down < l.softness && i > 0)
                    c = Lerp(c, l.colors[(i - 1) % n], 0.5f * (1.f - down / l.softness));
            }
            return c;
        }
        case LayerKind::Craters: {
            // Composite the craters under p: dark floor, lit lower-right wall.
            Rgba acc = none;
            for (int idx : pr.dots.Near(p)) {
                const Dot& d = pr.dots.At(idx);
                const Float2 q = p - d.pos;
                const float dist2 = q.x * q.x + q.y * q.y;
                if (dist2 > d.radius * d.radius) continue;
                // The floor is a smaller circle, 0.86 of the radius, shifted up and to the left.
                // What it leaves uncovered is a crescent at the lower right, which becomes the
                // wall.
                const Float2 inner = q - Float2{-0.22f * d.radius, 0.22f * d.radius};
                const bool wall = inner.x * inner.x + inner.y * inner.y > 0.86f * 0.86f * d.radius * d.radius;
                // The rim colour's alpha is how strongly it tints the wall; the crater's own alpha
                // is kept.
                const Rgba c = wall ? Lerp(d.color, Rgba{l.rimColor.r, l.rimColor.g, l.rimColor.b, d.color.a},
                                           l.rimColor.a)
                                    : d.color;
                acc = {c.r * c.a + acc.r * (1.f - c.a), c.g * c.a + acc.g * (1.f - c.a),
                       c.b * c.a + acc.b * (1.f - c.a), c.a + acc.a * (1.f - c.a)};
            }
            // The sum is premultiplied, while the caller expects straight colour, so alpha is
            // divided out again. Returning early avoids dividing by zero.
            if (acc.a <= 0.f) return none;
            return {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a};
        }
        case LayerKind::Clouds: {
            const float s = l.scale / std::max(box.x, box.y);
            float n = 0.f, amp = 0.5f, norm = 0.f, f = 1.f;
            // Each octave has half the strength and twice the detail of the one before. Dividing
            // by the summed strengths, 0.875 for three octaves, brings n back to 0..1. At least
            // one octave is needed for that division.
            for (int o = 0; o < l.octaves; ++o) {
                n += amp *
                     ValueNoise(p.x * s * f + pr.noiseOffset.x, p.y * s * f + pr.noiseOffset.y, l.seed + o);
                norm += amp;
                amp *= 0.5f;
                f *= 2.f;
            }
            n /= norm;
            Rgba c = l.color;
            // With threshold 0.5 and softness 0.1, noise of 0.4 or less is clear, 0.5 is half
            // covered, and 0.6 or more is full.
            c.a *= Smooth(l.threshold - l.softness, l.threshold + l.softness, n);
            return c;
        }
        case LayerKind::Stripes: {
            const float u = Turn(pr, p).x;
            const float period = l.width + l.gap;
            // Floor keeps the remainder positive left of the centre too: with a period of 10, u =
            // -3 gives 7.
            const float m = u - period * std::floor(u / period);
            Rgba c = l.color;
            c.a *= m < l.width ? 1.f : 0.f;
            return c;
        }
        case LayerKind::Stars: {
            // The strongest star wins instead of being blended with the others, so overlapping
            // stars don't brighten each other and the order of the list hardly matters.
            Rgba best = none;
            for (int idx : pr.dots.Near(p)) {
                const Dot& d = pr.dots.At(idx);
                const Float2 q = pr.dots.Delta(p, d);
                const float dist = std::sqrt(q.x * q.x + q.y * q.y);
                // Also turns away a star of radius 0 before the division below.
                if (dist >= d.radius) continue;
                const float t = 1.f - dist / d.radius;
                // The inner 30 percent of the radius is solid. Outside it the glow falls with the
                // cube: at half the radius it is 0.125.
                const float core = dist < d.radius * 0.3f ? 1.f : 0.f;
                const float a = d.color.a * std::max(core, t * t * t);
                if (a > best.a) best = {d.color.r, d.color.g, d.color.b, a};
            }
            return best;
        }
    }
    return none;
}

}  // namespace

namespace {

// Pixels a band of rows is worth a thread for (starting one costs tens of microseconds).
constexpr long kPixelsPerBand = 96 * 96;

// hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1.
long RasterThreads() {
    static const long threads = std::clamp<long>(std::thread::hardware_concurrency(), 1, 4);
    return threads;
}

}  // namespace

RasterImage RasterizeShape(const Shape& shape, int pixelW, int pixelH, int samplesPerAxis) {
    RasterImage img;
    if (pixelW < 1 || pixelH < 1) return img;
    // At most 8 per axis, so an edge pixel costs no more than 64 samples.
    const int n = std::clamp(samplesPerAxis, 1, 8);
    img.width = pixelW;
    img.height = pixelH;
    // Starts fully transparent, since `write` leaves the colour bytes alone where alpha is 0.
    img.rgba.assign(static_cast<size_t>(pixelW) * pixelH * 4, 0);

    std::vector<Prepared> layers(shape.layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        Prepare(layers[i], shape.layers[i], shape.box);
        const Geometry& clip = shape.layers[i].clip;
        if (clip.kind == GeometryKind::None) continue;
        layers[i].clipGroup = static_cast<int>(i);
        // Taking the group of the first match leads straight to the first layer with that outline:
        // if layers 0, 2 and 5 share a clip, all three have group 0.
        for (size_t j = 0; j < i; ++j)
            if (SameOutline(shape.layers[j].clip, clip)) {
                layers[i].clipGroup = layers[j].clipGroup;
                break;
            }
    }

    const float sx = shape.box.x / static_cast<float>(pixelW), sy = shape.box.y / static_cast<float>(pixelH);
    const float inv = 1.f / static_cast<float>(n * n);
    struct Premul {
        float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
    };
    struct Painted {
        Rgba s;
        float sa;
    };
    // Samples sit at the centres of an n x n division of the pixel, so n = 2 uses offsets 0.25 and
    // 0.75. Rows run downwards while y points up, hence the subtraction.
    auto at = [&](int px, int py, int i, int j) {
        return Float2{
            -shape.box.x * 0.5f +
                (static_cast<float>(px) + (static_cast<float>(i) + 0.5f) / static_cast<float>(n)) * sx,
            shape.box.y * 0.5f -
                (static_cast<float>(py) + (static_cast<float>(j) + 0.5f) / static_cast<float>(n)) * sy};
    };
    auto corner = [&](int x, int y) {
        return Float2{-shape.box.x * 0.5f + static_cast<float>(x) * sx,
                      shape.box.y * 0.5f - static_cast<float>(y) * sy};
    };
    auto write = [&](int px, int py, float r, float g, float b, float a) {
        uint8_t* out = &img.rgba[(static_cast<size_t>(py) * pixelW + px) * 4];
        // Divides alpha out of the premultiplied sum, which only works where something was
        // painted.
        if (a > 0.f) {
            out[0] = static_cast<uint8_t>(std::lround(std::clamp(r / a, 0.f, 1.f) * 255.f));
            out[1] = static_cast<uint8_t>(std::lround(std::clamp(g / a, 0.f, 1.f) * 255.f));
            out[2] = static_cast<uint8_t>(std::lround(std::clamp(b / a, 0.f, 1.f) * 255.f));
        }
        out[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
    };
    // Paints rows [y0, y1) with scratch of its own, so that bands of rows can be painted side
    // by side; every pixel depends only on its own position, so the bytes do not depend on the
    // split.
    auto paintRows = [&](int y0, int y1) {
        // Per sample: the clip distances worked out so far (by clip group) and the layers that
        // paint, found from the top down; below a layer that covers the sample fully nothing
        // shows, so nothing below it is evaluated. They are composited from the bottom up as
        // they would be layer by layer.
        std::vector<float> clipDistance(layers.size());
        // A stored distance is valid only if its stamp matches the current sample, which saves
        // clearing the list each time. The counter is raised before its first use, so the initial
        // 0 never matches.
        std::vector<uint32_t> clipStamp(layers.size(), 0);
        std::vector<Painted> painted(layers.size());
        uint32_t stamp = 0;
        auto sample = [&](Float2 p) {
            ++stamp;
            size_t count = 0;
            for (size_t i = layers.size(); i-- > 0;) {
                const Prepared& pr = layers[i];
                // The cheap box test goes first, before any distance or colour is worked out.
                if (!pr.bounds.Contains(p)) continue;
                const Layer& l = *pr.layer;
                if (pr.clipGroup >= 0) {
                    const auto g = static_cast<size_t>(pr.clipGroup);
                    if (clipStamp[g] != stamp) {
                        clipStamp[g] = stamp;
                        // Any layer of the group can supply the outline, as they are all equal.
                        // Positive distances lie outside and are skipped.
                        clipDistance[g] = SignedDistance(l.clip, p);
                    }
                    if (clipDistance[g] > 0.f) continue;
                }
                const Rgba s = Evaluate(pr, p, shape.box);
                const float sa = std::clamp(s.a * l.opacity, 0.f, 1.f);
                if (sa <= 0.f) continue;
                painted[count++] = {s, sa};
                if (sa >= 1.f) break;
            }
            Premul c;
            // The list was filled from the top down, so taking entries off its end composites from
            // the bottom up.
            while (count-- > 0) {
                const Rgba& s = painted[count].s;
                const float sa = painted[count].sa;
                c = {s.r * sa + c.r * (1.f - sa), s.g * sa + c.g * (1.f - sa), s.b * sa + c.b * (1.f - sa),
                     sa + c.a * (1.f - sa)};
            }
            return c;
        };
        // With a single sample there is nothing to refine, so each pixel is taken at its centre
        // and the corner test is left out.
        if (n == 1) {
            for (int py = y0; py < y1; ++py)
                for (int px = 0; px < pixelW; ++px) {
                    const Premul c = sample(at(px, py, 0, 0));
                    write(px, py, c.r, c.g, c.b, c.a);
                }
            return;
        }
        // The samples at the pixels' corners, shared by the four pixels that meet there,
        // decide: where a pixel's four agree it is flat or smooth and their mean is used;
        // elsewhere (edges) all n x n samples inside it are taken. Two rows of corners are kept.
        const float tolerance = 10.f / 255.f;  // linear gradients average alike with 4 or 16 samples
        std::vector<Premul> above(static_cast<size_t>(pixelW) + 1), below(above.size());
        // Each band samples its own first row of corners, although the band above also samples
        // that row. This way no band waits for another, and equal positions give equal values.
        for (int x = 0; x <= pixelW; ++x) above[x] = sample(corner(x, y0));
        for (int py = y0; py < y1; ++py) {
            for (int x = 0; x <= pixelW; ++x) below[x] = sample(corner(x, py + 1));
            for (int px = 0; px < pixelW; ++px) {
                const Premul* quad[4] = {&above[px], &above[px + 1], &below[px], &below[px + 1]};
                // Starting values lie outside 0..1, so the first corner replaces them.
                float lo[4] = {2.f, 2.f, 2.f, 2.f}, hi[4] = {-1.f, -1.f, -1.f, -1.f};
                float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
                for (const Premul* c : quad) {
                    const float v[4] = {c->r, c->g, c->b, c->a};
                    for (int k = 0; k < 4; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                    r += c->r;
                    g += c->g;
                    b += c->b;
                    a += c->a;
                }
                bool flat = true;
                for (int k = 0; k < 4; ++k) flat = flat && hi[k] - lo[k] <= tolerance;
                if (flat) {
                    write(px, py, r * 0.25f, g * 0.25f, b * 0.25f, a * 0.25f);
                    continue;
                }
                // Drops the corner sums, because the mean below is over the inner samples alone.
                r = g = b = a = 0.f;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        const Premul c = sample(at(px, py, i, j));
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        a += c.a;
                    }
                write(px, py, r * inv, g * inv, b * inv, a * inv);
            }
            // The lower corners of this row are the upper corners of the next, so they are kept
            // instead of being sampled again.
            std::swap(above, below);
        }
    };
    // A big picture is painted in bands of rows on the processor's other cores too (where
    // threads can be made; otherwise all on this one).
    const int bands = static_cast<int>(std::min<long>(
        {RasterThreads(), std::max<long>(1, static_cast<long>(pixelW) * pixelH / kPixelsPerBand), pixelH}));
    std::vector<std::thread> helpers;
    int painted = 0;  // rows [0, painted) are this thread's
    // Rounded up so that no row is left over: 10 rows in 4 bands give 3, 3, 3 and 1.
    const int rowsPerBand = (pixelH + bands - 1) / bands;
    painted = std::min(pixelH, rowsPerBand);
    // The helpers start before this thread paints its own rows, so that they run side by side.
    for (int y = painted; y < pixelH; y += rowsPerBand) {
        const int y1 = std::min(pixelH, y + rowsPerBand);
        try {
            helpers.emplace_back(paintRows, y, y1);
        } catch (const std::system_error&) {
            // When no thread can be started, the band is painted here at once, so the picture is
            // still complete.
            paintRows(y, y1);
        }
    }
    paintRows(0, painted);
    // The helpers use this function's local variables by reference, so they must end before it
    // returns. A thread destroyed without being joined would also end the program.
    for (auto& t : helpers) t.join();

    // Bleed colour into fully transparent pixels next to painted ones.
    std::vector<uint8_t> src = img.rgba;
    for (int py = 0; py < pixelH; ++py) {
        for (int px = 0; px < pixelW; ++px) {
            uint8_t* out = &img.rgba[(static_cast<size_t>(py) * pixelW + px) * 4];
            // Alpha stays 0, so the picture looks the same. The colour matters when the image is
            // later filtered as straight RGBA, where black neighbours would darken the edges.
            if (out[3] != 0) continue;
            int sum[3] = {0, 0, 0}, cnt = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = px + dx, y = py + dy;
                    if (x < 0 || y < 0 || x >= pixelW || y >= pixelH) continue;
                    const uint8_t* s = &src[(static_cast<size_t>(y) * pixelW + x) * 4];
                    if (s[3] == 0) continue;
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                    ++cnt;
                }
            // Takes the mean of the painted neighbours; pixels with none stay black.
            if (cnt > 0)
                for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / cnt);
        }
    }
    return img;
}

// Works backwards: every output pixel is turned back into the source and blended from the four
// texels around that spot, which leaves no holes. Positive angles turn counter-clockwise. The
// negated size tests also reject values that are not numbers, and the result is then an empty
// image.
RasterImage TransformImage(const RasterImage& src, float drawW, float drawH, float rotationDeg) {
    RasterImage out;
    if (src.width <= 0 || src.height <= 0 || !(drawW > 0.f) || !(drawH > 0.f)) return out;
    const float a = rotationDeg * kPi / 180.f;
    const float c = std::cos(a), s = std::sin(a);
    // The canvas is the bounding box of the turned rectangle. The small subtraction absorbs
    // rounding: 100 x 50 at 90 degrees would otherwise come out slightly above 50 wide and be
    // rounded up to 51.
    out.width = std::max(1, static_cast<int>(std::ceil(std::fabs(drawW * c) + std::fabs(drawH * s) - 1e-3f)));
    out.height =
        std::max(1, static_cast<int>(std::ceil(std::fabs(drawW * s) + std::fabs(drawH * c) - 1e-3f)));
    // Keep the canvas parity equal to the drawn size so the centre stays on the same sub-pixel.
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    const float kx = static_cast<float>(src.width) / drawW, ky = static_cast<float>(src.height) / drawH;
    const float ocx = static_cast<float>(out.width) * 0.5f, ocy = static_cast<float>(out.height) * 0.5f;
    const float scx = static_cast<float>(src.width) * 0.5f, scy = static_cast<float>(src.height) * 0.5f;
    // Weights colour by alpha so that transparent texels don't tint the result. Texels outside the
    // source add nothing, which fades the border out.
    auto texel = [&](int x, int y, float* acc, float w) {
        if (x < 0 || y < 0 || x >= src.width || y >= src.height || w <= 0.f) return;
        const uint8_t* p = src.Pixel(x, y);
        const float al = static_cast<float>(p[3]) * w;
        acc[0] += static_cast<float>(p[0]) * al;
        acc[1] += static_cast<float>(p[1]) * al;
        acc[2] += static_cast<float>(p[2]) * al;
        acc[3] += al;
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Screen offset (y down) to an unturned offset: turn back by the angle
            // in y-up terms, then to source pixels.
            const float dx = static_cast<float>(x) + 0.5f - ocx, dyUp = ocy - (static_cast<float>(y) + 0.5f);
            const float ux = dx * c + dyUp * s, uyUp = -dx * s + dyUp * c;
            // Texel centres lie at half positions, so half a pixel is taken off. Without scaling
            // or turning, output pixel x then falls exactly on texel x.
            const float sxp = scx + ux * kx - 0.5f, syp = scy - uyUp * ky - 0.5f;
            const float fx = std::floor(sxp), fy = std::floor(syp);
            const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            // At -1 the right or lower texel of the four is still inside the source, so only
            // positions beyond that are skipped.
            if (ix < -1 || iy < -1 || ix >= src.width || iy >= src.height) continue;
            const float tx = sxp - fx, ty = syp - fy;
            float acc[4] = {0.f, 0.f, 0.f, 0.f};
            texel(ix, iy, acc, (1.f - tx) * (1.f - ty));
            texel(ix + 1, iy, acc, tx * (1.f - ty));
            texel(ix, iy + 1, acc, (1.f - tx) * ty);
            texel(ix + 1, iy + 1, acc, tx * ty);
            if (acc[3] <= 0.f) continue;
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
            // The sums are divided by the summed alpha to get straight colour again. Adding 0.5
            // makes the cast round to the nearest value.
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>(std::clamp(acc[k] / acc[3] + 0.5f, 0.f, 255.f));
            o[3] = static_cast<uint8_t>(std::clamp(acc[3] + 0.5f, 0.f, 255.f));
        }
    }
    return out;
}

}  // namespace platform
