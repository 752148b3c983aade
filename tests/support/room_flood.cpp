// room_flood: a hostile client of the room service, for the flood tests (tests/cli/floods.sh).
// It floods for a number of seconds, then prints one line of what the server let it do:
//   flood MODE key=value ...
// usage: room_flood MODE SERVER_IP PORT SECONDS [--from IP,IP,...] [--count N]
//   idle       --count connections per source address say Hello, then idle (ENet keeps them up)
//   half-open  --count connection requests per second, never completed (hand-made datagrams)
//   rooms      connect, create 4 rooms with a 300 s life, disconnect, and again, until the end
//   buffered   --count clients per source address, each in a room of its own, buffer 1,024
//              calls of 3.9 KB each
// Source addresses (--from) must be the caller's own; the default is the system's choice.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EnetDatagrams.h"
#include "protocol/Protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Args {
    std::string mode, server;
    std::uint16_t port = 0;
    double seconds = 10;
    std::vector<std::string> from;
    int count = 100;
};

std::map<std::string, long> g_seen;  // what happened, by name

void Count(const std::string& what, long n = 1) { g_seen[what] += n; }

void CountMessage(const proto::Message& m) {
    if (std::holds_alternative<proto::Welcome>(m)) Count("welcomed");
    if (auto* r = std::get_if<proto::Refused>(&m)) Count(std::string("refused-") + proto::CodeName(r->code));
    if (std::holds_alternative<proto::RoomJoined>(m)) Count("rooms");
    if (auto* f = std::get_if<proto::RoomFailed>(&m))
        Count(std::string("room-refused-") + proto::CodeName(f->code));
    if (std::holds_alternative<proto::CallNotKept>(m)) Count("calls-not-kept");
}

std::string Key(std::string s) {
    for (char& ch : s)
        if (ch == ' ') ch = '-';
    return s;
}

ENetAddress Address(const std::string& ip, std::uint16_t port) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, ip.c_str());
    a.port = port;
    return a;
}

ENetHost* MakeHost(const std::string& from, std::size_t peers) {
    if (from.empty()) return enet_host_create(nullptr, peers, proto::kChannelCount, 0, 0);
    ENetAddress local = Address(from, 0);
    return enet_host_create(&local, peers, proto::kChannelCount, 0, 0);
}

void Send(ENetPeer* peer, const proto::Message& m) {
    auto bytes = proto::Encode(m);
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, proto::kReliableChannel, p) != 0) enet_packet_destroy(p);
}

// Services host once; hands each decoded message to onMessage and each connection to onConnect.
template <class OnConnect, class OnMessage>
void Service(ENetHost* host, int waitMs, OnConnect&& onConnect, OnMessage&& onMessage) {
    ENetEvent ev;
    int r = enet_host_service(host, &ev, std::uint32_t(waitMs));
    for (; r > 0; r = enet_host_check_events(host, &ev)) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            Count("connected");
            onConnect(ev.peer);
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            Count("disconnected");
            ev.peer->data = nullptr;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            proto::Message m;
            std::string error;
            if (proto::Decode({ev.packet->data, ev.packet->dataLength}, m, error)) {
                CountMessage(m);
                onMessage(ev.peer, m);
            }
            enet_packet_destroy(ev.packet);
        }
    }
}

volatile sig_atomic_t g_stop = 0;  // SIGTERM ends the flood early, with its line printed
void OnSignal(int) { g_stop = 1; }

bool Over(Clock::time_point until) { return g_stop || Clock::now() >= until; }

void Idle(const Args& a, Clock::time_point until) {
    std::vector<ENetHost*> hosts;
    ENetAddress to = Address(a.server, a.port);
    for (auto& f : a.from) {
        ENetHost* h = MakeHost(f, std::size_t(a.count));
        if (!h) continue;
        hosts.push_back(h);
        for (int i = 0; i < a.count; ++i) enet_host_connect(h, &to, proto::kChannelCount, 0);
    }
    while (!Over(until))
        for (auto* h : hosts)
            Service(
                h, 1,
                [](ENetPeer* p) {
                    Send(p, proto::Hello{"spinshot", proto::kProtocolVersion});
                },
                [](ENetPeer*, const proto::Message&) {});
    for (auto* h : hosts) enet_host_destroy(h);
}

void HalfOpen(const Args& a, Clock::time_point until) {
    std::vector<int> sockets;
    for (auto& f : a.from) {
        int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (!f.empty()) ::inet_pton(AF_INET, f.c_str(), &local.sin_addr);
        ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockets.push_back(s);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(a.port);
    ::inet_pton(AF_INET, a.server.c_str(), &to.sin_addr);
    std::mt19937 rng(std::random_device{}());
    while (!Over(until)) {
        auto next = Clock::now() + std::chrono::seconds(1);
        for (int s : sockets)
            for (int i = 0; i < a.count; ++i) {
                auto d = nettest::ConnectDatagram(rng(), proto::kChannelCount);
                if (::sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                    Count("requests");
                if (i % 256 == 255) usleep(1000);  // stay within the socket's buffers
            }
        while (Clock::now() < next && !Over(until)) usleep(10000);
    }
    for (int s : sockets) ::close(s);
}

void Rooms(const Args& a, Clock::time_point until) {
    ENetAddress to = Address(a.server, a.port);
    std::mt19937 rng(std::random_device{}());
    ENetHost* h = MakeHost(a.from.empty() ? "" : a.from[0], 1);
    while (!Over(until)) {
        ENetPeer* peer = enet_host_connect(h, &to, proto::kChannelCount, 0);
        int answers = 0;
        bool gone = false;
        auto cycleEnd = Clock::now() + std::chrono::seconds(2);
        while (!gone && answers < 4 && Clock::now() < cycleEnd && !Over(until))
            Service(
                h, 5,
                [&](ENetPeer* p) {
                    Send(p, proto::Hello{"spinshot", proto::kProtocolVersion});
                    for (int k = 0; k < 4; ++k) {
                        Send(p, proto::CreateRoom{"FLOOD" + std::to_string(rng()), 2, 300000});
                        Send(p, proto::LeaveRoom{});
                    }
                },
                [&](ENetPeer*, const proto::Message& m) {
                    if (std::holds_alternative<proto::RoomJoined>(m) ||
                        std::holds_alternative<proto::RoomFailed>(m))
                        ++answers;
                    if (std::holds_alternative<proto::Refused>(m)) gone = true;
                });
        enet_peer_disconnect_now(peer, 0);
        enet_host_flush(h);
    }
    enet_host_destroy(h);
}

void Buffered(const Args& a, Clock::time_point until) {
    ENetAddress to = Address(a.server, a.port);
    std::mt19937 rng(std::random_device{}());
    std::vector<proto::Value> args;
    for (int k = 0; k < 15; ++k) args.push_back(proto::Value::Text(std::string(255, char('a' + k))));
    struct Player {
        int sent = 0;
        bool inRoom = false;
    };
    std::vector<ENetHost*> hosts;
    std::map<ENetPeer*, Player> players;
    for (auto& f : a.from) {
        ENetHost* h = MakeHost(f, std::size_t(a.count));
        if (!h) continue;
        hosts.push_back(h);
        for (int i = 0; i < a.count; ++i) enet_host_connect(h, &to, proto::kChannelCount, 0);
    }
    auto onConnect = [&](ENetPeer* p) {
        Send(p, proto::Hello{"spinshot", proto::kProtocolVersion});
        Send(p, proto::CreateRoom{"KEEP" + std::to_string(rng()), 2, 300000});
    };
    auto onMessage = [&](ENetPeer* p, const proto::Message& m) {
        if (std::holds_alternative<proto::RoomJoined>(m)) players[p].inRoom = true;
    };
    auto lastBatch = Clock::now();
    while (!Over(until)) {
        for (auto* h : hosts) Service(h, 1, onConnect, onMessage);
        // 150 calls a second per client, below the server's rate limit: only the budgets stop it.
        if (Clock::now() - lastBatch < std::chrono::milliseconds(100)) continue;
        lastBatch = Clock::now();
        for (auto& [peer, p] : players)
            for (int k = 0; k < 15 && p.inRoom && p.sent < 1024 && peer->state == ENET_PEER_STATE_CONNECTED;
                 ++k) {
                Send(peer, proto::Call{0, 7, proto::Target::OthersBuffered, "Keep", args});
                ++p.sent;
                Count("calls");
            }
    }
    for (auto* h : hosts) enet_host_destroy(h);
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');) out.push_back(item);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: room_flood MODE SERVER_IP PORT SECONDS [--from IP,...] [--count N]\n");
        return 2;
    }
    Args a;
    a.mode = argv[1];
    a.server = argv[2];
    a.port = std::uint16_t(std::atoi(argv[3]));
    a.seconds = std::atof(argv[4]);
    for (int i = 5; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--from") a.from = Split(argv[i + 1]);
        if (k == "--count") a.count = std::atoi(argv[i + 1]);
    }
    if (a.from.empty()) a.from.push_back("");
    if (enet_initialize() != 0) return 1;
    ::signal(SIGTERM, OnSignal);
    auto until = Clock::now() + std::chrono::milliseconds(long(a.seconds * 1000));
    if (a.mode == "idle")
        Idle(a, until);
    else if (a.mode == "half-open")
        HalfOpen(a, until);
    else if (a.mode == "rooms")
        Rooms(a, until);
    else if (a.mode == "buffered")
        Buffered(a, until);
    else {
        std::fprintf(stderr, "unknown mode '%s'\n", a.mode.c_str());
        return 2;
    }
    std::string line = "flood " + a.mode;
    for (auto& [k, n] : g_seen) line += " " + Key(k) + "=" + std::to_string(n);
    std::printf("%s\n", line.c_str());
    return 0;
}
