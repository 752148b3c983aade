// The figures a host scrapes from a node: the Prometheus text format, written by hand and
// served from the node's own loop (a small non-blocking HTTP listener polled once a round),
// so that every figure is read where it lives, without locks or threads of its own; and the
// same figures in one line for --check.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server/Directory.h"

namespace server {

struct NodeFigures {
    std::string node;
    std::size_t clients = 0, inLobby = 0, inRooms = 0;   // players said Hello; of them in the lobby, in rooms
    std::size_t rooms = 0, regionRooms = 0;              // this node's rooms; the rooms of the whole region
    std::uint64_t messagesIn = 0, messagesOut = 0;       // every message, whatever its kind
    std::uint64_t bytesIn = 0, bytesOut = 0;             // their bytes (the messages', not the transports')
    std::uint64_t lobbyBytes = 0;                        // of bytesOut: room lists
    double bytesInPerSecond = 0, bytesOutPerSecond = 0;  // over the last whole second
    std::map<proto::Code, std::uint64_t> refusals;       // requests refused and clients dropped, by reason
    /// How long a relayed message stays in the node (from the round that read it to the
    /// send): upper bounds in seconds, the count in each bucket (the last one above every
    /// bound) and the sum.
    static constexpr std::array<double, 9> kRelayBounds{0.00005, 0.0001, 0.00025, 0.0005, 0.001,
                                                        0.0025,  0.005,  0.01,    0.05};
    std::array<std::uint64_t, kRelayBounds.size() + 1> relay{};
    double relaySum = 0;
    DirectoryHealth directory;
    double uptimeSeconds = 0;
};

/// A refusal's reason as a metric label: "room_exists", "rate_limited", ...
const char* ReasonLabel(proto::Code c);
/// The figures in the Prometheus text exposition format (version 0.0.4).
std::string PrometheusText(const NodeFigures& f);
/// The same figures in one line of "name=value" words.
std::string FiguresLine(const NodeFigures& f);

/// A plain HTTP listener for GET /metrics, served without waiting: Serve() accepts, reads and
/// answers what is ready and returns. Connections that do not finish their request within 2 s
/// are closed; at most 16 are open at once.
class MetricsEndpoint {
  public:
    /// Listens on host:port (an IPv4 address); throws std::runtime_error when it cannot.
    MetricsEndpoint(const std::string& host, std::uint16_t port);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;
    std::uint16_t Port() const { return port_; }
    /// body is asked for only when a request is to be answered.
    void Serve(const std::function<std::string()>& body);

  private:
    struct Conn {
        int fd = -1;
        std::string in, out;
        std::size_t sent = 0;
        std::chrono::steady_clock::time_point since;
    };
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Conn> conns_;
};

}  // namespace server
