// Streams an object's position and rotation from its owner and moves the other peers'
// copies smoothly: they show the owner's motion interpolationDelay seconds late, between
// the two states around that moment, and carry on along the last motion for at most
// maxExtrapolation seconds when states stop coming.
#pragma once

#include <deque>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/net/NetworkView.h"

namespace platform::net {

class NetTransform : public Component, public NetStreamed {
  public:
    float interpolationDelay = 0.1f;  // seconds
    float maxExtrapolation = 0.25f;   // seconds
    bool syncRotation = true;

    static void Reflect(Fields<NetTransform>& f) {
        f("interpolationDelay", &NetTransform::interpolationDelay);
        f("maxExtrapolation", &NetTransform::maxExtrapolation);
        f("syncRotation", &NetTransform::syncRotation);
    }

    void OnStreamWrite(proto::StreamWriter& out) override;
    void OnStreamRead(proto::StreamReader& in) override;
    void Update() override;
    /// States held for interpolation (for tests and debugging).
    std::size_t Buffered() const { return states_.size(); }

  private:
    struct Sample {
        double t;  // the owner's clock
        float x, y, rot;
    };
    std::deque<Sample> states_;
    std::deque<double> offsets_;  // our clock minus the owner's, per received state
    double offset_ = 0;
};

/// Registers NetworkView and NetTransform for templates and scenes (done by Network too).
void RegisterNetComponents();

}  // namespace platform::net
