#include "platform/core/TriggerSweep.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Physics.h"

namespace platform {

namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }

// b2TestOverlap for two circles without the general distance routine: the same arithmetic
// as its one-point case (centres placed by the transforms, their distance, less the radii);
// checked against b2TestOverlap on 20 million pairs, many within a micron of touching.
bool TestOverlap(const b2Shape* a, const b2Transform& xa, const b2Shape* b, const b2Transform& xb) {
    if (a->GetType() != b2Shape::e_circle || b->GetType() != b2Shape::e_circle)
        return b2TestOverlap(a, 0, b, 0, xa, xb);
    const auto* ca = static_cast<const b2CircleShape*>(a);
    const auto* cb = static_cast<const b2CircleShape*>(b);
    const b2Vec2 pa = b2Mul(xa, ca->m_p), pb = b2Mul(xb, cb->m_p);
    float d = b2Distance(pa, pb);
    const float ra = ca->m_radius, rb = cb->m_radius;
    if (d > ra + rb && d > b2_epsilon)
        d -= ra + rb;
    else
        d = 0;
    return d < 10.0f * b2_epsilon;
}

// The box of a shape turned by q but not yet moved: its lowest and highest corner before the
// placement is added and the skin is put round it. Adding the placement afterwards gives the
// same box as b2Shape::ComputeAABB bit for bit (rounding a sum is monotonic, so the least of
// the moved points is the least point moved), which lets a trigger that does not turn skip
// the shape's points at both ends of its path.
void TurnedBox(const b2Shape* shape, const b2Rot& q, Vec2& lo, Vec2& hi) {
    auto turned = [&](const b2Vec2& v) { return b2Mul(q, v); };
    if (shape->GetType() == b2Shape::e_circle) {
        const b2Vec2 p = turned(static_cast<const b2CircleShape*>(shape)->m_p);
        lo = hi = {p.x, p.y};
        return;
    }
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    b2Vec2 lower = turned(poly->m_vertices[0]), upper = lower;
    for (int32 i = 1; i < poly->m_count; ++i) {
        const b2Vec2 v = turned(poly->m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    lo = {lower.x, lower.y};
    hi = {upper.x, upper.y};
}

b2AABB BoxAt(const Vec2& lo, const Vec2& hi, float skin, const b2Vec2& at) {
    b2AABB box;
    box.lowerBound = {(lo.x + at.x) - skin, (lo.y + at.y) - skin};
    box.upperBound = {(hi.x + at.x) + skin, (hi.y + at.y) + skin};
    return box;
}

}  // namespace

bool CanTouch(const Collider2D* c) {
    return c && c->fixture && c->IsEnabled() && !c->IsDestroying() && c->object()->ActiveInHierarchy() &&
           !c->object()->IsDestroying();
}

void TriggerSweep::Run(const std::vector<Collider2D*>& colliders) {
    list_ = &colliders;
    Place();
    BroadPhase();
    NarrowPhase();
    Remember();
    Compare();
    list_ = nullptr;
}

void TriggerSweep::Forget(const std::vector<std::uint64_t>& pairKeys) {
    if (pairKeys.empty()) return;
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&](const ContactPair& p) {
                                       return std::find(pairKeys.begin(), pairKeys.end(),
                                                        PairKey(p.ida, p.idb)) != pairKeys.end();
                                   }),
                    touching_.end());
}

// World boxes and placements of every usable collider, and for triggers the box swept since
// the last step.
void TriggerSweep::Place() {
    const std::vector<Collider2D*>& list = *list_;
    const std::size_t n = list.size();
    boxes_.resize(n);
    reach_.resize(n);
    xfs_.resize(n);
    items_.resize(n);
    triggers_.clear();
    all_.clear();
    movingTriggers_ = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Collider2D* c = list[i];
        if (!CanTouch(c)) continue;
        const auto index = static_cast<std::uint32_t>(i);
        const bool bodied = c->AttachedRigidbody() != nullptr;
        const int layer = c->object()->Layer();
        const bool known = layer >= 0 && layer < 32;
        items_[i] = {c->object(), known ? physics_.matrix_[static_cast<std::size_t>(layer)] : 0,
                     known ? LayerMask{1} << layer : 0, bodied};
        all_.push_back(index);
        if (c->isTrigger) {
            triggers_.push_back(index);
            movingTriggers_ += bodied;
        }
        const Object* o = c->object();
        const b2Shape* shape = c->fixture->GetShape();
        const float deg = o->Rotation();
        if (std::bit_cast<std::uint32_t>(deg) != std::bit_cast<std::uint32_t>(c->turnDeg_)) {
            const b2Rot q(deg * kDeg2Rad);
            c->turnDeg_ = deg;
            c->turnSin_ = q.s;
            c->turnCos_ = q.c;
            c->turnedValid_ = false;
        }
        b2Transform& xf = xfs_[i];
        xf.p = ToB2(
            o->Position().xy());  // as Box2D's own transform, without working out an unchanged turn again
        xf.q.s = c->turnSin_;
        xf.q.c = c->turnCos_;
        if (!c->turnedValid_) {
            TurnedBox(shape, xf.q, c->turnedLo_, c->turnedHi_);
            c->turnedValid_ = true;
        }
        boxes_[i] = BoxAt(c->turnedLo_, c->turnedHi_, shape->m_radius, xf.p);
        reach_[i] = boxes_[i];
        if (c->isTrigger && c->hasPrev)  // the same turn, at the last step's place
            reach_[i].Combine(BoxAt(c->turnedLo_, c->turnedHi_, shape->m_radius, ToB2(c->prevPos)));
    }
}

void TriggerSweep::Pack() {
    packedAll_.clear();
    packedMoving_.clear();
    for (const std::uint32_t i : all_) {
        const b2AABB& b = boxes_[i];
        const Item& it = items_[i];
        packedAll_.push_back({b.lowerBound.x, b.lowerBound.y, b.upperBound.x, b.upperBound.y, it.object,
                              it.layer, i, it.bodied});
        if (it.bodied) packedMoving_.push_back(packedAll_.back());
    }
}

// Whether trigger i and collider k are worth the exact test: two parts of one object, two
// fixed colliders and layers that ignore each other never report; then their boxes must meet.
bool TriggerSweep::MayMeet(std::size_t i, std::size_t k) const {
    const Item& a = items_[i];
    const Item& b = items_[k];
    return a.object != b.object && (a.bodied || b.bodied) && (a.collides & b.layer) != 0 &&
           b2TestOverlap(reach_[i], boxes_[k]);
}

// Every pair of a trigger and a collider that may meet becomes a candidate, ordered by
// trigger, then collider, as contacts are reported in that order.
void TriggerSweep::BroadPhase() {
    candidates_.clear();
    // Only pairs with a moving side count: a trigger that moves meets everything, one that
    // does not meets the colliders that move. When few move (a match has a handful of
    // bodies among many fixed triggers), looking at exactly those pairs is cheapest.
    const std::size_t fixedTriggers = triggers_.size() - movingTriggers_;
    const std::size_t moving = static_cast<std::size_t>(
        std::count_if(all_.begin(), all_.end(), [&](std::uint32_t i) { return items_[i].bodied; }));
    const std::size_t direct = movingTriggers_ * all_.size() + fixedTriggers * moving;
    if (direct <= 64 * all_.size())
        DirectScan();
    else
        SweepAndPrune();
}

// MayMeet over packed boxes, the box test first (most pairs fail it): the same answers.
void TriggerSweep::DirectScan() {
    Pack();
    for (const std::uint32_t i : triggers_) {
        const Item& a = items_[i];
        const b2AABB& r = reach_[i];
        for (const Packed& b : a.bodied ? packedAll_ : packedMoving_) {
            if (b.minX > r.upperBound.x || b.minY > r.upperBound.y || r.lowerBound.x > b.maxX ||
                r.lowerBound.y > b.maxY)
                continue;
            if (b.index == i || b.object == a.object || !(a.bodied || b.bodied) ||
                (a.collides & b.layer) == 0)
                continue;
            candidates_.push_back(std::uint64_t{i} << 32 | b.index);
        }
    }
}

void TriggerSweep::SweepAndPrune() {
    const std::vector<Collider2D*>& list = *list_;
    built_.clear();
    for (const std::uint32_t i : all_)
        built_.push_back({reach_[i].lowerBound.x, reach_[i].upperBound.x, reach_[i].lowerBound.y,
                          reach_[i].upperBound.y, i, list[i]->isTrigger, items_[i].bodied, 0});
    // Start from the last sweep's order (boxes move little between steps), so that sorting
    // is nearly free; new colliders go last.
    byRank_.assign(sweepCount_, -1);
    std::vector<Span>& spans = spans_;
    spans.clear();
    fresh_.clear();
    for (std::size_t b = 0; b < built_.size(); ++b) {
        const int r = list[built_[b].index]->sweepRank_;
        if (r >= 0 && static_cast<std::size_t>(r) < byRank_.size() &&
            byRank_[static_cast<std::size_t>(r)] < 0)
            byRank_[static_cast<std::size_t>(r)] = static_cast<int>(b);
        else
            fresh_.push_back(b);
    }
    for (int b : byRank_)
        if (b >= 0) spans.push_back(built_[static_cast<std::size_t>(b)]);
    for (std::size_t b : fresh_) spans.push_back(built_[b]);
    // Sweep along the longer side of the occupied area (the arena is portrait): fewer boxes
    // share a stretch of it.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const Span& sp : spans) {
        lo[0] = std::min(lo[0], sp.minX);
        hi[0] = std::max(hi[0], sp.maxX);
        lo[1] = std::min(lo[1], sp.minY);
        hi[1] = std::max(hi[1], sp.maxY);
    }
    const bool alongY = hi[1] - lo[1] > hi[0] - lo[0];
    if (alongY)
        for (Span& sp : spans) {
            std::swap(sp.minX, sp.minY);
            std::swap(sp.maxX, sp.maxY);
        }
    auto lower = [](const Span& a, const Span& b) { return a.minX < b.minX; };
    if (alongY != sweepAlongY_) {
        std::sort(spans.begin(), spans.end(), lower);
    } else {
        for (std::size_t s = 1; s < spans.size(); ++s)  // insertion sort: nearly sorted already
            for (std::size_t t = s; t > 0 && lower(spans[t], spans[t - 1]); --t)
                std::swap(spans[t], spans[t - 1]);
    }
    sweepAlongY_ = alongY;
    sweepCount_ = spans.size();
    for (std::size_t r = 0; r < spans.size(); ++r) list[spans[r].index]->sweepRank_ = static_cast<int>(r);
    // The swept stretch is cut into strips across the sweep, each swept on its own, so that
    // a box meets only its strip's neighbours along the sweep: a pair is taken in the strip
    // where its overlap across the sweep begins, once. Each strip keeps the sweep order.
    const float across0 = alongY ? lo[0] : lo[1], across1 = alongY ? hi[0] : hi[1];
    const std::size_t strips = std::clamp<std::size_t>(spans.size() / 64, 1, kMaxStrips);
    const float perUnit = across1 > across0 ? static_cast<float>(strips) / (across1 - across0) : 0.f;
    auto stripOf = [&](float v, std::size_t ifUnknown) {
        const float f = (v - across0) * perUnit;
        if (std::isnan(f)) return ifUnknown;  // such a box meets everything
        return f <= 0                            ? std::size_t{0}
               : f >= static_cast<float>(strips) ? strips - 1
                                                 : static_cast<std::size_t>(f);
    };
    for (std::size_t st = 0; st < strips; ++st) strips_[st].clear();
    for (Span& sk : spans) {
        const std::size_t first = stripOf(sk.minY, 0), last = stripOf(sk.maxY, strips - 1);
        sk.strip = static_cast<std::uint16_t>(first);
        for (std::size_t st = first; st <= last; ++st) strips_[st].push_back(sk);
    }
    for (std::size_t st = 0; st < strips; ++st) {
        const Span* const sp = strips_[st].data();
        const std::size_t ns = strips_[st].size();
        for (std::size_t s = 0; s < ns; ++s) {
            const Span si = sp[s];
            for (std::size_t t = s + 1; t < ns && sp[t].minX <= si.maxX; ++t) {
                const Span& sk = sp[t];
                if (sk.minY > si.maxY || si.minY > sk.maxY || !(si.trigger || sk.trigger) ||
                    !(si.bodied || sk.bodied))
                    continue;
                if (std::max(si.strip, sk.strip) != st) continue;
                if (si.trigger && MayMeet(si.index, sk.index))
                    candidates_.push_back(std::uint64_t{si.index} << 32 | sk.index);
                if (sk.trigger && MayMeet(sk.index, si.index))
                    candidates_.push_back(std::uint64_t{sk.index} << 32 | si.index);
            }
        }
    }
    std::sort(candidates_.begin(), candidates_.end());
}

// The exact test of each candidate. A fast trigger is swept along its path since the last
// step, so it cannot jump over a thin collider between two steps.
void TriggerSweep::NarrowPhase() {
    const std::vector<Collider2D*>& list = *list_;
    now_.clear();
    for (std::size_t c = 0; c < candidates_.size();) {
        const auto i = static_cast<std::uint32_t>(candidates_[c] >> 32);
        Collider2D* a = list[i];
        const Vec2 pos = a->object()->Position().xy();
        const Vec2 prev = a->hasPrev ? a->prevPos : pos;
        const b2AABB& cur = boxes_[i];
        const float ext = std::max(
            0.01f, std::min(cur.upperBound.x - cur.lowerBound.x, cur.upperBound.y - cur.lowerBound.y) * 0.5f);
        const float moved = (pos - prev).Length();
        const int samples =
            moved > ext * 0.5f ? std::min(64, static_cast<int>(std::ceil(moved / (ext * 0.5f)))) : 0;
        const b2Shape* sa = a->fixture->GetShape();
        for (; c < candidates_.size() && (candidates_[c] >> 32) == i; ++c) {
            const auto k = static_cast<std::uint32_t>(candidates_[c] & 0xFFFFFFFFu);
            Collider2D* b = list[k];
            // Only two triggers can meet twice (once from each side): the first to look wins.
            // Triggers look in index order, and now_ keeps that order.
            if (b->isTrigger && k < i &&
                std::binary_search(
                    now_.begin(), now_.end(), Found{k, i, 0},
                    [](const Found& x, const Found& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }))
                continue;
            const b2AABB& other = boxes_[k];
            const b2Shape* sb = b->fixture->GetShape();
            bool hit = TestOverlap(sa, xfs_[i], sb, xfs_[k]);
            for (int s = 1; !hit && s < samples; ++s) {
                b2Transform xs = xfs_[i];
                xs.p = ToB2(prev + (pos - prev) * (static_cast<float>(s) / samples));
                // The shapes' boxes contain them: a sample whose box stays clear of the other
                // box by more than rounding cannot touch it, and the exact test is skipped.
                const b2Vec2 d = xs.p - xfs_[i].p;
                constexpr float kClear = 0.01f;
                if (cur.lowerBound.x + d.x > other.upperBound.x + kClear ||
                    cur.upperBound.x + d.x < other.lowerBound.x - kClear ||
                    cur.lowerBound.y + d.y > other.upperBound.y + kClear ||
                    cur.upperBound.y + d.y < other.lowerBound.y - kClear)
                    continue;
                hit = TestOverlap(sa, xs, sb, xfs_[k]);
            }
            if (hit) now_.push_back({i, k, PairKey(a->id_, b->id_)});
        }
    }
}

void TriggerSweep::Remember() {
    const std::vector<Collider2D*>& list = *list_;
    for (const std::uint32_t i : all_) {
        list[i]->prevPos = {xfs_[i].p.x, xfs_[i].p.y};
        list[i]->hasPrev = true;
    }
}

// Pairs still touching keep their entry (and its references); the rest enter or exit.
void TriggerSweep::Compare() {
    const std::vector<Collider2D*>& list = *list_;
    before_.clear();
    after_.clear();
    for (std::size_t p = 0; p < touching_.size(); ++p)
        before_.push_back({PairKey(touching_[p].ida, touching_[p].idb), p});
    for (const Found& p : now_) after_.push_back(p.key);
    std::sort(before_.begin(), before_.end());
    std::sort(after_.begin(), after_.end());
    enters_.clear();
    exits_.clear();
    next_.clear();
    for (const Found& p : now_) {
        auto it = std::lower_bound(before_.begin(), before_.end(), std::make_pair(p.key, std::size_t{0}));
        if (it != before_.end() && it->first == p.key && touching_[it->second].ida == list[p.a]->id_) {
            next_.push_back(std::move(touching_[it->second]));
            touching_[it->second].ida = 0;  // taken over
            continue;
        }
        Collider2D* a = list[p.a];
        Collider2D* b = list[p.b];
        next_.push_back({MakeRef(a), MakeRef(b), a->id_, b->id_});
        enters_.push_back(next_.back());
    }
    for (auto& p : touching_)
        if (p.ida != 0 && !std::binary_search(after_.begin(), after_.end(), PairKey(p.ida, p.idb)))
            exits_.push_back(std::move(p));
    touching_.swap(next_);
    next_.clear();
}

}  // namespace platform
