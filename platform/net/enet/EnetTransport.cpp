/*
 * Carries the client's packets over one ENet connection at a time, with one host (the UDP socket)
 * and one peer inside it. Open only starts the handshake. Poll drives everything after that: it
 * services the socket, turns ENet's events into TransportEvents and updates the state that Send
 * and IsConnected read. Packets queued by Send leave when the host is next serviced, so the owner
 * must keep polling. Close, a new Open and destruction all tear down through the same path.
 */
#include "platform/net/enet/EnetTransport.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>

#include "protocol/Protocol.h"

namespace platform::net {

namespace {

class EnetTransport final : public Transport {
  public:
    using Clock = std::chrono::steady_clock;

    EnetTransport() {
        // ENet's initialisation is global to the process, so it runs once however many transports
        // are made.
        static std::once_flag once;
        std::call_once(once, [] { enet_initialize(); });
    }
    ~EnetTransport() override { Close(); }

    bool Open(const std::string& host, std::uint16_t port, std::string& error) override {
        Close();
        ENetAddress addr{};
        if (enet_address_set_host(&addr, host.c_str()) != 0) {
            error = "unknown host '" + host + "'";
            return false;
        }
        addr.port = port;
        // The null address makes a host that accepts no incoming connections; the zeros leave
        // bandwidth unlimited.
        host_ = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
        if (!host_) {
            error = "cannot open a UDP socket";
            return false;
        }
        peer_ = enet_host_connect(host_, &addr, proto::kChannelCount, 0);
        if (!peer_) {
            enet_host_destroy(host_);
            host_ = nullptr;
            error = "cannot start a connection";
            return false;
        }
        // The 0 keeps ENet's default retry limit. A silent peer is dropped after 3 seconds at the
        // earliest, once that limit is passed, and after 8 seconds at the latest.
        enet_peer_timeout(peer_, 0, 3000, 8000);
        return true;
    }

    void Close() override {
        if (peer_) {
            if (connected_) {
                enet_peer_disconnect_later(peer_, 0);
                ENetEvent ev;
                auto until = Clock::now() + std::chrono::milliseconds(200);
                // Each pass waits up to 5 ms, so a server that never answers holds the caller for
                // about 200 ms. Packets still arriving are destroyed here because ENet hands over
                // their ownership.
                while (Clock::now() < until && enet_host_service(host_, &ev, 5) >= 0) {
                    if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
                    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) break;
                }
            }
            enet_peer_reset(peer_);
            peer_ = nullptr;
        }
        if (host_) {
            enet_host_destroy(host_);
            host_ = nullptr;
        }
        connected_ = false;
    }

    bool IsOpen() const override { return peer_ != nullptr; }
    bool IsConnected() const override { return connected_; }

    void Send(std::span<const std::uint8_t> bytes, std::uint8_t channel) override {
        if (!peer_ || !connected_) return;
        // Without the reliable flag ENet does not resend the packet, and discards it if a newer
        // one on its channel arrived first.
        auto flags = channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        // A peer the server has just dropped (not reported yet) refuses the packet; ENet then
        // leaves it to us.
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    }

    void Poll(std::vector<TransportEvent>& out) override {
        ENetEvent ev;
        while (host_ && enet_host_service(host_, &ev, 0) > 0) {
            TransportEvent e{TransportEvent::Kind::Received, {}, 0, 0};
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected_ = true;
                    e.kind = TransportEvent::Kind::Connected;
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    e.kind = TransportEvent::Kind::Disconnected;
                    e.data = ev.data;
                    connected_ = false;
                    peer_ = nullptr;  // ENet has reset it
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    e.channel = ev.channelID;
                    enet_packet_destroy(ev.packet);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    continue;
            }
            out.push_back(std::move(e));
            if (!peer_) break;
        }
        // The host outlives the loop because the loop still services it. With it gone, later Polls
        // do nothing until Open.
        if (!peer_ && host_) {
            enet_host_destroy(host_);
            host_ = nullptr;
        }
    }

    std::uint32_t RoundTripMs() const override { return peer_ ? peer_->roundTripTime : 0; }

  private:
    // Between calls host_ and peer_ are both set or both null; the peer's memory belongs to the
    // host.
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<Transport> MakeEnetTransport() { return std::make_unique<EnetTransport>(); }

}  // namespace platform::net
