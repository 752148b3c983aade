/*
 * Enters the view with Network on Awake, withdraws it on OnDestroy, and works out ownership afresh
 * on each query.
 */
#include "platform/net/NetworkView.h"

#include "platform/net/Network.h"

namespace platform::net {

bool NetworkView::IsMine() const {
    if (!registered_) return true;
    auto& net = engine().Service<Network>();
    if (!net.InRoom()) return true;
    // Owner 0 follows the master client, so such views change hands when the master does, with
    // owner_ untouched.
    return owner_ == 0 ? net.IsMasterClient() : owner_ == net.LocalPlayer().actorNumber;
}

std::vector<NetStreamed*> NetworkView::Streamers() const {
    std::vector<NetStreamed*> out;
    for (auto& c : object()->Components())
        if (auto* s = dynamic_cast<NetStreamed*>(c.get())) out.push_back(s);
    return out;
}

void NetworkView::Awake() { engine().Service<Network>().Adopt(*this); }

void NetworkView::OnDestroy() { engine().Service<Network>().Forget(*this); }

}  // namespace platform::net
