/*
 * Sends an object's place stamped with the owner's clock and replays it on other peers slightly in
 * the past. OnStreamRead buffers states in time order and estimates the offset between the clocks;
 * Update uses it to find the owner's time to show. Both stream methods must keep the same field
 * order.
 */
#include "platform/net/NetTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace platform::net {

namespace {
// Turns the shorter way round: from 350 to 10, d goes from -340 to 20, so halfway is 360. The
// result is not wrapped.
float LerpAngle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return a + d * t;
}
}  // namespace

void NetTransform::OnStreamWrite(proto::StreamWriter& out) {
    Vec3 p = object()->Position();
    out.Float(float(engine().RealTime()));
    out.Float(p.x);
    out.Float(p.y);
    out.Float(object()->Rotation());
}

void NetTransform::OnStreamRead(proto::StreamReader& in) {
    Sample s{in.Float(), 0, 0, 0};
    s.x = in.Float();
    s.y = in.Float();
    s.rot = in.Float();
    if (!in.ok() || !std::isfinite(s.t) || !std::isfinite(s.x) || !std::isfinite(s.y) ||
        !std::isfinite(s.rot))
        return;
    if (!states_.empty() && s.t <= states_.back().t) return;  // stale
    states_.push_back(s);
    if (states_.size() > 64) states_.pop_front();
    // The smallest delay seen lately is the one with the least jitter in it.
    offsets_.push_back(engine().RealTime() - s.t);
    if (offsets_.size() > 32) offsets_.pop_front();
    // The window of 32 lets the estimate rise again when the route becomes slower for good.
    offset_ = *std::min_element(offsets_.begin(), offsets_.end());
}

void NetTransform::Update() {
    auto* view = object()->GetComponent<NetworkView>();
    if (!view || view->IsMine() || states_.empty()) return;
    double t = engine().RealTime() - offset_ - interpolationDelay;
    Sample shown = states_.front();
    if (t >= states_.back().t) {
        shown = states_.back();
        if (states_.size() > 1) {
            const Sample& a = states_[states_.size() - 2];
            const Sample& b = states_.back();
            double ahead = std::min(t - b.t, double(maxExtrapolation));
            // With states at 1.0 and 1.1 and t at 1.15, k is 0.5: half a step beyond b. LerpAngle
            // starts from a, hence 1 + k.
            float k = float(ahead / std::max(1e-6, b.t - a.t));
            shown.x = b.x + (b.x - a.x) * k;
            shown.y = b.y + (b.y - a.y) * k;
            shown.rot = LerpAngle(a.rot, b.rot, 1 + k);
        }
    } else if (t > states_.front().t) {
        // The tests above put t between the first and last state, so a later state exists and has
        // a predecessor.
        auto it = std::find_if(states_.begin(), states_.end(), [&](const Sample& s) { return s.t > t; });
        const Sample& b = *it;
        const Sample& a = *(it - 1);
        float k = float((t - a.t) / (b.t - a.t));
        shown = {t, a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, LerpAngle(a.rot, b.rot, k)};
        // Keep one state before the one we show from.
        while (states_.size() > 2 && states_[1].t < t) states_.pop_front();
    }
    Vec3 p = object()->Position();
    object()->SetPosition({shown.x, shown.y, p.z});
    if (syncRotation) object()->SetRotation(shown.rot);
}

void RegisterNetComponents() {
    auto& r = ComponentRegistry::Get();
    // The checks make repeated calls harmless.
    if (!r.Find("NetworkView")) r.Add<NetworkView>("NetworkView");
    if (!r.Find("NetTransform")) r.Add<NetTransform>("NetTransform");
}

}  // namespace platform::net
