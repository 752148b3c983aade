// Where the rooms of a region are known. A node on its own keeps them in memory
// (LocalDirectory, the embedded default); nodes that serve one region together share them
// through Redis (RedisDirectory). Every call is made from the server's loop thread and is
// bounded in time: a directory that does not answer makes a call fail, never hang.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

namespace server {

struct NodeAddress {
    std::string node, host;
    std::uint16_t port = 0;
};

/// What a node tells the region about itself, refreshed about once a second.
struct NodeReport {
    std::vector<proto::RoomInfo> rooms;  // this node's rooms
    std::uint32_t playersOnline = 0, playersInRooms = 0;
};

/// The rest of the region as last seen.
struct RegionView {
    std::vector<proto::RoomInfo> rooms;                   // rooms of the other nodes
    std::uint32_t playersOnline = 0, playersInRooms = 0;  // of the other nodes
};

class Directory {
  public:
    enum class Claim { Claimed, Taken, Unavailable };
    virtual ~Directory() = default;
    /// Claims a room name for this node, atomically across the region.
    virtual Claim ClaimRoom(const std::string& name) = 0;
    virtual void ReleaseRoom(const std::string& name) = 0;
    /// The node that holds a room this node does not, if any.
    virtual std::optional<NodeAddress> FindRoom(const std::string& name) = 0;
    /// Publishes this node's rooms and counts and reads the region's; called periodically.
    virtual void Refresh(const NodeReport& self) = 0;
    virtual const RegionView& Region() const = 0;
    /// Removes everything this node published (clean shutdown).
    virtual void Leave() = 0;
};

/// A node alone: names are unique because there is one node.
class LocalDirectory : public Directory {
  public:
    Claim ClaimRoom(const std::string&) override { return Claim::Claimed; }
    void ReleaseRoom(const std::string&) override {}
    std::optional<NodeAddress> FindRoom(const std::string&) override { return std::nullopt; }
    void Refresh(const NodeReport&) override {}
    const RegionView& Region() const override { return empty_; }
    void Leave() override {}

  private:
    RegionView empty_;
};

/// Connects to Redis at host:port for the given region; throws std::runtime_error when the
/// first connection fails. Keys expire after ttlSeconds unless refreshed.
std::unique_ptr<Directory> MakeRedisDirectory(const std::string& hostPort, const std::string& region,
                                              const NodeAddress& self, int ttlSeconds = 5);

}  // namespace server
