// Load tool for the room service. Starts spinshot-server pinned to one CPU core and plays
// many two-player rooms against it from client threads on the other cores, then measures
// raw ENet echo on the same core with the same packets, in the same run:
//
//   live:       --rooms two-player rooms; each player streams state at --hz and the second
//               player sends the master client a "Ping" call now and then, which the master
//               answers with "Pong": the round trip of a remote call through the server.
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
//                  [--at HOST:PORT --server-pid PID [--names P]]  (only the live phase, against a
//                  node already running on one of the region harness's hosts, 198.18.0.0/15, whose
//                  CPU is read from its process; room names start with P)
//                  [--lobby-rooms N [--lobby-players 1000] [--churn 50]]  (instead of the above:
//                  the lobby. N rooms kept open and empty, --churn players who each create a room,
//                  wait a second or two and leave it, and --lobby-players in the lobby: the bytes
//                  each lobby player receives per second and the server's CPU)
#include <arpa/inet.h>
#include <enet/enet.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// All client threads live in one process and measure from this one steady clock, so a stamp
// written by one player can be subtracted from the time at another without any clock matching.
const Clock::time_point kEpoch = Clock::now();
// Where the clients send: this machine's loopback, or a host of the region harness.
std::string g_target = "127.0.0.1";
// The creator and the joiner of a room both build its name from this prefix and the room number,
// so it has to be final before the first worker thread starts; main sets it once.
std::string g_names = "L";

// A signed 32-bit count of microseconds lasts about 2147 seconds from kEpoch. Stamps are used in
// the live phase, which comes first and runs at most 30 s of set-up plus 120 s of measuring, so
// they stay well inside that range.
std::int32_t NowUs() {
    return std::int32_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kEpoch).count());
}

struct Args {
    std::string server = SPINSHOT_SERVER_BIN;
    std::string redis;
    // A core of -1 means no pinning. A batchUs of -1 passes no --batch-us to the room server,
    // which then uses its own setting, while the echo server falls back to 250.
    int rooms = 1000, seconds = 6, hz = 20, core = -1, floodRooms = 200, window = 8, threads = 6,
        batchUs = -1, nice = 0, repeats = 3;
    int lobbyRooms = 0, lobbyPlayers = 1000, churn = 50;
    std::string atHost, names = "L";
    std::uint16_t atPort = 0;
    pid_t serverPid = 0;
};

// Binding to port 0 lets the kernel pick an unused port, which is read back from the socket. The
// port is released again on return, so call this just before starting the process that is to bind
// it.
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

// Must be set before any child is forked or client thread started, because each of them reads it
// once as it begins.
int g_nice = 0;
// On Linux a thread id given to setpriority changes that one thread, so every client thread calls
// this for itself. A forked child calls it before its body runs, and the value carries over an
// exec.
void Prioritise() {
    if (g_nice != 0) setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), g_nice);
}

// Process id 0 means the calling thread. The mask survives an exec and is inherited by new
// threads, so pinning the child before it becomes the server pins the whole server.
void PinTo(int core) {
    if (core < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Keeps the load generator off the measured core: with core 1 of 4 the mask holds 0, 2 and 3. On a
// one-core machine the mask would be empty; the kernel refuses that and the thread keeps the mask
// it had.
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
    // The second field of the stat line is the program name in parentheses, which may itself hold
    // spaces or brackets. Searching for the last bracket and skipping two characters lands on
    // field 3 whatever the name is.
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    unsigned long long ut = 0, st = 0;
    // Counting starts at 3 to match the field numbers of the proc manual: 14 is user time and 15
    // is system time, both in clock ticks. With 100 ticks a second, 250 ticks come out as 2.5
    // seconds, so differences are no finer than 10 ms.
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) ut = std::stoull(field);
        if (i == 15) st = std::stoull(field);
    }
    return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

/// A child process pinned to a core; killed with the object.
struct Child {
    // Stays -1 when fork fails; the destructor then has nothing to stop.
    pid_t pid = -1;
    template <class F>
    Child(int core, F&& body) {
        // The body runs in the child alone, after pinning and priority are set, so whatever it
        // runs or execs starts under them. The parent goes straight on and does not wait for the
        // child to be ready.
        pid = fork();
        if (pid == 0) {
            PinTo(core);
            Prioritise();
            body();
            // _exit rather than exit: the child holds copies of the parent's stdio buffers and
            // exit handlers, and a normal exit would flush that output a second time.
            _exit(0);
        }
    }
    // Asks politely first and waits up to 300 times 10 ms, about 3 seconds, before forcing the
    // end. Returning only after the child is reaped means the next phase does not share the core
    // with it.
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int st;
        for (int i = 0; i < 300 && waitpid(pid, &st, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        // If the loop above already reaped the child, this call returns -1, not 0, so no signal
        // goes to a process id the system may have given to someone else.
        if (waitpid(pid, &st, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
    }
};

// The stamp has to be the first value in the stream, because OnPacket reads the first integer back
// to work out the one-way time. Flood and echo pass 0, as they never read it.
std::vector<std::uint8_t> StatePacket(std::uint32_t object, std::int32_t stamp) {
    proto::StreamWriter w;  // what a moving object's transform stream carries, and a stamp
    w.Int(stamp);
    w.Float(1.5f);
    w.Float(-2.25f);
    w.Float(90);
    w.Float(0.5f);
    return proto::Encode(proto::State{0, {{object, w.Bytes()}}});
}

// Channel 0 carries the protocol's requests and calls reliably and in order; state goes on channel
// 1 unreliably, so a lost state packet is not sent again by ENet.
void Send(ENetPeer* p, const std::vector<std::uint8_t>& b, std::uint8_t channel) {
    auto* packet = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes ownership of the packet only when the send succeeds. On failure, for instance to
    // a peer that is no longer connected, the packet is still ours and has to be freed here.
    if (enet_peer_send(p, channel, packet) != 0) enet_packet_destroy(packet);
}

// Each worker fills its own copy without locks; RunPhase merges them after the threads have been
// joined.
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

// Picks the sample at rank p/100 of the count, cut off at the last one: for 250 samples p99 gives
// index 247 and p100 gives 249, the maximum. nth_element reorders the vector, hence the non-const
// reference; the result is in milliseconds. No samples give 0, so callers must check for emptiness
// where 0 would look like a good value.
double Pct(std::vector<int>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size())));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k] / 1000.0;
}

// Live sends at a fixed rate; Flood and Echo answer each state packet with another one and so run
// as fast as the server allows. Echo has no handshake and no rooms, so being connected is enough
// for it.
enum class Mode { Live, Flood, Echo };
// Compared with the first byte of a packet, so that state packets are recognised in the throughput
// modes without the cost of decoding them.
const std::uint8_t kStateType = proto::TypeOf(proto::State{});

/// One client thread: its own ENet host and the players of its rooms (both of each room).
struct Worker {
    // Players are stored in pairs: the creator of a room at an even index, its joiner right after
    // it. SetUpStep relies on that order. In the room modes the flags are reached in the order
    // connected, welcomed, inRoom.
    struct Player {
        ENetPeer* peer = nullptr;
        int room = 0;
        bool creator = false, connected = false, welcomed = false, joinSent = false, inRoom = false;
        proto::Actor actor = 0;
        std::uint32_t object = 0;
        std::vector<std::uint8_t> state;  // a state packet of its object, for flood and echo
        // The first two are due times for the live mode; lastRecv is what the throughput modes use
        // to notice a window that has gone silent.
        Clock::time_point nextState, nextPing, lastRecv;
    };
    Mode mode;
    std::vector<Player> players;
    ENetHost* host = nullptr;
    Stats stats;
    std::mt19937 rng{7};

    // Connecting only queues the requests here; the handshakes happen in later Service calls. The
    // host has room for exactly two peers per room.
    Worker(Mode m, int firstRoom, int rooms, std::uint16_t port) : mode(m) {
        host = enet_host_create(nullptr, std::size_t(rooms) * 2, proto::kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, g_target.c_str());
        a.port = port;
        for (int r = 0; r < rooms; ++r)
            for (int k = 0; k < 2; ++k) {
                Player p;
                p.room = firstRoom + r;
                p.creator = k == 0;
                players.push_back(p);
            }
        // Each peer carries the index of its player, so an event leads to the player without a
        // search. An index also stays valid however the vector was grown while it was being
        // filled.
        for (std::size_t i = 0; i < players.size(); ++i) {
            players[i].peer = enet_host_connect(host, &a, proto::kChannelCount, 0);
            players[i].peer->data = reinterpret_cast<void*>(i);
        }
    }
    ~Worker() {
        // The immediate disconnect tells the server without waiting for an answer, so tearing down
        // thousands of players does not block.
        for (auto& p : players)
            if (p.peer) enet_peer_disconnect_now(p.peer, 0);
        enet_host_flush(host);
        enet_host_destroy(host);
    }
    Player& Partner(std::size_t i) { return players[i ^ 1]; }
    // Decides when a thread may leave set-up: one player missing keeps the whole worker waiting
    // until its deadline.
    bool Ready() const {
        for (auto& p : players)
            if (mode == Mode::Echo ? !p.connected : !p.inRoom) return false;
        return true;
    }

    void Service(bool measuring) {
        ENetEvent ev;
        // Only this first call may wait, for up to 1 ms. It keeps an idle thread from spinning and
        // still lets Tick run often enough for the send times.
        int r = enet_host_service(host, &ev, 1);
        for (int n = 0; r > 0 && n < 100000; ++n) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                OnConnect(std::size_t(reinterpret_cast<std::uintptr_t>(ev.peer->data)));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                OnPacket(std::size_t(reinterpret_cast<std::uintptr_t>(ev.peer->data)), ev.packet, measuring);
                enet_packet_destroy(ev.packet);
            }
            // check_events hands out what ENet has already queued without touching the socket;
            // only when that runs dry is the socket read again. After 50000 events no further
            // reads are made, so under a flood the loop ends and Tick gets its turn.
            r = enet_host_check_events(host, &ev);
            if (r == 0 && n < 50000) r = enet_host_service(host, &ev, 0);
        }
    }
    void OnConnect(std::size_t i) {
        auto& p = players[i];
        p.connected = true;
        bool echo = mode == Mode::Echo;
        if (!echo) Send(p.peer, proto::Encode(proto::Hello{"spinshot", proto::kProtocolVersion}), 0);
        // No room will ever be joined in this mode, so inRoom is set here: the quick path in
        // OnPacket demands it, and Start needs the state packet ready.
        if (echo) {
            p.inRoom = true;
            p.state = StatePacket(proto::MakeObjectId(1, 1), 0);
        }
    }
    void OnPacket(std::size_t i, ENetPacket* packet, bool measuring) {
        auto& p = players[i];
        p.lastRecv = Clock::now();
        // One packet in, one packet out keeps the number in flight constant, which is what makes
        // this a throughput test. Packets that arrive before measuring starts are answered too,
        // else a thread that begins a moment late would drain its partner's window.
        if (mode != Mode::Live && p.inRoom && packet->dataLength > 0 && packet->data[0] == kStateType) {
            // Flood and echo: only count and send the next packet; nothing else to read.
            if (measuring) ++stats.received;
            Send(p.peer, p.state, 1);
            ++stats.sent;
            return;
        }
        proto::Message m;
        std::string err;
        if (!proto::Decode({packet->data, packet->dataLength}, m, err)) return;
        // The creator asks for its room as soon as it is welcomed. The joiner only notes the
        // welcome, since the room may not exist yet; SetUpStep sends its request later.
        if (std::holds_alternative<proto::Welcome>(m)) {
            p.welcomed = true;
            if (p.creator)
                Send(p.peer, proto::Encode(proto::CreateRoom{g_names + std::to_string(p.room), 2, 0}), 0);
        } else if (auto* j = std::get_if<proto::RoomJoined>(&m)) {
            // Reached by creator and joiner alike. The object id is built from the actor number
            // the server gave this player, so the two players of a room send state for different
            // objects.
            p.inRoom = true;
            p.actor = j->self;
            p.object = proto::MakeObjectId(j->self, 1);
            p.state = StatePacket(p.object, 0);
            Send(p.peer, proto::Encode(proto::Create{0, p.object, "Planets/Planet1", 0, 0, 0, 0}), 0);
        } else if (auto* st = std::get_if<proto::State>(&m)) {
            if (!measuring) return;
            ++stats.received;
            if (!st->entries.empty()) {
                // The stamp was written by the partner's Tick in this same process, so the
                // difference to the present is the time from its sending, through the server, to
                // this read, including any wait in the two client loops.
                proto::StreamReader rd(st->entries[0].data);
                std::int32_t stamp = rd.Int();
                if (rd.ok()) stats.oneWayUs.push_back(NowUs() - stamp);
            }
        } else if (auto* c = std::get_if<proto::Call>(&m)) {
            // The master sends the arguments back unchanged, so the stamp returns to the player
            // who wrote it. In a two-player room Others can only be that player. Pings are
            // answered at any time, but round trips are recorded only while measuring.
            if (c->method == "Ping" && !c->args.empty())
                Send(p.peer, proto::Encode(proto::Call{0, 7, proto::Target::Others, "Pong", c->args}), 0);
            else if (c->method == "Pong" && !c->args.empty() && measuring)
                stats.rttUs.push_back(NowUs() - c->args[0].i);
        }
    }
    /// Room set-up: joiners join once their creator is in.
    void SetUpStep() {
        if (mode == Mode::Echo) return;
        // Runs every round during set-up, so joinSent makes sure the request goes out once. It
        // needs both the creator's RoomJoined and the joiner's own Welcome, which may arrive in
        // either order.
        for (std::size_t i = 0; i < players.size(); i += 2) {
            auto& c = players[i];
            auto& j = players[i + 1];
            if (c.inRoom && j.welcomed && !j.joinSent) {
                j.joinSent = true;
                Send(j.peer, proto::Encode(proto::JoinRoom{g_names + std::to_string(j.room)}), 0);
            }
        }
    }
    void Start(int hz, int window) {
        auto now = Clock::now();
        // Spreads the first sends over one whole interval: at 20 Hz that is 0 to 50000
        // microseconds. Without it all players would send in the same instant and the server would
        // see bursts in place of a steady load.
        std::uniform_int_distribution<int> phase(0, 1000000 / std::max(hz, 1));
        for (auto& p : players) {
            p.nextState = now + std::chrono::microseconds(phase(rng));
            p.nextPing = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 1000)(rng));
            p.lastRecv = now;
            // Every peer keeps window/2 packets of its own in flight, in both throughput modes.
            int burst = mode == Mode::Live ? 0 : window / 2;
            // Puts the window in flight once; from here on the replies in OnPacket keep it going.
            // A window of 8 means 4 packets per player and 8 per room.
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
                    // Adds the interval to the due time, not to the present, so a late round does
                    // not lower the average rate. A player that has fallen behind catches up by
                    // one packet per round.
                    p.nextState += std::chrono::microseconds(1000000 / hz);
                    Send(p.peer, StatePacket(p.object, NowUs()), 1);
                    ++stats.sent;
                }
                // Only the joiner pings, as the creator is the master who answers. The gap of 500
                // to 1500 ms averages one call a second per room and keeps the rooms out of step
                // with each other.
                if (!p.creator && now >= p.nextPing) {
                    p.nextPing =
                        now + std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 1500)(rng));
                    Send(p.peer,
                         proto::Encode(
                             proto::Call{0, 7, proto::Target::Master, "Ping", {proto::Value::Int(NowUs())}}),
                         0);
                }
            } else if (now - p.lastRecv > 100ms) {
                // Unreliable packets lost under load are put back, so the window stays full.
                p.lastRecv = now;
                // After 100 ms without a packet the peer's whole share is taken as lost and sent
                // anew. lastRecv was moved forward just before, so this happens at most once per
                // 100 ms while the silence lasts.
                for (int k = 0; k < window / 2; ++k) Send(p.peer, p.state, 1);
            }
        }
    }
};

// When ok is false the measuring times were never taken and seconds is 0, so callers have to test
// ok before dividing by it.
struct PhaseResult {
    Stats stats;
    double seconds = 0, serverCpu = 0;
    bool ok = false;
};

// Sets up all rooms on several client threads, holds them at a common start, lets each run for
// a.seconds and adds up their results. The server's CPU is read just before the start and again
// after the last thread has ended, so connecting is not charged to the measurement.
PhaseResult RunPhase(Mode mode, const Args& a, int rooms, std::uint16_t port, pid_t serverPid) {
    PhaseResult res;
    int threads = std::max(1, std::min(a.threads, rooms));
    std::vector<std::unique_ptr<Worker>> workers;
    // The remainder goes to the first threads: 10 rooms on 4 threads become 3, 3, 2 and 2,
    // starting at rooms 0, 3, 6 and 8. Room numbers therefore never overlap, which keeps the room
    // names unique.
    int per = rooms / threads, extra = rooms % threads, first = 0;
    for (int t = 0; t < threads; ++t) {
        int n = per + (t < extra ? 1 : 0);
        workers.push_back(std::make_unique<Worker>(mode, first, n, port));
        first += n;
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false}, failed{false};
    std::atomic<double> cpuStart{0};
    Clock::time_point measureStart, measureEnd;
    std::vector<std::thread> pool;
    // The worker's raw pointer is copied into each thread; the vector keeps ownership and is not
    // touched until every thread is joined.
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
            // A thread that failed counts as ready as well, or the wait below would never end.
            // While waiting for the start, a thread goes on servicing ENet so that its connections
            // are kept alive.
            ++ready;
            while (!go && !failed) w->Service(false);
            w->Start(a.hz, a.window);
            auto end = Clock::now() + std::chrono::seconds(a.seconds);
            while (Clock::now() < end) {
                w->Service(true);
                w->Tick(a.hz, a.window);
            }
        });
    while (ready < int(workers.size())) std::this_thread::sleep_for(10ms);
    if (!failed) {
        double c0 = CpuSeconds(serverPid);
        measureStart = Clock::now();
        // This releases all waiting threads together. Each then stops by its own clock, and
        // joining them marks the end of the measured time.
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
    for (auto& w : workers) res.stats.Merge(w->stats);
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
    // Creating the host sets ENet's own buffer sizes, so the 2 MiB for each direction have to be
    // asked for afterwards. The kernel may grant less, according to its limits.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 2 << 20);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 2 << 20);
    for (;;) {
        ENetEvent ev;
        int r = enet_host_service(host, &ev, 5);
        auto started = Clock::now();
        int handled = 0;
        // check_events does not read the socket, so a round handles what one read brought in, at
        // most 16384 events, and then flushes the answers together.
        for (; r > 0 && handled < 16384; ++handled) {
            // The received packet itself is sent back on the same channel without a copy. ENet
            // owns it after a successful send, so it is freed here only when the send fails.
            if (ev.type == ENET_EVENT_TYPE_RECEIVE && enet_peer_send(ev.peer, ev.channelID, ev.packet) != 0)
                enet_packet_destroy(ev.packet);
            r = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
        // A round with fewer than 64 events sleeps out the rest of the batch time so that more
        // packets gather for the next read: with 250 microseconds and 40 already spent it sleeps
        // 210. The clock starts after the wait for the first event, so idle waiting is not
        // counted.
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
        // Every option takes a value, so a key at the very end of the line is an error. Numbers
        // that stoi cannot read throw and end in the same false.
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
            else if (k == "--at") {
                auto colon = v.rfind(':');
                if (colon == std::string::npos) return false;
                a.atHost = v.substr(0, colon);
                a.atPort = std::uint16_t(std::stoi(v.substr(colon + 1)));
            } else if (k == "--server-pid")
                a.serverPid = pid_t(std::stoi(v));
            else if (k == "--names")
                a.names = v;
            else if (k == "--lobby-rooms")
                a.lobbyRooms = std::stoi(v);
            else if (k == "--lobby-players")
                a.lobbyPlayers = std::stoi(v);
            else if (k == "--churn")
                a.churn = std::stoi(v);
            else
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // A load tool sends to this machine only: its loopback, or the region harness's own hosts
    // (network namespaces of this machine in 198.18.0.0/15, the range set aside for benchmarks).
    if (!a.atHost.empty()) {
        // inet_pton takes dotted IPv4 only, so host names are refused. The mask keeps the top 15
        // bits, which lets a second octet of 18 or 19 pass. Port and process id are required too,
        // because the node's CPU is read from that process.
        in_addr ip{};
        if (inet_pton(AF_INET, a.atHost.c_str(), &ip) != 1 ||
            (ntohl(ip.s_addr) & 0xfffe0000u) != 0xc6120000u || a.atPort == 0 || a.serverPid <= 0)
            return false;
    }
    if (!a.redis.empty() && a.redis.rfind("127.", 0) != 0 && a.redis.rfind("localhost:", 0) != 0)
        return false;
    // One filler client makes all the kept rooms, so their number has to stay below the 20000
    // rooms per client that StartServer allows. Lobby players and churn together, at most 4000,
    // fit ENet's limit of 4095 peers.
    if (a.lobbyRooms < 0 || a.lobbyRooms > 19000 || a.lobbyPlayers < 1 || a.lobbyPlayers > 3500 ||
        a.churn < 0 || a.churn > 500)
        return false;
    // 1900 rooms are 3800 players, again under the 4095 peers of one ENet host. The window must be
    // at least 2, since each player gets half of it and half of 1 would be no packet at all.
    return a.rooms > 0 && a.rooms <= 1900 && a.seconds > 0 && a.seconds <= 120 && a.hz > 0 &&
           a.floodRooms > 0 && a.floodRooms <= 1900 && a.window > 1 && a.threads > 0 && a.repeats > 0 &&
           a.repeats <= 9;
}

/// The lobby phase: rooms kept open and empty, players whose rooms come and go, and players
/// in the lobby who count what the lobby sends them.
int RunLobby(const Args& a, std::uint16_t port, pid_t serverPid) {
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = port;
    auto connect = [&](ENetHost* h, int n) {
        std::vector<ENetPeer*> peers;
        for (int i = 0; i < n; ++i) peers.push_back(enet_host_connect(h, &addr, proto::kChannelCount, 0));
        return peers;
    };
    // Rooms: one filler creates them all (its limit is lifted) and leaves each; they stay.
    ENetHost* fillHost = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    ENetPeer* filler = connect(fillHost, 1)[0];
    int made = 0, asked = 0;
    bool welcomed = false;
    auto deadline = Clock::now() + 60s;
    // Requests and confirmations overlap: each pass reads the replies first and then asks for more
    // rooms, until RoomLeft has come back for all of them or a minute is over.
    while (made < a.lobbyRooms && Clock::now() < deadline) {
        ENetEvent ev;
        while (enet_host_service(fillHost, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                Send(filler, proto::Encode(proto::Hello{"spinshot", proto::kProtocolVersion}), 0);
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            proto::Message m;
            std::string err;
            if (proto::Decode({ev.packet->data, ev.packet->dataLength}, m, err)) {
                if (std::holds_alternative<proto::Welcome>(m)) welcomed = true;
                if (std::holds_alternative<proto::RoomLeft>(m)) ++made;
                if (auto* f = std::get_if<proto::RoomFailed>(&m))
                    std::fprintf(stderr, "lobby: a room was refused: %s\n", f->reason.c_str());
            }
            enet_packet_destroy(ev.packet);
        }
        // At most 200 requests a pass and 1000 unanswered ones: with 1500 asked and 500 confirmed
        // it pauses until more replies arrive. This bounds the reliable packets ENet has to hold
        // for the one peer.
        for (int k = 0; welcomed && k < 200 && asked < a.lobbyRooms && asked - made < 1000; ++k, ++asked) {
            char name[32];
            std::snprintf(name, sizeof name, "%05dROOM", asked);
            // Both messages use the reliable channel, so the server gets the leave after the
            // create it belongs to and there is no need to wait for a reply in between.
            Send(filler, proto::Encode(proto::CreateRoom{name, 2, 300000}), 0);
            Send(filler, proto::Encode(proto::LeaveRoom{}), 0);
        }
        enet_host_flush(fillHost);
    }
    if (made < a.lobbyRooms) {
        std::fprintf(stderr, "lobby: only %d of %d rooms were made\n", made, a.lobbyRooms);
        return 1;
    }
    // The lobby players and the churn, on threads of their own.
    struct Listener {
        // There is one of these per thread, written by that thread alone and summed after the
        // join. bytes is the payload of received packets, while wire is ENet's figure with its
        // overhead; pages counts the lists that are not deltas.
        std::uint64_t bytes = 0, lists = 0, pages = 0, largest = 0, wire = 0;
    };
    std::atomic<bool> measuring{false}, stop{false};
    std::atomic<int> inLobby{0};
    int threads = std::max(1, std::min(a.threads, 8));
    std::vector<Listener> counts(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            PinAwayFrom(a.core);
            int n = a.lobbyPlayers / threads + (t < a.lobbyPlayers % threads ? 1 : 0);
            ENetHost* h = enet_host_create(nullptr, std::size_t(n) + 1, proto::kChannelCount, 0, 0);
            auto peers = connect(h, n);
            Listener& mine = counts[std::size_t(t)];
            bool counting = false;
            std::uint32_t wireAt = 0;
            while (!stop) {
                // ENet's count of the UDP bytes this host received, headers and acknowledgements included.
                if (measuring != counting) {
                    // Each thread notices the change of the flag by itself and takes the counter
                    // at the start and at the end. The counter has 32 bits, and the unsigned
                    // difference stays right across a wrap: from 4294967000 to 704 gives 1000. The
                    // end must be seen before stop is set, or this thread's wire bytes would be
                    // missing.
                    counting = measuring;
                    if (counting)
                        wireAt = h->totalReceivedData;
                    else
                        mine.wire += std::uint32_t(h->totalReceivedData - wireAt);
                }
                ENetEvent ev;
                for (int r = enet_host_service(h, &ev, 2); r > 0; r = enet_host_service(h, &ev, 0)) {
                    if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                        // The lobby request follows the greeting without waiting for the welcome;
                        // both travel in order on the reliable channel.
                        Send(ev.peer, proto::Encode(proto::Hello{"spinshot", proto::kProtocolVersion}), 0);
                        Send(ev.peer, proto::Encode(proto::JoinLobby{}), 0);
                    }
                    if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
                    if (measuring) {
                        mine.bytes += ev.packet->dataLength;
                        mine.largest = std::max<std::uint64_t>(mine.largest, ev.packet->dataLength);
                    }
                    proto::Message m;
                    std::string err;
                    if (proto::Decode({ev.packet->data, ev.packet->dataLength}, m, err)) {
                        // Counted whether measuring or not, because RunLobby waits for this number
                        // before it starts to measure.
                        if (std::holds_alternative<proto::LobbyJoined>(m)) ++inLobby;
                        if (auto* l = std::get_if<proto::RoomList>(&m); l && measuring) {
                            ++mine.lists;
                            mine.pages += !l->delta;
                        }
                    }
                    enet_packet_destroy(ev.packet);
                }
            }
            for (auto* p : peers) enet_peer_disconnect_now(p, 0);
            enet_host_flush(h);
            enet_host_destroy(h);
        });
    std::uint64_t churned = 0;
    std::thread churner([&] {
        PinAwayFrom(a.core);
        ENetHost* h = enet_host_create(nullptr, std::size_t(a.churn) + 1, proto::kChannelCount, 0, 0);
        auto peers = connect(h, a.churn);
        std::vector<Clock::time_point> next(peers.size(), Clock::now() + 1s);
        // The round number makes each new room's name different from the player's earlier ones:
        // player 3 makes C3-0, then C3-1.
        std::vector<int> round(peers.size(), 0);
        std::vector<bool> ready(peers.size(), false), inRoom(peers.size(), false);
        std::mt19937 rng(11);
        while (!stop) {
            ENetEvent ev;
            for (int r = enet_host_service(h, &ev, 2); r > 0; r = enet_host_service(h, &ev, 0)) {
                auto k = std::size_t(std::find(peers.begin(), peers.end(), ev.peer) - peers.begin());
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    Send(ev.peer, proto::Encode(proto::Hello{"spinshot", proto::kProtocolVersion}), 0);
                    ready[k] = true;
                }
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            }
            auto now = Clock::now();
            for (std::size_t k = 0; k < peers.size(); ++k) {
                if (!ready[k] || now < next[k]) continue;
                next[k] =
                    now + std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 2000)(rng));
                // Each player alternates between creating and leaving, on average every 1.5
                // seconds. So 50 players make about 17 new rooms a second, and about half of them
                // are in a room at any time. The flag follows what was sent, not what the server
                // answered.
                if (inRoom[k]) {
                    Send(peers[k], proto::Encode(proto::LeaveRoom{}), 0);
                } else {
                    Send(peers[k],
                         proto::Encode(proto::CreateRoom{
                             "C" + std::to_string(k) + "-" + std::to_string(round[k]++), 2, 0}),
                         0);
                    if (measuring) ++churned;
                }
                inRoom[k] = !inRoom[k];
            }
            enet_host_flush(h);
        }
        for (auto* p : peers) enet_peer_disconnect_now(p, 0);
        enet_host_flush(h);
        enet_host_destroy(h);
    });
    deadline = Clock::now() + 60s;
    while (inLobby < a.lobbyPlayers && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    // A lobby that did not fill is still measured and printed, but it is marked in the output and
    // makes the exit code 1.
    bool allIn = inLobby >= a.lobbyPlayers;
    std::this_thread::sleep_for(2s);  // the first pages are out; from here on the steady state
    double c0 = CpuSeconds(serverPid);
    auto t0 = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(a.seconds));
    measuring = false;
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = CpuSeconds(serverPid) - c0;
    std::this_thread::sleep_for(100ms);  // every thread has seen the end of the measurement
    stop = true;
    for (auto& t : pool) t.join();
    churner.join();
    enet_peer_disconnect_now(filler, 0);
    enet_host_flush(fillHost);
    enet_host_destroy(fillHost);
    Listener all;
    for (auto& c : counts) {
        all.bytes += c.bytes;
        all.lists += c.lists;
        all.pages += c.pages;
        all.largest = std::max(all.largest, c.largest);
        all.wire += c.wire;
    }
    // What one whole list of these rooms would weigh, as the lobby used to push it.
    proto::RoomList whole;
    // Half of the churning players have a room open at a time, hence churn / 2. The names have the
    // same form as the filler's, so the encoded size is comparable, and the count is cut off at
    // the protocol's limit for one list.
    for (int k = 0; k < std::min<int>(a.lobbyRooms + a.churn / 2, int(proto::kMaxListItems)); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%05dROOM", k);
        whole.rooms.push_back({name, 0, 2, true});
    }
    whole.playersOnline = std::uint32_t(a.lobbyPlayers);
    // Bytes over all players, per second and per player: 10,000,000 bytes in 8 seconds for 1000
    // players are 1250 bytes a second each.
    double perPlayer = double(all.bytes) / seconds / a.lobbyPlayers;
    double listsPerPlayer = double(all.lists) / seconds / a.lobbyPlayers;
    std::printf(
        "\nlobby: %d rooms kept, %d players whose rooms come and go (%.0f new rooms/s), %d players in the "
        "lobby%s\n",
        a.lobbyRooms, a.churn, double(churned) / seconds, a.lobbyPlayers, allIn ? "" : " (NOT all in)");
    std::printf(
        "  received per lobby player   %8.0f bytes/s  (%.2f lists/s, %llu pages in %.0f s, largest %llu "
        "bytes)\n",
        perPlayer, listsPerPlayer, static_cast<unsigned long long>(all.pages), seconds,
        static_cast<unsigned long long>(all.largest));
    std::printf("  on the wire (UDP, ENet's)   %8.0f bytes/s\n", double(all.wire) / seconds / a.lobbyPlayers);
    std::printf(
        "  whole lists instead          %8.0f bytes/s  (%zu bytes a list of %zu rooms, at the same "
        "lists/s)\n",
        double(proto::Encode(whole).size()) * listsPerPlayer, proto::Encode(whole).size(),
        whole.rooms.size());
    std::printf("  server CPU                   %8.1f %% of one core\n", 100 * cpu / seconds);
    std::printf("\ngoal: at most 2 KB/s per lobby player: %s (%.0f bytes/s)\n",
                perPlayer <= 2048 ? "met" : "NOT met", perPlayer);
    // The exit code tells whether all players got into the lobby; missing the traffic goal shows
    // only in the printed text.
    return allIn ? 0 : 1;
}

// The caller owns the server through child and should reset it before starting another: assigning
// here starts the new process before the old one is stopped, and both would share the core.
pid_t StartServer(const Args& a, std::uint16_t port, std::unique_ptr<Child>& child) {
    child = std::make_unique<Child>(a.core, [&] {
        // These strings, and the region below, must live until execv, since argv only points into
        // them. With the defaults the client limit is 1000 * 2 + 1000 + 50 + 64 = 3114; larger
        // sums are cut to 4095, the most peers an ENet host can have.
        std::string p = std::to_string(port), batch = std::to_string(a.batchUs),
                    maxClients = std::to_string(std::min(
                        4095, std::max({a.rooms, a.floodRooms}) * 2 + a.lobbyPlayers + a.churn + 64));
        std::vector<const char*> argv{a.server.c_str(),
                                      "--port",
                                      p.c_str(),
                                      "--max-clients",
                                      maxClients.c_str(),
                                      "--rate",
                                      "100000",
                                      "--burst",
                                      "100000",
                                      "--log-level",
                                      "warn",
                                      "--max-rooms-per-client",
                                      "20000"};
        if (a.batchUs >= 0) {
            argv.push_back("--batch-us");
            argv.push_back(batch.c_str());
        }
        // This runs in the child, so the process id is the server's own and every server started
        // gets a region name of its own.
        std::string region = "room-load-" + std::to_string(getpid());
        if (!a.redis.empty()) {
            for (const char* arg : {"--redis", a.redis.c_str(), "--region", region.c_str()})
                argv.push_back(arg);
        }
        argv.push_back(nullptr);
        execv(a.server.c_str(), const_cast<char* const*>(argv.data()));
        // Reached only when execv fails. The parent does not see this directly; the clients then
        // find no server and their set-up runs into its deadline.
        _exit(127);
    });
    // Gives the server time to open its port before the first client connects.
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
    // Set before any fork or thread, as Prioritise reads it in each of them. A core number beyond
    // the machine is then lowered to the last one: 99 on 8 cores becomes 7.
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

    g_names = a.names;
    if (!a.atHost.empty()) {
        // Only the live rooms, against a node of the region harness.
        g_target = a.atHost;
        // The node belongs to someone else here: it is neither started nor stopped, and its
        // process id serves only to read its CPU time.
        auto live = RunPhase(Mode::Live, a, a.rooms, a.atPort, a.serverPid);
        if (!live.ok) {
            std::fprintf(stderr, "live phase: not every room could be set up\n");
            return 1;
        }
        std::printf("live at %s:%u: %d two-player rooms, state at %d Hz\n", a.atHost.c_str(), a.atPort,
                    a.rooms, a.hz);
        std::printf("  call round trip      p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu calls)\n",
                    Pct(live.stats.rttUs, 50), Pct(live.stats.rttUs, 99), Pct(live.stats.rttUs, 100),
                    live.stats.rttUs.size());
        std::printf("  state relayed        %10.0f packets/s\n", live.stats.received / live.seconds);
        std::printf("  node CPU             %.1f %% of one core\n", 100 * live.serverCpu / live.seconds);
        return 0;
    }
    // Stops the server on every way out of main, the early returns and the lobby phase included.
    std::unique_ptr<Child> server;
    auto port = FreePort();
    pid_t pid = StartServer(a, port, server);
    if (a.lobbyRooms > 0) return RunLobby(a, port, pid);

    // 1. Live rooms at the game's rate.
    auto live = RunPhase(Mode::Live, a, a.rooms, port, pid);
    // The live server has to be gone before the throughput runs, which start servers of their own
    // on the same core.
    server.reset();
    if (!live.ok) {
        std::fprintf(stderr, "live phase: not every room could be set up\n");
        return 1;
    }
    double liveCpu = live.serverCpu / live.seconds;
    std::printf(
        "\nlive: %d two-player rooms, state at %d Hz, a Ping/Pong call about once a second per room\n",
        a.rooms, a.hz);
    std::printf("  state relayed        %10.0f packets/s (sent %.0f/s)\n", live.stats.received / live.seconds,
                live.stats.sent / live.seconds);
    std::printf("  call round trip      p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu calls)\n",
                Pct(live.stats.rttUs, 50), Pct(live.stats.rttUs, 99), Pct(live.stats.rttUs, 100),
                live.stats.rttUs.size());
    std::printf("  state one way        p50 %.2f ms  p99 %.2f ms\n", Pct(live.stats.oneWayUs, 50),
                Pct(live.stats.oneWayUs, 99));
    std::printf("  server CPU           %.1f %% of one core\n", 100 * liveCpu);

    // 2 and 3. The relay at full speed and raw ENet echo with the same peers and packets,
    // alternated --repeats times so that a busy moment of the machine hits both alike; the
    // medians are compared, per second and per second of the server's CPU.
    std::vector<double> relayRates, echoRates, relayPerCpu, echoPerCpu;
    PhaseResult flood, raw;
    for (int rep = 0; rep < a.repeats; ++rep) {
        // Each repetition gets a fresh process and port, so nothing left over from an earlier run
        // can weigh on a later one.
        port = FreePort();
        pid = StartServer(a, port, server);
        flood = RunPhase(Mode::Flood, a, a.floodRooms, port, pid);
        server.reset();
        port = FreePort();
        {
            // The surrounding block ends the echo server before the next repetition begins, so
            // relay and echo never run at the same time. The 8 peers beyond two per room are
            // spare.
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
        // CPU time comes in whole clock ticks and may read 0 on a very short or light run; the
        // floor of 1 ms avoids a division by zero.
        relayPerCpu.push_back(flood.stats.received / std::max(flood.serverCpu, 1e-3));
        echoPerCpu.push_back(raw.stats.received / std::max(raw.serverCpu, 1e-3));
    }
    // Takes its argument by value, so sorting leaves the caller's order alone. Of 3 values it
    // returns the middle one, of 4 the third, the upper of the two in the middle.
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

    double p99 = Pct(live.stats.rttUs, 99);
    // The check for samples is needed because Pct returns 0 for none, and a run in which no call
    // came back would otherwise meet the latency goal.
    bool roomsOk = liveCpu < 1.0 && p99 < 5.0 && !live.stats.rttUs.empty();
    // Judged per CPU-second, not per second of wall time, so the result does not depend on how
    // much of the core each server happened to get. For example 400000 against 480000 packets is
    // 83 % and meets the goal.
    bool rateOk = relayCpuRate >= 0.8 * echoCpuRate;
    std::printf(
        "\ngoal: %d live rooms on one core with p99 round trip < 5 ms: %s (p99 %.2f ms, CPU %.0f %%)\n",
        a.rooms, roomsOk ? "met" : "NOT met", p99, 100 * liveCpu);
    std::printf("goal: relay >= 80 %% of raw ENet on the same core: %s (%.1f %% per CPU-second)\n",
                rateOk ? "met" : "NOT met", 100 * relayCpuRate / echoCpuRate);
    // Missed goals are reported in the text only; a non-zero exit code is kept for bad arguments
    // and phases that could not be set up.
    return 0;
}
