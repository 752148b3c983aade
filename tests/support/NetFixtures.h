// Test helpers for the room service: free loopback ports, a server on a thread of the test,
// spinshot-server and redis-server as child processes (always stopped), and a raw client
// that speaks the wire protocol directly, for the tests that must misbehave.
#pragma once

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Protocol.h"
#include "server/RoomServer.h"

namespace nettest {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// A port nobody listens on at the moment (UDP or TCP, on 127.0.0.1): for a program that
/// should find nobody there. A server to start picks its own (StartDaemon, ServerThread).
inline std::uint16_t FreePort(int type = SOCK_DGRAM) {
    int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

/// Polls until pred holds or timeout passes; returns whether it held.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 3000ms,
                    const std::function<void()>& step = {}) {
    auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        if (step) step();
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    if (step) step();
    return pred();
}

/// A RoomServer on a thread of the test, on a free loopback port; stopped with the object.
class ServerThread {
  public:
    explicit ServerThread(server::Limits limits = {}, std::unique_ptr<server::Directory> dir = nullptr) {
        if (!std::getenv("SPINSHOT_SERVER_LOG")) spdlog::set_level(spdlog::level::err);
        server::ServerConfig cfg;
        cfg.port = 0;
        cfg.limits = limits;
        srv_ = std::make_unique<server::RoomServer>(cfg, std::move(dir));
        port_ = srv_->Port();
        thread_ = std::thread([this] {
            while (!stop_) srv_->Poll(1);
            srv_->Shutdown();
        });
    }
    ~ServerThread() {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t Port() const { return port_; }

  private:
    std::unique_ptr<server::RoomServer> srv_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// A child process, killed (SIGTERM, then SIGKILL) and reaped with the object.
class ChildProcess {
  public:
    /// quiet: its output goes nowhere; log: into that file instead.
    explicit ChildProcess(std::vector<std::string> argv, bool quiet = true, const std::string& log = "") {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (quiet || !log.empty()) {
                int out = log.empty() ? ::open("/dev/null", O_WRONLY)
                                      : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0) return false;
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = st;
            pid_ = -1;
            return false;
        }
        return true;
    }
    /// Sends sig and waits up to timeout for the exit; returns the exit status (or -1).
    int Signal(int sig, std::chrono::milliseconds timeout = 3000ms) {
        if (pid_ <= 0) return status_;
        ::kill(pid_, sig);
        WaitFor([&] { return !Running(); }, timeout);
        return pid_ <= 0 ? status_ : -1;
    }
    void Stop() {
        if (pid_ <= 0) return;
        if (Signal(SIGTERM, 3000ms) == -1) Signal(SIGKILL, 3000ms);
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

/// spinshot-server (program) with args, on port or, with 0, on a port it picks itself: the
/// port is the one the node says it listens on, so no other program can take it in between
/// (as it could a FreePort). port stays 0 when the node did not start within timeout.
struct DaemonNode {
    std::unique_ptr<ChildProcess> process;
    std::uint16_t port = 0;
};
/// Its log goes to keepLog when one is named (added to it), else to a file that goes at once.
inline DaemonNode StartDaemon(const std::string& program, std::vector<std::string> args,
                              std::uint16_t port = 0, std::chrono::milliseconds timeout = 10000ms,
                              const std::string& keepLog = "") {
    static std::atomic<int> started{0};
    const std::string log = !keepLog.empty() ? keepLog
                                             : "/tmp/spinshot-daemon-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(started++) + ".log";
    std::error_code ec;
    const std::size_t before = std::filesystem::exists(log, ec) ? std::filesystem::file_size(log, ec) : 0;
    std::vector<std::string> argv{program, "--port", std::to_string(port)};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--log-level", "info"});  // the start line names the port
    DaemonNode d;
    d.process = std::make_unique<ChildProcess>(argv, true, log);
    WaitFor(
        [&] {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto at = text.find(" listening on ", before);  // this run's line, not an earlier one's
            const auto colon = at == std::string::npos ? at : text.find(':', at);
            if (colon != std::string::npos)
                d.port = std::uint16_t(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
            return d.port != 0 || !d.process->Running();
        },
        timeout);
    if (keepLog.empty()) ::unlink(log.c_str());  // the node writes on into the file it has open
    return d;
}

/// redis-server on a free loopback port with nothing saved to disk. A free port can be taken
/// by another program before redis-server binds it, and whatever then answers there is not
/// ours: the server is known by its process id, and started again on another port if need be.
class RedisProcess {
  public:
    /// On a free port, or on port (once: a port given is not changed) with extra arguments
    /// (--replicaof ...). Keeps nothing on disk, so a restart comes back empty.
    explicit RedisProcess(std::uint16_t port = 0, std::vector<std::string> extra = {},
                          std::string program = "/usr/bin/redis-server")
        : program_(std::move(program)), extra_(std::move(extra)) {
        for (int attempt = 0; attempt < (port ? 1 : 5) && !ready_; ++attempt) {
            port_ = port ? port : FreePort(SOCK_STREAM);
            Start();
        }
    }
    bool Ready() const { return ready_; }
    std::uint16_t Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    /// SIGKILL, and with restart a new empty server on the same port.
    void Kill(bool restart = false) {
        proc_->Signal(SIGKILL);
        ready_ = false;
        if (restart) Start();
    }
    /// Stops the server and lets it go on (SIGSTOP, SIGCONT): its connections stay open and
    /// nothing is answered meanwhile, as with a Redis that stalls.
    void Pause() { ::kill(proc_->Pid(), SIGSTOP); }
    void Resume() { ::kill(proc_->Pid(), SIGCONT); }

    /// Sends one command and returns the start of the raw reply ("" when none came); enough
    /// for the small checks of a test.
    std::string Command(const std::vector<std::string>& args) const {
        std::string ask = "*" + std::to_string(args.size()) + "\r\n";
        for (auto& a : args) ask += "$" + std::to_string(a.size()) + "\r\n" + a + "\r\n";
        return Exchange(ask, "\r\n");
    }

  private:
    /// Connects, sends ask and reads until until has come (at most a second).
    std::string Exchange(const std::string& ask, const std::string& until) const {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval tv{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string got;
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::send(s, ask.data(), ask.size(), MSG_NOSIGNAL) == ssize_t(ask.size())) {
            char buf[4096];
            for (ssize_t n; got.find(until) == std::string::npos;) {
                if ((n = ::recv(s, buf, sizeof buf, 0)) <= 0) break;
                got.append(buf, std::size_t(n));
            }
        }
        ::close(s);
        return got;
    }
    /// The process id of the redis-server answering on port_, or 0.
    long AnswerPid() const {
        auto got = Exchange("*2\r\n$4\r\nINFO\r\n$6\r\nserver\r\n", "\r\nrun_id:");
        auto at = got.find("process_id:");
        return at == std::string::npos ? 0 : std::strtol(got.c_str() + at + 11, nullptr, 10);
    }

    void Start() {
        std::vector<std::string> argv{program_};
        if (extra_.empty() || extra_[0].rfind("--", 0) == 0)  // a Sentinel brings its own file first
            argv.insert(argv.end(), {"--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                                     "--appendonly", "no", "--protected-mode", "yes", "--dir", "/tmp"});
        argv.insert(argv.end(), extra_.begin(), extra_.end());
        proc_ = std::make_unique<ChildProcess>(argv);
        ready_ = WaitFor([&] { return !proc_->Running() || AnswerPid() > 0; }, 5000ms) && proc_->Running() &&
                 AnswerPid() == proc_->Pid();
    }

    std::string program_;
    std::vector<std::string> extra_;
    std::uint16_t port_ = 0;
    std::unique_ptr<ChildProcess> proc_;
    bool ready_ = false;
};

/// The lobby as a client holds it: a page replaces it, a delta changes it (joinable rooms
/// stay in front).
struct LobbyView {
    std::vector<proto::RoomInfo> rooms;
    std::uint32_t playersOnline = 0, playersInRooms = 0, roomCount = 0;
    int lists = 0, pages = 0;
    void Apply(const proto::RoomList& l) {
        ++lists;
        if (!l.delta) {
            ++pages;
            rooms.clear();
        }
        for (auto& gone : l.removed) std::erase_if(rooms, [&](auto& r) { return r.name == gone; });
        for (auto& r : l.rooms) {
            auto at = std::find_if(rooms.begin(), rooms.end(), [&](auto& x) { return x.name == r.name; });
            if (at != rooms.end())
                *at = r;
            else
                rooms.push_back(r);
        }
        auto rank = [](const proto::RoomInfo& r) {
            return !r.open || r.players >= r.maxPlayers ? 2 : r.players == 1 ? 0 : 1;
        };
        std::stable_sort(rooms.begin(), rooms.end(), [&](auto& a, auto& b) { return rank(a) < rank(b); });
        playersOnline = l.playersOnline;
        playersInRooms = l.playersInRooms;
        roomCount = l.roomCount;
    }
    const proto::RoomInfo* Find(const std::string& name) const {
        for (auto& r : rooms)
            if (r.name == name) return &r;
        return nullptr;
    }
};

/// What the test clients (RawClient on ENet, WsClient on a WebSocket) do with what they
/// receive: the messages in arrival order, waits for one of a type, and the room requests.
/// Client supplies Pump() (receives what has come, through Received) and Send(message).
template <class Client>
class Inbox {
  public:
    /// The next message of type T (skipping others, which stay in the inbox), within timeout.
    template <class T>
    std::optional<T> Expect(std::chrono::milliseconds timeout = 3000ms) {
        std::optional<T> got;
        WaitFor(
            [&] {
                for (auto it = inbox.begin(); it != inbox.end(); ++it)
                    if (auto* t = std::get_if<T>(&*it)) {
                        got = *t;
                        inbox.erase(it);
                        return true;
                    }
                return false;
            },
            timeout, [&] { Self().Pump(); });
        return got;
    }
    /// Receives for a while, keeping everything in the inbox.
    void Drain(std::chrono::milliseconds during) {
        WaitFor([] { return false; }, during, [&] { Self().Pump(); });
    }
    /// All messages of type T received within the time.
    template <class T>
    std::vector<T> Collect(std::chrono::milliseconds during) {
        Drain(during);
        std::vector<T> out;
        for (auto it = inbox.begin(); it != inbox.end();)
            if (auto* t = std::get_if<T>(&*it)) {
                out.push_back(*t);
                it = inbox.erase(it);
            } else {
                ++it;
            }
        return out;
    }

    /// Creates (or joins) a room and returns what the server answered.
    std::optional<proto::RoomJoined> Create(const std::string& name, std::uint16_t max = 0,
                                            std::uint32_t ttl = 0) {
        Self().Send(proto::CreateRoom{name, max, ttl});
        return Expect<proto::RoomJoined>();
    }
    std::optional<proto::RoomJoined> Join(const std::string& name) {
        Self().Send(proto::JoinRoom{name});
        return Expect<proto::RoomJoined>();
    }

    std::deque<proto::Message> inbox;
    std::vector<std::string> undecodable;

  protected:
    /// One message as it came: into the inbox, or its decoding error into undecodable.
    void Received(std::span<const std::uint8_t> bytes) {
        proto::Message m;
        std::string err;
        if (proto::Decode(bytes, m, err))
            inbox.push_back(std::move(m));
        else
            undecodable.push_back(err);
    }

  private:
    Client& Self() { return static_cast<Client&>(*this); }
};

/// A client that speaks the wire protocol by hand.
class RawClient : public Inbox<RawClient> {
  public:
    RawClient() {
        enet_initialize();
        host_ = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    }
    ~RawClient() {
        if (peer_ && connected_) enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    /// Connects and, unless hello is false, says Hello and waits for Welcome.
    bool Connect(std::uint16_t port, bool hello = true, const std::string& appId = "spinshot",
                 std::uint16_t version = proto::kProtocolVersion) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, proto::kChannelCount, 0);
        if (!WaitFor([&] { return connected_ || disconnected_; }, 3000ms, [&] { Pump(); }) || !connected_)
            return false;
        if (!hello) return true;
        Send(proto::Hello{appId, version});
        return Expect<proto::Welcome>().has_value();
    }
    void Send(const proto::Message& m) {
        auto ch = std::holds_alternative<proto::State>(m) ? proto::kStreamChannel : proto::kReliableChannel;
        SendBytes(proto::Encode(m), ch);
    }
    void SendBytes(const std::vector<std::uint8_t>& b, std::uint8_t channel = proto::kReliableChannel) {
        auto* p = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);  // not connected (any more)
        enet_host_flush(host_);
    }
    void Pump() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected_ = true;
                connected_ = false;
                disconnectData_ = ev.data;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                Received({ev.packet->data, ev.packet->dataLength});
                enet_packet_destroy(ev.packet);
            }
        }
    }
    bool WaitDisconnected(std::chrono::milliseconds timeout = 3000ms) {
        return WaitFor([&] { return disconnected_; }, timeout, [&] { Pump(); });
    }
    bool Disconnected() const { return disconnected_; }
    std::uint32_t DisconnectData() const { return disconnectData_; }

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false, disconnected_ = false;
    std::uint32_t disconnectData_ = 0;
};

}  // namespace nettest
