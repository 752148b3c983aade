// Test helpers for the room service's WebSocket door: a client that speaks the wire protocol
// over a WebSocket (one message per binary frame) and can misbehave at every layer, a raw TCP
// socket for broken HTTP, a RoomServer with both listeners on a thread of the test, and
// spinshot-server as a child process whose log the test reads.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <sstream>

#include "NetFixtures.h"
#include "server/WebSocketListener.h"

namespace nettest {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

/// A player on a WebSocket. Everything runs on the test's thread through Pump().
class WsClient : public Inbox<WsClient> {
  public:
    WsClient() = default;
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    /// Opens the WebSocket (with Origin when not empty) and, unless hello is false, says Hello
    /// and waits for Welcome. recvBuffer > 0 shrinks the socket's receive buffer (a slow reader).
    bool Connect(std::uint16_t port, bool hello = true, const std::string& origin = "", int recvBuffer = 0,
                 const std::string& appId = "spinshot") {
        beast::error_code ec;
        auto& sock = beast::get_lowest_layer(ws_).socket();
        sock.open(tcp::v4(), ec);
        if (recvBuffer > 0) sock.set_option(asio::socket_base::receive_buffer_size(recvBuffer), ec);
        sock.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) return false;
        ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (!origin.empty()) req.set(beast::http::field::origin, origin);
        }));
        ws_.binary(true);
        ws_.read_message_max(1 << 20);
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(3));
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
        beast::get_lowest_layer(ws_).expires_never();
        if (ec) {
            handshakeError = ec.message();
            return false;
        }
        open_ = true;
        Read();
        if (!hello) return true;
        Send(proto::Hello{appId, proto::kProtocolVersion});
        return Expect<proto::Welcome>().has_value();
    }

    void Send(const proto::Message& m) { SendBytes(proto::Encode(m)); }
    void SendBytes(const std::vector<std::uint8_t>& b) { Queue({Op::Whole, b, true, true}); }
    void SendText(const std::string& s) { Queue({Op::Whole, {s.begin(), s.end()}, false, true}); }
    /// A message in pieces (a first frame and continuations).
    void SendFragmented(const std::vector<std::uint8_t>& b, std::size_t piece) {
        for (std::size_t at = 0; at < b.size(); at += piece) {
            auto n = std::min(piece, b.size() - at);
            Queue({Op::Piece, {b.begin() + long(at), b.begin() + long(at + n)}, true, at + n == b.size()});
        }
    }
    void Ping() { Queue({Op::PingFrame, {}, true, true}); }

    void Pump() { ioc_.poll(); }

    bool WaitDisconnected(std::chrono::milliseconds timeout = 3000ms) {
        return WaitFor([&] { return closed_; }, timeout, [&] { Pump(); });
    }
    /// The close frame's reason, once the server closed.
    std::string CloseReason() const { return std::string(ws_.reason().reason.c_str()); }
    /// The close frame's code: 4000 + the refusal's code when the service refused.
    std::uint16_t CloseCode() const { return std::uint16_t(ws_.reason().code); }

    std::string handshakeError;

  private:
    void Read() {
        ws_.async_read(in_, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                closed_ = true;
                return;
            }
            auto d = in_.cdata();
            Received({static_cast<const std::uint8_t*>(d.data()), d.size()});
            in_.consume(in_.size());
            Read();
        });
    }
    struct Op {
        enum Kind { Whole, Piece, PingFrame } kind;
        std::vector<std::uint8_t> bytes;
        bool binary, fin;
    };
    // One write at a time, beside the one read (what the stream allows); sent as Pump runs.
    void Queue(Op op) {
        ops_.push_back(std::move(op));
        if (!writing_) WriteNext();
        Pump();
    }
    void WriteNext() {
        if (ops_.empty() || closed_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        auto& op = ops_.front();
        auto done = [this](beast::error_code ec, std::size_t = 0) {
            ops_.pop_front();
            if (ec) {
                ops_.clear();
                writing_ = false;
                return;
            }
            WriteNext();
        };
        ws_.binary(op.binary);
        if (op.kind == Op::PingFrame)
            ws_.async_ping({}, [done](beast::error_code ec) { done(ec); });
        else if (op.kind == Op::Piece)
            ws_.async_write_some(op.fin, asio::buffer(op.bytes), done);
        else
            ws_.async_write(asio::buffer(op.bytes), done);
    }
    std::deque<Op> ops_;
    bool writing_ = false;

    asio::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_{ioc_};
    beast::flat_buffer in_;
    bool open_ = false, closed_ = false;
};

/// A plain TCP connection to the WebSocket port, for what no real client sends.
class TcpProbe {
  public:
    explicit TcpProbe(std::uint16_t port) {
        beast::error_code ec;
        sock_.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        connected = !ec;
    }
    void Send(const std::string& s) {
        beast::error_code ec;
        asio::write(sock_, asio::buffer(s), ec);
    }
    /// Reads until the server closes or timeout passes; returns what came.
    std::string ReadAll(std::chrono::milliseconds timeout = 3000ms) {
        std::string got;
        auto until = Clock::now() + timeout;
        sock_.non_blocking(true);
        while (Clock::now() < until) {
            char buf[4096];
            beast::error_code ec;
            auto n = sock_.read_some(asio::buffer(buf), ec);
            if (ec == asio::error::would_block) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            if (ec) {
                closedByServer = true;
                break;
            }
            got.append(buf, n);
        }
        return got;
    }
    bool connected = false, closedByServer = false;

  private:
    asio::io_context ioc_;
    tcp::socket sock_{ioc_};
};

/// A RoomServer with ENet and WebSocket listeners on a thread of the test.
class DualServerThread {
  public:
    explicit DualServerThread(server::Limits limits = {}, server::WebSocketConfig ws = {}) {
        if (!std::getenv("SPINSHOT_SERVER_LOG")) spdlog::set_level(spdlog::level::err);
        server::ServerConfig cfg;
        cfg.port = 0;
        cfg.limits = limits;
        srv_ = std::make_unique<server::RoomServer>(cfg, nullptr);
        ws.port = 0;
        auto listener = std::make_unique<server::WebSocketListener>(ws);
        listener_ = listener.get();
        srv_->AddSource(std::move(listener));
        port_ = srv_->Port();
        wsPort_ = srv_->WebSocketPort();
        thread_ = std::thread([this] {
            while (!stop_) srv_->Poll(1);
            srv_->Shutdown();
        });
    }
    ~DualServerThread() {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t Port() const { return port_; }
    std::uint16_t WsPort() const { return wsPort_; }

  private:
    std::unique_ptr<server::RoomServer> srv_;
    server::WebSocketListener* listener_ = nullptr;
    std::uint16_t port_ = 0, wsPort_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// spinshot-server with both listeners on free loopback ports, its log in a file of its own.
class ServerProcess {
  public:
    explicit ServerProcess(std::vector<std::string> extra = {}) {
        static int n = 0;
        log_ = "/tmp/spinshot-ws-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".log";
        for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
            port_ = FreePort();
            wsPort_ = FreePort(SOCK_STREAM);
            pid_ = ::fork();
            if (pid_ == 0) {
                int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                std::vector<std::string> argv{SPINSHOT_SERVER_BIN,
                                              "--port",
                                              std::to_string(port_),
                                              "--ws-port",
                                              std::to_string(wsPort_),
                                              "--log-level",
                                              "debug"};
                argv.insert(argv.end(), extra.begin(), extra.end());
                std::vector<char*> args;
                for (auto& a : argv) args.push_back(a.data());
                args.push_back(nullptr);
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            ready_ =
                WaitFor([&] { return Log().find("WebSocket players on") != std::string::npos || Exited(); },
                        5000ms) &&
                !Exited();
        }
    }
    ~ServerProcess() {
        if (pid_ > 0 && !Exited()) {
            ::kill(pid_, SIGTERM);
            if (!WaitFor([&] { return Exited(); }, 3000ms)) {
                ::kill(pid_, SIGKILL);
                WaitFor([&] { return Exited(); }, 3000ms);
            }
        }
        if (!std::getenv("SPINSHOT_KEEP_LOGS")) std::remove(log_.c_str());
    }
    bool Ready() const { return ready_; }
    std::uint16_t Port() const { return port_; }
    std::uint16_t WsPort() const { return wsPort_; }
    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /// Waits for a line containing text in the log.
    bool Logged(const std::string& text, std::chrono::milliseconds timeout = 3000ms) const {
        return WaitFor([&] { return Log().find(text) != std::string::npos; }, timeout);
    }
    bool Exited() {
        if (pid_ <= 0) return true;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }

  private:
    std::string log_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0, wsPort_ = 0;
    bool ready_ = false;
};

}  // namespace nettest
