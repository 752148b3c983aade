// The network identity of an object: its id in the room, its owner, and the components that
// stream its state. Objects made by Network::Instantiate get one (the template may carry it);
// objects placed in scenes carry one with a fixed sceneId (1 to 1048575) that every peer's
// copy of the scene shares. Scene objects belong to the room's master client.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "protocol/Protocol.h"

namespace platform::net {

/// A component with a state stream: the owner's copy writes it at the send rate, the other
/// peers' copies read it in the same order.
class NetStreamed {
  public:
    virtual ~NetStreamed() = default;
    virtual void OnStreamWrite(proto::StreamWriter& out) = 0;
    virtual void OnStreamRead(proto::StreamReader& in) = 0;
};

class NetworkView : public Component {
  public:
    int sceneId = 0;  // data: the fixed id of a scene object; 0 for objects created at run time

    static void Reflect(Fields<NetworkView>& f) { f("sceneId", &NetworkView::sceneId); }

    proto::ObjectId Id() const { return id_; }
    /// The owner's player number; 0 for scene objects (the master client's).
    int Owner() const { return owner_; }
    /// Whether this peer owns the object (always when not in a room).
    bool IsMine() const;
    /// The components of this object that stream state, in component order.
    std::vector<NetStreamed*> Streamers() const;

    void Awake() override;
    void OnDestroy() override;

  private:
    friend class Network;
    proto::ObjectId id_ = 0;
    int owner_ = 0;
    bool registered_ = false;
    bool removeSent_ = false;
};

}  // namespace platform::net
