// One connection to a node of the room service over a Transport (ENet in the native game),
// with an optional connection simulator that adds latency, jitter and loss for tests and for
// trying bad networks. Not thread-safe: the owner polls it from one thread (the engine's main
// thread).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/net/Transport.h"

namespace platform::net {

/// A bad network, simulated on this client: each direction waits latencyMs plus a uniform
/// 0..jitterMs, and each packet is lost with probability loss. Reliable packets are never
/// lost (the transport would resend them): a "lost" one arrives a resend time later, still in order.
/// Unreliable (state) packets are dropped, and an older one that jitter overtook is dropped.
struct NetSimulation {
    int latencyMs = 0;
    int jitterMs = 0;
    double loss = 0;
    bool Active() const { return latencyMs > 0 || jitterMs > 0 || loss > 0; }
    /// Parses "LATENCY_MS[,JITTER_MS[,LOSS]]", e.g. "80,20,0.05"; false with a reason on bad text.
    static bool Parse(const std::string& text, NetSimulation& out, std::string& error);
};

class Connection {
  public:
    using Clock = std::chrono::steady_clock;
    using Event = TransportEvent;

    /// Over the build's default transport, or the one given.
    explicit Connection(std::unique_ptr<Transport> transport = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Starts connecting; Poll reports Connected or Disconnected. False with a reason when
    /// the address cannot be used at all.
    bool Open(const std::string& host, std::uint16_t port, std::string& error);
    /// Says goodbye (what is queued is sent first) and forgets the peer.
    void Close();
    bool IsOpen() const { return transport_->IsOpen(); }
    bool IsConnected() const { return transport_->IsConnected(); }
    /// Queues a packet; channel 0 is reliable and ordered, channel 1 unreliable and sequenced.
    void Send(std::vector<std::uint8_t> bytes, std::uint8_t channel);
    /// Services the connection without waiting and appends what happened to out.
    void Poll(std::vector<Event>& out);
    /// Round-trip time the transport measures, in milliseconds.
    std::uint32_t RoundTripMs() const { return transport_->RoundTripMs(); }

    void SetSimulation(const NetSimulation& s, std::uint64_t seed = 1);
    /// Replaces the transport (closing this connection first).
    void SetTransport(std::unique_ptr<Transport> transport);

  private:
    struct Delayed {
        Clock::time_point due;
        std::uint64_t seq;
        Event ev;
    };
    Clock::time_point DueFor(bool reliable, Clock::time_point& lastReliable);

    std::unique_ptr<Transport> transport_;
    NetSimulation sim_;
    std::mt19937_64 rng_{1};
    std::deque<Delayed> outgoing_, incoming_;
    std::vector<Event> arrived_;  // what the last Poll of the transport reported
    Clock::time_point lastOutReliable_{}, lastInReliable_{};
    std::uint64_t seqOut_ = 0, seqIn_ = 0, lastStreamDelivered_ = 0;
};

}  // namespace platform::net
