// Notifications of the network client. They arrive on the main thread, from Network::Poll
// between frames. Register with Network::AddListener(owner's life token, listener): the
// listening ends by itself with the owner (a component passes its own Token()).
#pragma once

#include <string>
#include <vector>

#include "platform/net/NetTypes.h"
#include "protocol/Protocol.h"

namespace platform::net {

class NetworkListener {
  public:
    virtual ~NetworkListener() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause cause, const std::string& reason) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<NetRoomInfo>& rooms) {}
    virtual void OnCreatedRoom() {}
    /// After OnCreatedRoom for the creator; for everyone who joins.
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom() {}
    virtual void OnCreateRoomFailed(int code, const std::string& message) {}
    virtual void OnJoinRoomFailed(int code, const std::string& message) {}
    virtual void OnPlayerEnteredRoom(const NetPlayer& player) {}
    virtual void OnPlayerLeftRoom(const NetPlayer& player) {}
    virtual void OnMasterClientSwitched(const NetPlayer& newMaster) {}
    /// The answer to Network::Reclaim: the settled calls of the room this peer was cut off
    /// from (found), or none. fromMaster: each call's sender was that room's master client.
    struct SettledCall {
        std::string method;
        std::vector<proto::Value> args;
        bool fromMaster = false;
    };
    virtual void OnReclaimed(bool found, const std::vector<SettledCall>& calls) {}
};

}  // namespace platform::net
