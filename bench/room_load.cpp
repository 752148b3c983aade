// Load tool for the room service. Starts spinshot-server pinned to one CPU core and plays
// many two-player rooms against it from client threads on the other cores, then measures
// raw ENet echo on the same core with the same packets, in the same run:
//
//   live:       --rooms two-player rooms; each player streams state at --hz and the second
//               player sends the master client a "Ping" call now and then, which the master
//               answers with "Pong": the round trip of a remote call through the server.
//               Played twice: all players on ENet, then the second player of every room on
//               a WebSocket (half of the players on each transport), with the bytes each
//               player puts on the wire per second on either (IP packets, headers included).
//   relay:      --flood-rooms rooms play state back and forth as fast as the server relays
//               (a window of packets in flight per room): the server's relayed packets/s.
//   echo:       a bare ENet echo server on the same core, the same number of peers and
//               packets in flight per peer (--window / 2) and the same loop (one socket
//               read per round, light rounds wait --batch-us): raw ENet packets/s.
//
// Everything runs on 127.0.0.1 with free ports and stops by itself after --seconds per phase.
// Usage: room_load [--server PATH] [--rooms 1000] [--seconds 8] [--hz 20] [--core N (pin the server)]
//                  [--flood-rooms 200] [--window 8] [--threads 6] [--batch-us N (the server's)]
//                  [--repeats 3] [--nice N]  (scheduling priority of the server and the client threads, for
//                  measuring on a busy machine; negative values need root)
//                  [--redis HOST:PORT]  (the server joins a region of its own in that Redis, so
//                  that its directory work runs alongside the relay; give a loopback address)
#include <enet/enet.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const Clock::time_point kEpoch = Clock::now();
std::int32_t NowUs() {
    return std::int32_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

struct Args {
    std::string server = SPINSHOT_SERVER_BIN;
    std::string redis;
    int rooms = 1000, seconds = 6, hz = 20, core = -1, floodRooms = 200, window = 8, threads = 6,
        batchUs = -1, nice = 0, repeats = 3;
};

std::uint16_t FreePort() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    ENetHost* h = enet_host_create(&a, 1, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(h->socket, &bound);
    enet_host_destroy(h);
    return bound.port;
}

int g_nice = 0;
void Prioritise() {
    if (g_nice != 0) setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), g_nice);
}

void PinTo(int core) {
    if (core < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void PinAwayFrom(int core) {
    if (core < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = int(std::thread::hardware_concurrency());
    for (int c = 0; c < n; ++c)
        if (c != core) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

/// CPU seconds a process has used so far (user + system).
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    unsigned long long ut = 0, st = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) ut = std::stoull(field);
        if (i == 15) st = std::stoull(field);
    }
    return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

/// A child process pinned to a core; killed with the object.
struct Child {
    pid_t pid = -1;
    template <class F>
    Child(int core, F&& body) {
        pid = fork();
        if (pid == 0) {
            PinTo(core);
            Prioritise();
            body();
            _exit(0);
        }
    }
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int st;
        for (int i = 0; i < 300 && waitpid(pid, &st, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        if (waitpid(pid, &st, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
    }
};

std::vector<std::uint8_t> StatePacket(std::uint32_t object, std::int32_t stamp) {
    proto::StreamWriter w;  // what a moving object's transform stream carries, and a stamp
    w.Int(stamp);
    w.Float(1.5f);
    w.Float(-2.25f);
    w.Float(90);
    w.Float(0.5f);
    return proto::Encode(proto::State{0, {{object, w.Bytes()}}});
}

void Send(ENetPeer* p, const std::vector<std::uint8_t>& b, std::uint8_t channel) {
    auto* packet = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(p, channel, packet) != 0) enet_packet_destroy(packet);
}

struct Stats {
    std::vector<int> rttUs, oneWayUs;
    std::uint64_t received = 0, sent = 0;
    void Merge(const Stats& o) {
        rttUs.insert(rttUs.end(), o.rttUs.begin(), o.rttUs.end());
        oneWayUs.insert(oneWayUs.end(), o.oneWayUs.begin(), o.oneWayUs.end());
        received += o.received;
        sent += o.sent;
    }
};

double Pct(std::vector<int>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size())));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k] / 1000.0;
}

enum class Mode { Live, Flood, Echo };
const std::uint8_t kStateType = proto::TypeOf(proto::State{});

namespace beast = boost::beast;
namespace asio = boost::asio;

/// Bytes and IP packets one way and the other: what a player costs on the wire.
struct Wire {
    double bytes = 0, packets = 0;  // payload bytes of UDP or TCP, and IP packets, both ways
    Wire operator-(const Wire& o) const { return {bytes - o.bytes, packets - o.packets}; }
};

/// A player on a WebSocket: one protocol message per binary frame, writes one at a time.
struct WsPeer {
    beast::websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer in;
    std::deque<std::vector<std::uint8_t>> out;
    bool writing = false, open = false;
    std::function<void(std::span<const std::uint8_t>)> onMessage;

    WsPeer(asio::io_context& ioc, std::uint16_t port) : ws(ioc) {
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) beast::get_lowest_layer(ws).socket().set_option(asio::ip::tcp::no_delay(true), ec);
        if (!ec) ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
        ws.binary(true);
        open = !ec;
    }
    void Read() {
        ws.async_read(in, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                open = false;
                return;
            }
            auto d = in.cdata();
            onMessage({static_cast<const std::uint8_t*>(d.data()), d.size()});
            in.consume(in.size());
            Read();
        });
    }
    void Send(const std::vector<std::uint8_t>& b) {
        if (!open) return;
        out.push_back(b);
        if (!writing) WriteNext();
    }
    void WriteNext() {
        if (out.empty()) {
            writing = false;
            return;
        }
        writing = true;
        ws.async_write(asio::buffer(out.front()), [this](beast::error_code ec, std::size_t) {
            out.pop_front();
            if (ec) {
                open = false;
                out.clear();
            }
            WriteNext();
        });
    }
    /// TCP payload bytes and segments both ways so far, as the kernel counted them.
    Wire Counted() {
        // The start of Linux's struct tcp_info up to the segment counts (its layout is the
        // kernel's ABI; the C library's older copy of the struct lacks these fields).
        struct {
            std::uint8_t flags[8];
            std::uint32_t words[24];
            std::uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
            std::uint32_t segsOut, segsIn;
        } ti{};
        socklen_t len = sizeof ti;
        if (getsockopt(beast::get_lowest_layer(ws).socket().native_handle(), IPPROTO_TCP, TCP_INFO, &ti,
                       &len) != 0 ||
            len < sizeof ti)
            return {};
        return {double(ti.bytesAcked + ti.bytesReceived), double(ti.segsOut + ti.segsIn)};
    }
};

/// One client thread: its own ENet host and the players of its rooms (both of each room).
struct Worker {
    struct Player {
        ENetPeer* peer = nullptr;
        int room = 0;
        bool creator = false, connected = false, welcomed = false, joinSent = false, inRoom = false;
        proto::Actor actor = 0;
        std::uint32_t object = 0;
        std::vector<std::uint8_t> state;  // a state packet of its object, for flood and echo
        Clock::time_point nextState, nextPing, lastRecv;
        std::unique_ptr<WsPeer> ws;  // the joiners of a mixed run
    };
    Mode mode;
    std::vector<Player> players;
    ENetHost* host = nullptr;
    Stats stats;
    std::mt19937 rng{7};
    asio::io_context ioc;
    std::optional<asio::posix::stream_descriptor> enetWake;  // ENet's socket, watched by ioc
    bool wakeArmed = false;
    int wsPlayers = 0;

    /// wsPort: the joiner of each room plays on a WebSocket (0: everyone on ENet).
    Worker(Mode m, int firstRoom, int rooms, std::uint16_t port, std::uint16_t wsPort = 0) : mode(m) {
        host = enet_host_create(nullptr, std::size_t(rooms) * 2, proto::kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        for (int r = 0; r < rooms; ++r)
            for (int k = 0; k < 2; ++k) {
                Player p;
                p.room = firstRoom + r;
                p.creator = k == 0;
                players.push_back(std::move(p));
            }
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (wsPort && !players[i].creator) {
                players[i].ws = std::make_unique<WsPeer>(ioc, wsPort);
                players[i].ws->onMessage = [this, i](std::span<const std::uint8_t> b) {
                    OnPacket(i, b, measuring_);
                };
                ++wsPlayers;
                if (players[i].ws->open) {
                    players[i].ws->Read();
                    OnConnect(i);
                }
                continue;
            }
            players[i].peer = enet_host_connect(host, &a, proto::kChannelCount, 0);
            players[i].peer->data = reinterpret_cast<void*>(i);
        }
        if (wsPlayers) enetWake.emplace(ioc, ::dup(host->socket));
    }
    ~Worker() {
        for (auto& p : players) {
            p.ws.reset();  // before the io_context it runs on
            if (p.peer) enet_peer_disconnect_now(p.peer, 0);
        }
        enetWake.reset();
        enet_host_flush(host);
        enet_host_destroy(host);
    }
    void SendTo(Player& p, const std::vector<std::uint8_t>& b, std::uint8_t channel) {
        if (p.ws)
            p.ws->Send(b);
        else
            Send(p.peer, b, channel);
    }
    /// Both ways so far: the ENet players' UDP datagrams and the WebSocket players' TCP segments.
    Wire EnetCounted() const {
        return {double(host->totalSentData) + double(host->totalReceivedData),
                double(host->totalSentPackets) + double(host->totalReceivedPackets)};
    }
    Wire WsCounted() {
        Wire w;
        for (auto& p : players)
            if (p.ws) {
                auto c = p.ws->Counted();
                w.bytes += c.bytes;
                w.packets += c.packets;
            }
        return w;
    }
    bool measuring_ = false;
    Wire wireEnet, wireWs;
    Player& Partner(std::size_t i) { return players[i ^ 1]; }
    bool Ready() const {
        for (auto& p : players)
            if (mode == Mode::Echo ? !p.connected : !p.inRoom) return false;
        return true;
    }

    void Service(bool measuring) {
        ENetEvent ev;
        measuring_ = measuring;
        if (wsPlayers) {
            // Wait for either: a WebSocket message or a datagram on ENet's socket.
            if (ioc.poll() == 0) {
                if (!wakeArmed) {
                    wakeArmed = true;
                    enetWake->async_wait(asio::posix::stream_descriptor::wait_read,
                                         [this](beast::error_code) { wakeArmed = false; });
                }
                ioc.run_one_for(1ms);
                ioc.poll();
            }
        }
        int r = enet_host_service(host, &ev, wsPlayers ? 0 : 1);
        for (int n = 0; r > 0 && n < 100000; ++n) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                OnConnect(std::size_t(reinterpret_cast<std::uintptr_t>(ev.peer->data)));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                OnPacket(std::size_t(reinterpret_cast<std::uintptr_t>(ev.peer->data)),
                         {ev.packet->data, ev.packet->dataLength}, measuring);
                enet_packet_destroy(ev.packet);
            }
            r = enet_host_check_events(host, &ev);
            if (r == 0 && n < 50000) r = enet_host_service(host, &ev, 0);
        }
    }
    void OnConnect(std::size_t i) {
        auto& p = players[i];
        p.connected = true;
        bool echo = mode == Mode::Echo;
        if (!echo) SendTo(p, proto::Encode(proto::Hello{"spinshot", proto::kProtocolVersion}), 0);
        if (echo) {
            p.inRoom = true;
            p.state = StatePacket(proto::MakeObjectId(1, 1), 0);
        }
    }
    void OnPacket(std::size_t i, std::span<const std::uint8_t> packet, bool measuring) {
        auto& p = players[i];
        p.lastRecv = Clock::now();
        if (mode != Mode::Live && p.inRoom && !packet.empty() && packet[0] == kStateType) {
            // Flood and echo: only count and send the next packet; nothing else to read.
            if (measuring) ++stats.received;
            Send(p.peer, p.state, 1);
            ++stats.sent;
            return;
        }
        proto::Message m;
        std::string err;
        if (!proto::Decode(packet, m, err)) return;
        if (std::holds_alternative<proto::Welcome>(m)) {
            p.welcomed = true;
            if (p.creator) SendTo(p, proto::Encode(proto::CreateRoom{"L" + std::to_string(p.room), 2, 0}), 0);
        } else if (auto* j = std::get_if<proto::RoomJoined>(&m)) {
            p.inRoom = true;
            p.actor = j->self;
            p.object = proto::MakeObjectId(j->self, 1);
            p.state = StatePacket(p.object, 0);
            SendTo(p, proto::Encode(proto::Create{0, p.object, "Planets/Planet1", 0, 0, 0, 0}), 0);
        } else if (auto* st = std::get_if<proto::State>(&m)) {
            if (!measuring) return;
            ++stats.received;
            if (!st->entries.empty()) {
                proto::StreamReader rd(st->entries[0].data);
                std::int32_t stamp = rd.Int();
                if (rd.ok()) stats.oneWayUs.push_back(NowUs() - stamp);
            }
        } else if (auto* c = std::get_if<proto::Call>(&m)) {
            if (c->method == "Ping" && !c->args.empty())
                SendTo(p, proto::Encode(proto::Call{0, 7, proto::Target::Others, "Pong", c->args}), 0);
            else if (c->method == "Pong" && !c->args.empty() && measuring)
                stats.rttUs.push_back(NowUs() - c->args[0].i);
        }
    }
    /// Room set-up: joiners join once their creator is in.
    void SetUpStep() {
        if (mode == Mode::Echo) return;
        for (std::size_t i = 0; i < players.size(); i += 2) {
            auto& c = players[i];
            auto& j = players[i + 1];
            if (c.inRoom && j.welcomed && !j.joinSent) {
                j.joinSent = true;
                SendTo(j, proto::Encode(proto::JoinRoom{"L" + std::to_string(j.room)}), 0);
            }
        }
    }
    void Start(int hz, int window) {
        auto now = Clock::now();
        std::uniform_int_distribution<int> phase(0, 1000000 / std::max(hz, 1));
        for (auto& p : players) {
            p.nextState = now + std::chrono::microseconds(phase(rng));
            p.nextPing = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 1000)(rng));
            p.lastRecv = now;
            // Every peer keeps window/2 packets of its own in flight, in both throughput modes.
            int burst = mode == Mode::Live ? 0 : window / 2;
            for (int k = 0; k < burst; ++k) {
                Send(p.peer, p.state, 1);
                ++stats.sent;
            }
        }
        enet_host_flush(host);
    }
    void Tick(int hz, int window) {
        auto now = Clock::now();
        for (auto& p : players) {
            if (mode == Mode::Live) {
                if (now >= p.nextState) {
                    p.nextState += std::chrono::microseconds(1000000 / hz);
                    SendTo(p, StatePacket(p.object, NowUs()), 1);
                    ++stats.sent;
                }
                if (!p.creator && now >= p.nextPing) {
                    p.nextPing =
                        now + std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 1500)(rng));
                    SendTo(p,
                           proto::Encode(proto::Call{
                               0, 7, proto::Target::Master, "Ping", {proto::Value::Int(NowUs())}}),
                           0);
                }
            } else if (now - p.lastRecv > 100ms) {
                // Unreliable packets lost under load are put back, so the window stays full.
                p.lastRecv = now;
                for (int k = 0; k < window / 2; ++k) Send(p.peer, p.state, 1);
            }
        }
    }
};

struct PhaseResult {
    Stats stats;
    double seconds = 0, serverCpu = 0;
    bool ok = false;
    Wire enet, ws;  // during the measurement, all players of each transport
    int enetPlayers = 0, wsPlayers = 0;
};

PhaseResult RunPhase(Mode mode, const Args& a, int rooms, std::uint16_t port, pid_t serverPid,
                     std::uint16_t wsPort = 0) {
    PhaseResult res;
    int threads = std::max(1, std::min(a.threads, rooms));
    std::vector<std::unique_ptr<Worker>> workers;
    int per = rooms / threads, extra = rooms % threads, first = 0;
    for (int t = 0; t < threads; ++t) {
        int n = per + (t < extra ? 1 : 0);
        workers.push_back(std::make_unique<Worker>(mode, first, n, port, wsPort));
        first += n;
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, failed{false};
    std::atomic<double> cpuStart{0};
    Clock::time_point measureStart, measureEnd;
    std::vector<std::thread> pool;
    for (auto& w : workers)
        pool.emplace_back([&, w = w.get()] {
            PinAwayFrom(a.core);
            Prioritise();
            auto deadline = Clock::now() + 30s;
            while (!w->Ready() && Clock::now() < deadline) {
                w->Service(false);
                w->SetUpStep();
            }
            if (!w->Ready()) {
                failed = true;
                int c = 0, wl = 0, in = 0;
                for (auto& p : w->players) {
                    c += p.connected;
                    wl += p.welcomed;
                    in += p.inRoom;
                }
                std::fprintf(stderr, "a client thread set up %d of %zu players (connected %d, welcomed %d)\n",
                             in, w->players.size(), c, wl);
            }
            ++ready;
            while (!go && !failed) w->Service(false);
            w->Start(a.hz, a.window);
            auto enet0 = w->EnetCounted();
            auto ws0 = w->WsCounted();
            auto end = Clock::now() + std::chrono::seconds(a.seconds);
            while (Clock::now() < end) {
                w->Service(true);
                w->Tick(a.hz, a.window);
            }
            w->wireEnet = w->EnetCounted() - enet0;
            w->wireWs = w->WsCounted() - ws0;
        });
    while (ready < int(workers.size())) std::this_thread::sleep_for(10ms);
    if (!failed) {
        double c0 = CpuSeconds(serverPid);
        measureStart = Clock::now();
        go = true;
        for (auto& t : pool) t.join();
        measureEnd = Clock::now();
        res.serverCpu = CpuSeconds(serverPid) - c0;
        (void)cpuStart;
    } else {
        go = true;
        for (auto& t : pool) t.join();
    }
    res.seconds = std::chrono::duration<double>(measureEnd - measureStart).count();
    for (auto& w : workers) {
        res.stats.Merge(w->stats);
        res.enet.bytes += w->wireEnet.bytes;
        res.enet.packets += w->wireEnet.packets;
        res.ws.bytes += w->wireWs.bytes;
        res.ws.packets += w->wireWs.packets;
        res.wsPlayers += w->wsPlayers;
        res.enetPlayers += int(w->players.size()) - w->wsPlayers;
    }
    res.ok = !failed;
    return res;
}

/// The raw ENet echo server: the same loop shape as the room server's, no protocol.
void EchoServer(std::uint16_t port, std::size_t peers, int batchUs) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    ENetHost* host = enet_host_create(&a, peers, proto::kChannelCount, 0, 0);
    if (!host) _exit(1);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 2 << 20);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 2 << 20);
    for (;;) {
        ENetEvent ev;
        int r = enet_host_service(host, &ev, 5);
        auto started = Clock::now();
        int handled = 0;
        for (; r > 0 && handled < 16384; ++handled) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE && enet_peer_send(ev.peer, ev.channelID, ev.packet) != 0)
                enet_packet_destroy(ev.packet);
            r = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
        if (batchUs > 0 && handled < 64) {
            auto spent = Clock::now() - started;
            if (spent < std::chrono::microseconds(batchUs))
                std::this_thread::sleep_for(std::chrono::microseconds(batchUs) - spent);
        }
    }
}

bool ParseArgs(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (i + 1 >= argc) return false;
        std::string v = argv[++i];
        try {
            if (k == "--server")
                a.server = v;
            else if (k == "--rooms")
                a.rooms = std::stoi(v);
            else if (k == "--seconds")
                a.seconds = std::stoi(v);
            else if (k == "--hz")
                a.hz = std::stoi(v);
            else if (k == "--core")
                a.core = std::stoi(v);
            else if (k == "--flood-rooms")
                a.floodRooms = std::stoi(v);
            else if (k == "--window")
                a.window = std::stoi(v);
            else if (k == "--threads")
                a.threads = std::stoi(v);
            else if (k == "--batch-us")
                a.batchUs = std::stoi(v);
            else if (k == "--nice")
                a.nice = std::stoi(v);
            else if (k == "--redis")
                a.redis = v;
            else
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // A load tool sends to this machine only.
    if (!a.redis.empty() && a.redis.rfind("127.", 0) != 0 && a.redis.rfind("localhost:", 0) != 0)
        return false;
    return a.rooms > 0 && a.rooms <= 1900 && a.seconds > 0 && a.seconds <= 120 && a.hz > 0 &&
           a.floodRooms > 0 && a.floodRooms <= 1900 && a.window > 1 && a.threads > 0 && a.repeats > 0 &&
           a.repeats <= 9;
}

std::uint16_t FreeTcpPort() {
    asio::io_context ioc;
    asio::ip::tcp::acceptor acc(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    return acc.local_endpoint().port();
}

/// wsPort: the server also takes WebSocket players there (0: ENet only).
pid_t StartServer(const Args& a, std::uint16_t port, std::unique_ptr<Child>& child,
                  std::uint16_t wsPort = 0) {
    child = std::make_unique<Child>(a.core, [&] {
        std::string p = std::to_string(port), batch = std::to_string(a.batchUs), ws = std::to_string(wsPort),
                    maxClients = std::to_string(std::max(a.rooms, a.floodRooms) * 2 + 64);
        std::vector<const char*> argv{a.server.c_str(),   "--port",      p.c_str(), "--max-clients",
                                      maxClients.c_str(), "--rate",      "100000",  "--burst",
                                      "100000",           "--log-level", "warn"};
        if (a.batchUs >= 0) {
            argv.push_back("--batch-us");
            argv.push_back(batch.c_str());
        }
        if (wsPort) {
            argv.push_back("--ws-port");
            argv.push_back(ws.c_str());
        }
        std::string region = "room-load-" + std::to_string(getpid());
        if (!a.redis.empty()) {
            for (const char* arg : {"--redis", a.redis.c_str(), "--region", region.c_str()})
                argv.push_back(arg);
        }
        argv.push_back(nullptr);
        execv(a.server.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    });
    std::this_thread::sleep_for(300ms);
    return child->pid;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!ParseArgs(argc, argv, a)) {
        std::fprintf(
            stderr,
            "usage: room_load [--server PATH] [--rooms 1..1900] [--seconds 1..120] [--hz N] [--core N]\n"
            "                 [--flood-rooms 1..1900] [--window N] [--threads N] [--batch-us N]\n"
            "                 [--nice N] [--redis HOST:PORT]\n");
        return 2;
    }
    enet_initialize();
    g_nice = a.nice;
    int cores = int(std::thread::hardware_concurrency());
    if (a.core >= cores) a.core = cores - 1;
    if (a.core >= 0)
        std::printf("room_load: server pinned to core %d of %d; %d s per phase; nice %d\n", a.core, cores,
                    a.seconds, a.nice);
    else
        std::printf(
            "room_load: server not pinned (%d cores; its CPU time is counted); %d s per phase; nice %d\n",
            cores, a.seconds, a.nice);

    // 1. Live rooms at the game's rate.
    std::unique_ptr<Child> server;
    auto port = FreePort();
    pid_t pid = StartServer(a, port, server);
    auto live = RunPhase(Mode::Live, a, a.rooms, port, pid);
    server.reset();
    if (!live.ok) {
        std::fprintf(stderr, "live phase: not every room could be set up\n");
        return 1;
    }
    // 1b. The same rooms with the second player of each on a WebSocket.
    port = FreePort();
    auto wsPort = FreeTcpPort();
    pid = StartServer(a, port, server, wsPort);
    auto mixed = RunPhase(Mode::Live, a, a.rooms, port, pid, wsPort);
    server.reset();
    if (!mixed.ok) {
        std::fprintf(stderr, "live phase with WebSocket players: not every room could be set up\n");
        return 1;
    }
    double liveCpu = live.serverCpu / live.seconds, mixedCpu = mixed.serverCpu / mixed.seconds;
    std::printf(
        "\nlive: %d two-player rooms, state at %d Hz, a Ping/Pong call about once a second per room\n",
        a.rooms, a.hz);
    std::printf("                       all on ENet                        half on WebSocket\n");
    std::printf("  state relayed        %10.0f packets/s                %10.0f packets/s\n",
                live.stats.received / live.seconds, mixed.stats.received / mixed.seconds);
    std::printf("  call round trip p50  %8.2f ms                        %8.2f ms\n",
                Pct(live.stats.rttUs, 50), Pct(mixed.stats.rttUs, 50));
    std::printf("  call round trip p99  %8.2f ms                        %8.2f ms\n",
                Pct(live.stats.rttUs, 99), Pct(mixed.stats.rttUs, 99));
    std::printf("  call round trip max  %8.2f ms  (%6zu calls)         %8.2f ms  (%zu calls)\n",
                Pct(live.stats.rttUs, 100), live.stats.rttUs.size(), Pct(mixed.stats.rttUs, 100),
                mixed.stats.rttUs.size());
    std::printf("  state one way p99    %8.2f ms                        %8.2f ms\n",
                Pct(live.stats.oneWayUs, 99), Pct(mixed.stats.oneWayUs, 99));
    std::printf("  server CPU           %8.1f %% of one core              %8.1f %%\n", 100 * liveCpu,
                100 * mixedCpu);
    std::printf("  rooms per core       %8.0f                           %8.0f\n",
                a.rooms / std::max(liveCpu, 1e-3), a.rooms / std::max(mixedCpu, 1e-3));
    // On the wire: payload plus the IP and transport headers of every packet (UDP 8 + IP 20;
    // TCP with timestamps 32 + IP 20), both ways, per player.
    auto perPlayer = [&](const Wire& w, int players, double header) {
        return (w.bytes + w.packets * header) / std::max(players, 1) / mixed.seconds;
    };
    std::printf("  wire per player (the half-and-half run, both ways, IP packets):\n");
    std::printf("    ENet       %8.0f bytes/s  (%.1f packets/s)\n",
                perPlayer(mixed.enet, mixed.enetPlayers, 28),
                mixed.enet.packets / std::max(mixed.enetPlayers, 1) / mixed.seconds);
    std::printf("    WebSocket  %8.0f bytes/s  (%.1f packets/s)\n", perPlayer(mixed.ws, mixed.wsPlayers, 52),
                mixed.ws.packets / std::max(mixed.wsPlayers, 1) / mixed.seconds);

    // 2 and 3. The relay at full speed and raw ENet echo with the same peers and packets,
    // alternated --repeats times so that a busy moment of the machine hits both alike; the
    // medians are compared, per second and per second of the server's CPU.
    std::vector<double> relayRates, echoRates, relayPerCpu, echoPerCpu;
    PhaseResult flood, raw;
    for (int rep = 0; rep < a.repeats; ++rep) {
        port = FreePort();
        pid = StartServer(a, port, server);
        flood = RunPhase(Mode::Flood, a, a.floodRooms, port, pid);
        server.reset();
        port = FreePort();
        {
            Child echo(a.core, [&] {
                EchoServer(port, std::size_t(a.floodRooms) * 2 + 8, a.batchUs < 0 ? 250 : a.batchUs);
            });
            std::this_thread::sleep_for(300ms);
            raw = RunPhase(Mode::Echo, a, a.floodRooms, port, echo.pid);
        }
        if (!flood.ok || !raw.ok) {
            std::fprintf(stderr, "throughput phases could not connect\n");
            return 1;
        }
        relayRates.push_back(flood.stats.received / flood.seconds);
        echoRates.push_back(raw.stats.received / raw.seconds);
        relayPerCpu.push_back(flood.stats.received / std::max(flood.serverCpu, 1e-3));
        echoPerCpu.push_back(raw.stats.received / std::max(raw.serverCpu, 1e-3));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double relayRate = median(relayRates), echoRate = median(echoRates);
    double relayCpuRate = median(relayPerCpu), echoCpuRate = median(echoPerCpu);
    std::printf("\nthroughput: %d peers, %d packets in flight per peer, %zu-byte state packets\n",
                a.floodRooms * 2, a.window / 2, StatePacket(proto::MakeObjectId(1, 1), 0).size());
    std::printf("  (medians of %d alternated runs)     packets/s   packets per CPU-second of the server\n",
                a.repeats);
    std::printf("  room server relay            %10.0f   %10.0f\n", relayRate, relayCpuRate);
    std::printf("  raw ENet echo                %10.0f   %10.0f\n", echoRate, echoCpuRate);
    std::printf("  relay / raw                  %9.1f %%   %9.1f %%\n", 100 * relayRate / echoRate,
                100 * relayCpuRate / echoCpuRate);

    double p99 = Pct(live.stats.rttUs, 99), mixedP99 = Pct(mixed.stats.rttUs, 99);
    bool roomsOk = liveCpu < 1.0 && p99 < 5.0 && !live.stats.rttUs.empty();
    bool mixedOk = mixedCpu < 1.0 && mixedP99 < 5.0 && !mixed.stats.rttUs.empty();
    bool rateOk = relayCpuRate >= 0.8 * echoCpuRate;
    std::printf(
        "\ngoal: %d live rooms on one core with p99 round trip < 5 ms: %s (p99 %.2f ms, CPU %.0f %%)\n",
        a.rooms, roomsOk ? "met" : "NOT met", p99, 100 * liveCpu);
    std::printf("goal: the same with half of the players on WebSocket: %s (p99 %.2f ms, CPU %.0f %%)\n",
                mixedOk ? "met" : "NOT met", mixedP99, 100 * mixedCpu);
    std::printf("goal: relay >= 80 %% of raw ENet on the same core: %s (%.1f %% per CPU-second)\n",
                rateOk ? "met" : "NOT met", 100 * relayCpuRate / echoCpuRate);
    return 0;
}
