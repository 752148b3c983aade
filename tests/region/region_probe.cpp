// The region harness's eyes on the nodes: what each node's lobby lists and what it says of
// itself, and whether a room can be created there. Speaks the wire protocol directly; every
// wait is bounded.
//
//   region_probe lists HOST:PORT[,HOST:PORT...] [MS]   one JSON line per node
//   region_probe create HOST:PORT NAME [MS [HOLD_MS]]  "created", "refused CODE: reason"
//                                                      or "no answer"; a created room is
//                                                      held HOLD_MS before it is left
// Exit code 0 when every node answered (lists) or the room was created and left (create).
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// One probed node. The ENet peer's data pointer leads back to this object, so a Node must not move
// in memory once Connect has run on it.
struct Node {
    explicit Node(std::string a) : at(std::move(a)) {}
    std::string at;
    ENetPeer* peer = nullptr;
    bool connected = false, listed = false, welcomed = false;
    std::map<std::string, proto::RoomInfo> rooms;
    std::uint32_t roomCount = 0, online = 0, inRooms = 0;
    std::optional<proto::Status> status;
    // Serve only appends decoded messages here; the done callback passed to it acts on them and
    // empties the list.
    std::vector<proto::Message> inbox;
};

// Makes a string fit between JSON quotes: a quote or backslash gets a backslash before it, and
// control characters are left out, so a name with a line break still prints on one line.
std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        // Without the cast, a signed char would make the bytes of non-ASCII UTF-8 text negative
        // and they would be dropped as well.
        if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
    }
    return out;
}

// Only starts the connection; true means ENet gave a peer, not that the node answered. The connect
// event arrives later, in Serve.
bool Connect(ENetHost* host, Node& n) {
    auto colon = n.at.rfind(':');
    if (colon == std::string::npos) return false;
    ENetAddress a{};
    if (enet_address_set_host(&a, n.at.substr(0, colon).c_str()) != 0) return false;
    a.port = std::uint16_t(std::atoi(n.at.c_str() + colon + 1));
    n.peer = enet_host_connect(host, &a, proto::kChannelCount, 0);
    if (n.peer) n.peer->data = &n;
    return n.peer != nullptr;
}

void Send(Node& n, const proto::Message& m) {
    auto bytes = proto::Encode(m);
    auto* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
    // free.
    if (enet_peer_send(n.peer, proto::kReliableChannel, p) != 0) enet_packet_destroy(p);
}

void Apply(Node& n, const proto::RoomList& list) {
    // A full list replaces what was known, while a delta edits it. Removals run before additions,
    // so a name found in both ends up present with its new data.
    if (!list.delta) n.rooms.clear();
    for (auto& name : list.removed) n.rooms.erase(name);
    for (auto& r : list.rooms) n.rooms[r.name] = r;
    n.roomCount = list.roomCount;
    n.online = list.playersOnline;
    n.inRooms = list.playersInRooms;
    n.listed = true;
}

/// Services host until done() or the deadline; each received message goes to its node.
template <class Done>
void Serve(ENetHost* host, Clock::time_point until, Done done) {
    ENetEvent ev;
    while (Clock::now() < until && !done()) {
        // The 10 ms wait bounds how long an idle loop goes without checking done() and the
        // deadline again.
        if (enet_host_service(host, &ev, 10) <= 0) continue;
        auto* n = ev.peer ? static_cast<Node*>(ev.peer->data) : nullptr;
        if (!n) {
            // A received packet belongs to the caller even when no node can be found for it.
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            continue;
        }
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            n->connected = true;
            // Hello has to be the first message; both commands hold back their requests until the
            // Welcome that answers it.
            Send(*n, proto::Hello{"spinshot", proto::kProtocolVersion});
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            n->connected = false;
            // The peer must not be used after this event. The null also tells the waits in Create
            // that the node is gone.
            n->peer = nullptr;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            proto::Message m;
            std::string error;
            if (proto::Decode({ev.packet->data, ev.packet->dataLength}, m, error)) n->inbox.push_back(m);
            enet_packet_destroy(ev.packet);
        }
    }
}

int Lists(const std::string& addresses, int ms) {
    // Without an address the host takes no incoming connections. It has 64 peer slots, so an
    // address beyond the 64th gets no peer and is reported as not ok.
    ENetHost* host = enet_host_create(nullptr, 64, proto::kChannelCount, 0, 0);
    if (!host) return 2;
    std::vector<Node> nodes;
    // The <= lets a trailing comma yield one last, empty address. "a:1,b:2" has size 7: start goes
    // 0, 4, 8 and the loop ends after two nodes.
    for (std::size_t start = 0; start <= addresses.size();) {
        auto comma = addresses.find(',', start);
        if (comma == std::string::npos) comma = addresses.size();
        nodes.emplace_back(addresses.substr(start, comma - start));
        start = comma + 1;
    }
    // Runs only once the vector is complete, because growing it would move the nodes away from the
    // peers' data pointers. A failed start needs no handling here: that node is never listed and
    // prints "ok":false.
    for (auto& n : nodes) Connect(host, n);
    // Hello, then the lobby and a status; the lobby's lists come for the rest of the time.
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    Serve(host, until, [&] {
        for (auto& n : nodes) {
            for (auto& m : n.inbox) {
                if (std::holds_alternative<proto::Welcome>(m)) {
                    n.welcomed = true;
                    Send(n, proto::JoinLobby{});
                    Send(n, proto::StatusRequest{});
                } else if (auto* l = std::get_if<proto::RoomList>(&m)) {
                    Apply(n, *l);
                } else if (auto* s = std::get_if<proto::Status>(&m)) {
                    n.status = *s;
                }
            }
            n.inbox.clear();
        }
        // Never done early: the whole time is spent, so that later deltas are counted too.
        return false;
    });
    int rc = 0;
    for (auto& n : nodes) {
        bool ok = n.listed && n.status;
        // One silent node settles the exit code at 1; later good ones do not reset it.
        rc = ok ? rc : 1;
        std::printf("{\"at\":\"%s\",\"ok\":%s", Escape(n.at).c_str(), ok ? "true" : "false");
        if (ok) {
            std::printf(",\"node\":\"%s\",\"rooms\":{", Escape(n.status->node).c_str());
            bool first = true;
            for (auto& [name, r] : n.rooms) {
                std::printf("%s\"%s\":[%u,%u,%s]", first ? "" : ",", Escape(name).c_str(), r.players,
                            r.maxPlayers, r.open ? "true" : "false");
                first = false;
            }
            // The first three counts come from the node's latest lobby list, those under "own"
            // from its status reply.
            std::printf(
                "},\"roomCount\":%u,\"online\":%u,\"inRooms\":%u,\"own\":{\"rooms\":%u,\"players\":%u,"
                "\"inRooms\":%u}",
                n.roomCount, n.online, n.inRooms, n.status->rooms, n.status->players,
                n.status->playersInRooms);
        }
        std::printf("}\n");
        if (n.peer) enet_peer_disconnect_now(n.peer, 0);
    }
    enet_host_flush(host);
    enet_host_destroy(host);
    return rc;
}

int Create(const std::string& at, const std::string& name, int ms, int holdMs) {
    ENetHost* host = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    if (!host) return 2;
    Node n(at);
    if (!Connect(host, n)) {
        std::printf("no answer\n");
        enet_host_destroy(host);
        return 1;
    }
    // Stands if the time runs out or the node disconnects before it gives an answer.
    std::string said = "no answer";
    int rc = 1;
    bool done = false;
    Serve(host, Clock::now() + std::chrono::milliseconds(ms), [&] {
        for (auto& m : n.inbox) {
            if (std::holds_alternative<proto::Welcome>(m)) {
                Send(n, proto::CreateRoom{name, 2, 0});
            } else if (std::holds_alternative<proto::RoomJoined>(m)) {
                said = "created";
                rc = 0;
                done = true;
            } else if (auto* f = std::get_if<proto::RoomFailed>(&m)) {
                said = std::string("refused ") + proto::CodeName(f->code) + ": " + f->reason;
                done = true;
            } else if (auto* r = std::get_if<proto::Refused>(&m)) {
                said = std::string("refused ") + proto::CodeName(r->code) + ": " + r->reason;
                done = true;
            }
        }
        n.inbox.clear();
        // A lost peer ends the wait at once instead of using up the full time.
        return done || !n.peer;
    });
    if (rc == 0 && holdMs > 0) {
        std::printf("created\n");
        // Flushed so that a caller reading through a pipe learns of the room while it is still
        // held; the last line printed is then "left".
        std::fflush(stdout);
        said = "left";
        // The connection has to be serviced during the hold, or the node would see a silent
        // client.
        Serve(host, Clock::now() + std::chrono::milliseconds(holdMs), [&] { return !n.peer; });
    }
    if (rc == 0 && n.peer) Send(n, proto::LeaveRoom{});
    // The leave goes out before the goodbye.
    if (n.peer) {
        enet_host_flush(host);
        // Disconnects only after the queued packets are out; the 200 ms bound the wait for the
        // node's acknowledgement.
        enet_peer_disconnect_later(n.peer, 0);
        Serve(host, Clock::now() + std::chrono::milliseconds(200), [&] { return !n.peer; });
    }
    std::printf("%s\n", said.c_str());
    enet_host_destroy(host);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (enet_initialize() != 0) return 2;
    std::string verb = argc > 1 ? argv[1] : "";
    // 2 stands for wrong usage or a failed ENet setup, 1 for a probe that ran without success.
    int rc = 2;
    if (verb == "lists" && (argc == 3 || argc == 4)) {
        rc = Lists(argv[2], argc == 4 ? std::atoi(argv[3]) : 800);
    } else if (verb == "create" && argc >= 4 && argc <= 6) {
        rc = Create(argv[2], argv[3], argc >= 5 ? std::atoi(argv[4]) : 3000,
                    argc == 6 ? std::atoi(argv[5]) : 0);
    } else {
        std::fprintf(stderr,
                     "usage: region_probe lists HOST:PORT[,HOST:PORT...] [MS]\n"
                     "       region_probe create HOST:PORT NAME [MS [HOLD_MS]]\n");
    }
    enet_deinitialize();
    return rc;
}
