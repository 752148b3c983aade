/*
 * Asks one node for its status: opens a client with a single outgoing connection, sends a
 * StatusRequest once ENet reports it connected, and waits for the Status. The call blocks its
 * thread until an answer, a disconnect or the timeout, whichever comes first. The node answers
 * this request before any Hello, so none is sent.
 */
#include "server/HealthCheck.h"

#include <enet/enet.h>

#include <chrono>

namespace server {

std::optional<proto::Status> CheckNode(const std::string& host, unsigned short port, int timeoutMs,
                                       std::string& error) {
    if (enet_initialize() != 0) {
        error = "ENet could not be initialised";
        return std::nullopt;
    }
    ENetHost* client = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    if (!client) {
        error = "cannot open a socket";
        return std::nullopt;
    }
    ENetAddress addr{};
    if (enet_address_set_host(&addr, host.c_str()) != 0) {
        enet_host_destroy(client);
        error = "unknown host '" + host + "'";
        return std::nullopt;
    }
    addr.port = port;
    ENetPeer* peer = enet_host_connect(client, &addr, proto::kChannelCount, 0);
    std::optional<proto::Status> result;
    // Set before the wait so that it stands when time runs out. It is still there after a success,
    // so judge the outcome by the returned value and not by this text.
    error = "no answer within " + std::to_string(timeoutMs) + " ms";
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ENetEvent ev;
    while (peer && !result && std::chrono::steady_clock::now() < until) {
        if (enet_host_service(client, &ev, 10) <= 0) continue;
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            auto bytes = proto::Encode(proto::StatusRequest{});
            auto* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
            // A packet the peer took belongs to ENet; a refused one is freed here.
            if (enet_peer_send(peer, proto::kReliableChannel, packet) != 0) enet_packet_destroy(packet);
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            proto::Message m;
            std::string why;
            if (proto::Decode({ev.packet->data, ev.packet->dataLength}, m, why)) {
                if (auto* s = std::get_if<proto::Status>(&m)) result = *s;
            } else {
                error = "bad answer: " + why;
            }
            enet_packet_destroy(ev.packet);
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            error = "the node closed the connection";
            // Ends the loop and skips the second disconnect below.
            peer = nullptr;
        }
    }
    if (peer) {
        enet_peer_disconnect_now(peer, 0);
        enet_host_flush(client);
    }
    enet_host_destroy(client);
    return result;
}

}  // namespace server
