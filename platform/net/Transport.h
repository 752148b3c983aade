// What carries the client's packets to a node of the room service: an interface, so that the
// engine's client (Connection, Network) is the same code whatever moves the bytes. The native
// game links the ENet transport (platform/net/enet/); another build links its own and
// defines MakeDefaultTransport in its place. No header of a transport reaches the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::net {

/// Something that happened on a transport, reported by Poll in the order it happened.
struct TransportEvent {
    enum class Kind { Connected, Received, Disconnected } kind;
    std::vector<std::uint8_t> bytes;
    std::uint8_t channel = 0;
    std::uint32_t data = 0;  // the disconnect code the server gave
};

/// One connection to one node. Channel 0 (proto::kReliableChannel) is reliable and ordered,
/// channel 1 unreliable and sequenced: a transport that has only reliable delivery may send
/// both on it. Not thread-safe: the owner polls it from one thread.
class Transport {
  public:
    virtual ~Transport() = default;
    /// Starts connecting; Poll reports Connected or Disconnected. False with a reason when the
    /// address cannot be used at all.
    virtual bool Open(const std::string& host, std::uint16_t port, std::string& error) = 0;
    /// Says goodbye (what is queued is sent first, for a short moment at most) and forgets the
    /// peer. Nothing is reported afterwards.
    virtual void Close() = 0;
    /// Open was called and the peer has not gone.
    virtual bool IsOpen() const = 0;
    /// Connected was reported and Disconnected not yet.
    virtual bool IsConnected() const = 0;
    /// Queues a packet; dropped when not connected.
    virtual void Send(std::span<const std::uint8_t> bytes, std::uint8_t channel) = 0;
    /// Services the connection without waiting and appends what happened to out. After a
    /// Disconnected it reports nothing more until the next Open.
    virtual void Poll(std::vector<TransportEvent>& out) = 0;
    /// The round-trip time the transport measures, in milliseconds (0 when it does not).
    virtual std::uint32_t RoundTripMs() const = 0;
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;

/// The transport this build links (ENet in the native game).
std::unique_ptr<Transport> MakeDefaultTransport();

/// What the build's transport tells the game about where it runs.
struct TransportHome {
    bool canServeRooms = true;  // the game may serve a room service itself (a web page cannot)
    std::string roomService;    // HOST:PORT of the room service that served this build (a page's), or empty
};
TransportHome DefaultTransportHome();

}  // namespace platform::net
