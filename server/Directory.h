// Where the rooms of a region are known. A node on its own keeps them in memory
// (LocalDirectory, the embedded default); nodes that serve one region together share them
// through Redis (RedisDirectory). Every call is made from the server's loop thread and none
// of them waits: what needs the region's answer (claiming a name, finding a room) is asked
// with a ticket and answered later through TakeAnswers, so a slow or unreachable directory
// delays those requests and never the relay of the rooms already playing.
#pragma once

#include <array>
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
    std::uint16_t wsPort = 0;  // where WebSocket players connect; 0: the node has no listener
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

/// How the directory fares, for the node's metrics.
struct DirectoryHealth {
    bool shared = false;                       // a region's directory in Redis, not a node alone
    bool reachable = true;                     // Redis answered the last request
    std::string primary;                       // the Redis in use, HOST:PORT
    std::uint64_t requests = 0, failures = 0;  // round trips to Redis, and those that failed
    std::uint64_t failovers = 0;               // times a new primary was followed
    std::uint64_t restores = 0;                // times the rooms were put back into a Redis that lost them
    /// Round-trip times: upper bounds in seconds, the count in each bucket (the last one
    /// counts what is above every bound) and the sum.
    static constexpr std::array<double, 8> kBounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.05, 0.25, 1.0};
    std::array<std::uint64_t, kBounds.size() + 1> latency{};
    double latencySum = 0;
};

/// What became of the room names a node holds (Directory::TakeClaimNews).
struct ClaimNews {
    /// Not refreshed for nearly the claim's life: the claim may expire in the directory while
    /// this node cannot reach it, and another node may then take the name.
    std::vector<std::string> lapsed;
    /// Lapsed names that a refresh has kept for this node again.
    std::vector<std::string> kept;
    /// Names another node holds now.
    std::vector<std::string> lost;
};

class Directory {
  public:
    enum class Claim { Claimed, Taken, Unavailable };
    /// The answer to ClaimRoom or FindRoom, with the ticket the request gave.
    struct Answer {
        std::uint64_t ticket = 0;
        Claim claim = Claim::Unavailable;  // ClaimRoom's
        std::optional<NodeAddress> where;  // FindRoom's: the other node that holds the room
    };

    virtual ~Directory() = default;
    /// Asks to claim a room name for this node, atomically across the region.
    virtual void ClaimRoom(std::uint64_t ticket, const std::string& name) = 0;
    virtual void ReleaseRoom(const std::string& name) = 0;
    /// Asks which other node holds a room this node does not.
    virtual void FindRoom(std::uint64_t ticket, const std::string& name) = 0;
    /// Publishes this node's rooms and counts and reads the region's; called periodically.
    virtual void Refresh(const NodeReport& self) = 0;
    /// Appends the answers that came since the last call, in the order they were asked, and
    /// takes the newest view of the region. Returns whether the region's rooms changed.
    virtual bool TakeAnswers(std::vector<Answer>& out) = 0;
    virtual const RegionView& Region() const = 0;
    /// The names whose claim lapsed, was kept again or was lost since the last call; a node
    /// alone never loses one.
    virtual ClaimNews TakeClaimNews() { return {}; }
    /// Removes everything this node published (clean shutdown); waits for that a moment at
    /// most, then leaves what is left to expire.
    virtual void Leave() = 0;
    virtual DirectoryHealth Health() const { return {}; }
};

/// A node alone: names are unique because there is one node; answers come at once.
class LocalDirectory : public Directory {
  public:
    void ClaimRoom(std::uint64_t ticket, const std::string&) override {
        answers_.push_back({ticket, Claim::Claimed, std::nullopt});
    }
    void ReleaseRoom(const std::string&) override {}
    void FindRoom(std::uint64_t ticket, const std::string&) override {
        answers_.push_back({ticket, Claim::Unavailable, std::nullopt});
    }
    void Refresh(const NodeReport&) override {}
    bool TakeAnswers(std::vector<Answer>& out) override {
        out.insert(out.end(), answers_.begin(), answers_.end());
        answers_.clear();
        return false;
    }
    const RegionView& Region() const override { return empty_; }
    void Leave() override {}

  private:
    std::vector<Answer> answers_;
    RegionView empty_;
};

/// Where a region's Redis is and how long what a node puts there lives.
struct RedisPlace {
    std::string address;                 // HOST:PORT of Redis itself, or else
    std::vector<std::string> sentinels;  // HOST:PORT of Sentinels that know the primary
    std::string master;                  // the primary's name at the Sentinels
    std::string password;                // AUTH with it after connecting to Redis (never logged)
    int nodeTtlSeconds = 5;              // a node and its rooms are listed this long after its last refresh
    int claimTtlSeconds = 30;  // a room's name stays claimed this long after its node's last refresh
};

/// Connects to the region's Redis (directly or through Sentinel); throws std::runtime_error
/// when the first connection fails. Redis is spoken to from a thread of the directory's own.
std::unique_ptr<Directory> MakeRedisDirectory(const RedisPlace& place, const std::string& region,
                                              const NodeAddress& self);
/// The same for Redis at host:port, keys living ttlSeconds (names at least 30 s).
std::unique_ptr<Directory> MakeRedisDirectory(const std::string& hostPort, const std::string& region,
                                              const NodeAddress& self, int ttlSeconds = 5);

}  // namespace server
