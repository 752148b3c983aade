// The room service's second door: WebSocket players (browsers) on a TCP port of their own,
// served in the relay loop's thread beside ENet, and the web build's files over HTTP on the
// same port. One protocol message per binary frame; state updates travel on the same ordered
// stream, so a connection that backs up drops a waiting state update for an object when a
// newer one comes, and one that still falls behind is closed with the reason.
//
// Requests and handshakes are bounded: header size, the time to send a whole request, the
// number of sockets, the frame size and the pings a client may send; each refusal is logged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/Link.h"

namespace server {

struct WebSocketConfig {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port
    std::string webDir;      // the web build's files; none served when empty
    // Pages whose WebSocket upgrades are taken ("http://host:port"); empty: the server's own
    // page only (the Origin names the Host the request was sent to); "*": any. An upgrade
    // without an Origin comes from a program, not a page, and is taken.
    std::vector<std::string> allowOrigins;
    std::size_t maxFrameBytes =
        16384;  // larger frames close the connection (the service checks its own limit below this)
    std::size_t maxConnections = 4000;       // sockets open at once, HTTP and WebSocket
    std::size_t maxQueuedBytes = 256 << 10;  // unsent bytes of one connection before it is closed
    std::size_t maxHeaderBytes = 8192;       // one HTTP request's header
    int requestTimeoutMs = 5000;             // a request or handshake must come whole by then
    int idleTimeoutMs = 10000;               // a silent WebSocket is pinged, then dropped; idle HTTP closed
    double pingsPerSecond = 10;              // control frames a client may send, sustained
    double pingBurst = 50;
    int sendBufferBytes = 64 << 10;  // the kernel's part of a connection's send queue
};

/// Counts for tests and the log.
struct WebSocketCounts {
    std::size_t sockets = 0, links = 0;
    std::uint64_t staleDropped = 0, refused = 0;
};

class WebSocketListener : public LinkSource {
  public:
    /// Binds the port; throws std::runtime_error when it cannot, or when webDir is no folder.
    explicit WebSocketListener(WebSocketConfig cfg);
    ~WebSocketListener() override;

    void Start(LinkEvents& events) override;
    void Serve(int timeoutMs, int wakeFd) override;
    void Drain(int timeoutMs) override;
    std::uint16_t Port() const override;
    WebSocketCounts Counts() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
