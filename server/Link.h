// One client's connection as the room service sees it, whatever carries it: ENet over UDP
// or a WebSocket. The rooms, the lobby and the relay speak only to links, so a player on one
// transport meets a player on the other and neither can tell.
//
// Everything here runs on the server's loop thread. A link never calls back into the room
// service from inside Send or Close: closing is finished later, and OnLinkClosed comes from
// the transport's own round of the loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/Protocol.h"

namespace server {

/// One message on its way to one or several links. ENet's links share one packet among all
/// the receivers of a relay: the first makes it and keeps it in `packet`; the sender of the
/// message frees it when no link took it.
struct Outgoing {
    std::span<const std::uint8_t> bytes;
    std::uint8_t channel = proto::kReliableChannel;
    void* packet = nullptr;  // ENet's form of the message, made by the first ENet link
};

class Link {
  public:
    virtual ~Link() = default;
    /// Queues a message on the reliable channel or the state stream; false when the link is
    /// going away and takes nothing more.
    virtual bool Send(Outgoing& m) = 0;
    /// Sends what is queued, then closes; the code and reason are the transport's goodbye.
    virtual void Close(proto::Code code, const std::string& reason) = 0;
    /// host:port of the other end, for the log.
    virtual const std::string& Address() const = 0;
    /// Whether the link is a WebSocket (a Redirect sends it to the other node's WebSocket port).
    virtual bool IsWebSocket() const = 0;
    /// Messages on their way to the other end that it has not taken yet (queued, or sent and
    /// not acknowledged): how far a slow reader is behind.
    virtual std::size_t Backlog() const { return 0; }

    void* user = nullptr;  // the room service's client on this link
};

/// What a transport tells the room service.
class LinkEvents {
  public:
    virtual ~LinkEvents() = default;
    virtual void OnLinkOpened(Link& link) = 0;
    /// One whole message; the channel is the one it travels on (state or reliable).
    virtual void OnLinkMessage(Link& link, std::span<const std::uint8_t> bytes, std::uint8_t channel) = 0;
    /// The link is gone; it must not be used after this returns.
    virtual void OnLinkClosed(Link& link) = 0;
};

/// A transport beside ENet that brings links to the room service (the WebSocket listener).
class LinkSource {
  public:
    virtual ~LinkSource() = default;
    virtual void Start(LinkEvents& events) = 0;
    /// Handles what is ready. When nothing is, waits up to timeoutMs for its own traffic or
    /// for wakeFd (ENet's socket) to become readable.
    virtual void Serve(int timeoutMs, int wakeFd) = 0;
    /// Closes every link (after what is queued) and serves until they are gone or the time is up.
    virtual void Drain(int timeoutMs) = 0;
    virtual std::uint16_t Port() const = 0;
};

}  // namespace server
