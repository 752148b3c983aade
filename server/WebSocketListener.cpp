/*
 * Serves web files and WebSocket players on one TCP port. Accept gives each new socket to an
 * HttpSession, which answers file requests through WebFiles or hands the socket to a WsSession,
 * the Link that LinkEvents hears about. Handlers run only inside Serve and Drain, on the caller's
 * thread, so the shared Impl needs no locks. The maps in Impl own the sessions, while pending
 * handlers hold a second reference that lets a session leave its map in mid-call. The constructor
 * listens, Start begins accepting, Serve must then be called again and again, and Drain comes
 * before destruction.
 */
#include "server/WebSocketListener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "server/WebFiles.h"

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

std::string EndpointText(const tcp::socket& s) {
    beast::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return "?";
    return ep.address().to_string() + ":" + std::to_string(ep.port());
}

// A refusal closes with 4000 + its code (the range left to applications), so that a page
// learns why as an ENet client does from its disconnect's data.
std::uint16_t CloseCodeOf(proto::Code code) {
    return code == proto::Code::Ok ? std::uint16_t(websocket::close_code::normal)
                                   : std::uint16_t(4000 + int(code));
}

// What the kernel counted on a TCP socket: payload bytes and segments each way. The start of
// Linux's struct tcp_info up to the segment counts (the kernel's ABI; the C library's older
// copy of the struct lacks these fields).
struct TcpCounts {
    std::uint64_t bytesIn = 0, bytesOut = 0, segmentsIn = 0, segmentsOut = 0;
};
TcpCounts CountsOf(int fd) {
    // Order and widths must stay the kernel's: 8 flag bytes and 24 words put pacingRate at offset
    // 104, a multiple of 8, so no padding slips in and the whole is 144 bytes.
    struct {
        std::uint8_t flags[8];
        std::uint32_t words[24];
        std::uint64_t pacingRate, maxPacingRate, bytesAcked, bytesReceived;
        std::uint32_t segsOut, segsIn;
    } ti{};
    socklen_t len = sizeof ti;
    // A kernel that fills in fewer bytes than asked for gives all zeros, not a half-filled result.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &ti, &len) != 0 || len < sizeof ti) return {};
    return {ti.bytesReceived, ti.bytesAcked, ti.segsIn, ti.segsOut};
}

// A log line at most once a second for refusals that may come by the thousand (a socket
// flood); the others are counted into the next line.
class Throttled {
  public:
    template <class... Args>
    void Warn(fmt::format_string<Args...> f, Args&&... args) {
        auto now = Clock::now();
        // Of 5000 calls within one second the first is logged and 4999 are counted; the next call
        // after that second logs its own text plus "(and 4999 more like it)". Skipped calls are
        // not even formatted.
        if (now - last_ < std::chrono::seconds(1)) {
            ++skipped_;
            return;
        }
        last_ = now;
        auto text = fmt::format(f, std::forward<Args>(args)...);
        if (skipped_) text += fmt::format(" (and {} more like it)", skipped_);
        skipped_ = 0;
        spdlog::warn("{}", text);
    }

  private:
    Clock::time_point last_{};
    std::uint64_t skipped_ = 0;
};

}  // namespace

class HttpSession;
class WsSession;

struct WebSocketListener::Impl {
    WebSocketConfig cfg;
    net::io_context ioc{1};
    // Without this guard the context would stop when it ran out of work, and later run or poll
    // calls would return at once until a restart.
    net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
    tcp::acceptor acceptor{ioc};
    std::unique_ptr<WebFiles> files;
    LinkEvents* events = nullptr;
    // Every open socket: HTTP (a request, or waiting for the next) or WebSocket.
    std::unordered_map<HttpSession*, std::shared_ptr<HttpSession>> http;
    std::unordered_map<WsSession*, std::shared_ptr<WsSession>> ws;
    std::size_t links = 0;
    std::uint64_t staleDropped = 0, refused = 0;
    TcpCounts traffic;  // of the WebSocket players that have gone
    // Refusals that may come by the thousand, each kind logged at most once a second.
    Throttled acceptLog, slowLog, badLog, bigLog;
    std::optional<net::posix::stream_descriptor> wake;
    int wakeFd = -1;
    bool wakeArmed = false, draining = false;

    void Accept();
    std::size_t Sockets() const { return http.size() + ws.size(); }
    bool OriginAllowed(std::string_view origin, std::string_view host) const;
};

// One WebSocket player: the Link the room service sees.
class WsSession final : public Link, public std::enable_shared_from_this<WsSession> {
  public:
    WsSession(WebSocketListener::Impl& l, tcp::socket&& socket, std::string address)
        : l_(l), ws_(std::move(socket)), address_(std::move(address)), closeTimer_(l.ioc) {}

    void Start(http::request<http::empty_body> req) {
        req_ = std::move(req);
        const auto& cfg = l_.cfg;
        // The WebSocket stream keeps its own timeouts from here on; the TCP stream's timer would
        // cut in on them.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = Millis(cfg.requestTimeoutMs);
        t.idle_timeout = Millis(cfg.idleTimeoutMs);
        // A quiet client is pinged before the idle timeout is up, and its pong counts as activity.
        // Only a peer that does not answer either runs into the timeout.
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "spinshot-server"); }));
        ws_.read_message_max(cfg.maxFrameBytes);
        ws_.binary(true);
        ws_.auto_fragment(false);
        pingTokens_ = cfg.pingBurst;
        pingAt_ = Clock::now();
        // A token bucket over pings and pongs, refilled by elapsed time and capped at pingBurst.
        // At 5 a second, 0.5 tokens become 1.5 after 0.2 s; the ping takes one and leaves 0.5.
        // Below 1 the client is refused. The callback lives inside ws_, so it captures this: a
        // shared_ptr would make the session own itself and never go away.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close) return;
            auto now = Clock::now();
            pingTokens_ = std::min(
                l_.cfg.pingBurst,
                pingTokens_ + l_.cfg.pingsPerSecond * std::chrono::duration<double>(now - pingAt_).count());
            pingAt_ = now;
            if (pingTokens_ < 1) {
                if (!closing_)
                    Refuse(proto::Code::RateLimited,
                           "more pings than " + std::to_string(int(l_.cfg.pingsPerSecond)) + " a second");
                return;
            }
            pingTokens_ -= 1;
        });
        // Each handler holds self, so the session outlives its place in l_.ws until the last
        // operation has reported back. This needs a session already owned by a shared_ptr.
        ws_.async_accept(req_, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    bool Send(Outgoing& m) override {
        if (closing_ || finished_) return false;
        Frame f;
        f.bytes.assign(m.bytes.begin(), m.bytes.end());
        f.state = m.channel == proto::kStreamChannel;
        // A single queued frame is the one being written and cannot be taken back, so there is
        // something to drop only from two on.
        if (f.state && queue_.size() > 1) {
            // Backed up: a waiting state update whose objects the new one all covers is stale.
            std::string error;
            if (proto::PeekState(m.bytes, f.objects, error)) {
                std::sort(f.objects.begin(), f.objects.end());
                auto first = queue_.begin() + (writing_ ? 1 : 0);
                for (auto it = first; it != queue_.end();) {
                    // An update for objects {3, 5} is covered by a new one for {3, 5, 9} and goes;
                    // one for {3, 7} stays. Both lists must be sorted for std::includes. It also
                    // calls an empty list covered, so frames without known objects are kept by the
                    // check before it.
                    if (it->state && !it->objects.empty() &&
                        std::includes(f.objects.begin(), f.objects.end(), it->objects.begin(),
                                      it->objects.end())) {
                        queued_ -= it->bytes.size();
                        ++l_.staleDropped;
                        it = queue_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else if (f.state) {
            std::string error;
            // The list is kept even when nothing waits behind the front frame, since a later
            // update can replace this one only by comparing objects.
            if (proto::PeekState(m.bytes, f.objects, error)) std::sort(f.objects.begin(), f.objects.end());
        }
        if (queued_ + f.bytes.size() > l_.cfg.maxQueuedBytes) {
            // What is waiting is lost anyway; the goodbye goes after what is on its way.
            queue_.erase(queue_.begin() + (writing_ ? 1 : 0), queue_.end());
            // The frame on its way stays and keeps its share of the count. With a limit of 1000,
            // 900 bytes queued and 200 of them in the front frame, a message of 150 makes 1050:
            // the rest is erased and queued_ falls to 200. Refuse then adds its goodbye without
            // passing this limit again.
            queued_ = writing_ ? queue_.front().bytes.size() : 0;
            Refuse(proto::Code::LimitReached, "the connection does not keep up: more than " +
                                                  std::to_string(l_.cfg.maxQueuedBytes) + " bytes waiting");
            return false;
        }
        queued_ += f.bytes.size();
        queue_.push_back(std::move(f));
        // The stream allows one write at a time; when one is running, OnWrite picks up the new
        // frame.
        if (!writing_) DoWrite();
        return true;
    }

    void Close(proto::Code code, const std::string& reason) override {
        if (closing_ || finished_) return;
        // From here Send takes nothing more, but frames already queued still go out: DoClose runs
        // now only if no write is under way, else OnWrite calls it once the queue is empty. The
        // timer bounds all of this, at 2500 ms for a request timeout of 5000 and never below 500
        // ms.
        closing_ = true;
        closeCode_ = CloseCodeOf(code);
        closeText_ = reason.substr(0, 120);  // a close frame's reason has at most 123 bytes
        // A reader that does not take the goodbye is cut off.
        closeTimer_.expires_after(Millis(std::max(500, l_.cfg.requestTimeoutMs / 2)));
        closeTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Finish("did not take the goodbye");
        });
        if (!writing_) DoClose();
    }

    const std::string& Address() const override { return address_; }
    bool IsWebSocket() const override { return true; }
    std::size_t Backlog() const override { return queue_.size(); }

    /// Ends the session: the socket is closed, the room service told (once).
    void Finish(const std::string& why) {
        if (finished_) return;
        // Set before the callback, so that a Send or Close made from OnLinkClosed returns at once
        // and a second Finish does nothing.
        finished_ = true;
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        if (socket.is_open()) {
            // The counts must be read before the close, since the descriptor is gone afterwards.
            auto c = CountsOf(socket.native_handle());
            l_.traffic.bytesIn += c.bytesIn;
            l_.traffic.bytesOut += c.bytesOut;
            l_.traffic.segmentsIn += c.segmentsIn;
            l_.traffic.segmentsOut += c.segmentsOut;
        }
        socket.close(ignored);
        closeTimer_.cancel();
        auto self = shared_from_this();  // Forget drops the listener's hold
        // A session whose handshake never completed was not announced, so neither the count nor
        // the room service hears of its end. The others are reported before the erase, while the
        // link is still registered.
        if (opened_) {
            --l_.links;
            spdlog::debug("WebSocket {} closed: {}", address_, why);
            if (l_.events) l_.events->OnLinkClosed(*this);
        }
        l_.ws.erase(this);
    }
    bool Opened() const { return opened_; }

  private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        bool state = false;
        std::vector<proto::ObjectId> objects;  // sorted; of a state update
    };

    /// Closes with a reason the room service did not give (the transport's own limits).
    void Refuse(proto::Code code, const std::string& reason) {
        spdlog::warn("WebSocket {} dropped: {}: {}", address_, proto::CodeName(code), reason);
        ++l_.refused;
        // The client gets the reason twice, as a Refused message and in the close frame. The
        // message must be queued before Close: DoWrite sets writing_, so Close leaves the close
        // frame to OnWrite, after the message. A session already closing is only logged and
        // counted.
        if (opened_ && !closing_) {
            auto bytes = proto::Encode(proto::Refused{code, reason});
            queued_ += bytes.size();
            queue_.push_back(Frame{std::move(bytes), false, {}});
            if (!writing_) DoWrite();
        }
        Close(code, reason);
    }

    void OnAccept(beast::error_code ec) {
        if (ec) {
            spdlog::info("WebSocket handshake from {} failed: {}", address_, ec.message());
            ++l_.refused;
            return Finish("handshake failed");
        }
        if (l_.draining) return Finish("shutting down");
        opened_ = true;
        ++l_.links;
        spdlog::debug("WebSocket {} open", address_);
        // The link is announced before the first read, so no message can reach the room service
        // ahead of its opening.
        if (l_.events) l_.events->OnLinkOpened(*this);
        DoRead();
    }

    void DoRead() {
        ws_.async_read(in_,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        // Any read error ends the session; the branches only choose the log level and whether it
        // counts as refused. An aborted operation is the trace of our own closing and stays
        // silent.
        if (ec) {
            if (ec == websocket::error::message_too_big) {
                spdlog::warn("WebSocket {} dropped: a message over {} bytes", address_, l_.cfg.maxFrameBytes);
                ++l_.refused;
            } else if (ec == websocket::error::closed || ec == net::error::eof ||
                       ec == net::error::connection_reset || ec == net::error::broken_pipe ||
                       ec == net::error::not_connected) {
                spdlog::debug("WebSocket {} closed by the client", address_);
            } else if (ec == beast::error::timeout) {
                spdlog::info("WebSocket {} dropped: silent for {} ms", address_, l_.cfg.idleTimeoutMs);
            } else if (ec != net::error::operation_aborted) {
                spdlog::warn("WebSocket {} dropped: {}", address_, ec.message());
                ++l_.refused;
            }
            return Finish(ec.message());
        }
        if (!ws_.got_binary()) {
            Refuse(proto::Code::Malformed, "a text frame (messages travel in binary frames)");
        } else if (!closing_ && l_.events) {
            // flat_buffer keeps the message in one piece, so a span can cover it. The bytes are
            // valid only during OnLinkMessage, as consume drops them right after.
            auto data = in_.cdata();
            std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()), data.size());
            // A WebSocket has no channels, so the first byte stands in: kStateType means the
            // stream channel, anything else, an empty message included, the reliable one.
            auto channel = !bytes.empty() && bytes[0] == proto::kStateType ? proto::kStreamChannel
                                                                           : proto::kReliableChannel;
            l_.events->OnLinkMessage(*this, bytes, channel);
        }
        in_.consume(in_.size());
        if (!finished_) DoRead();  // also while closing: the client's close frame ends the read
    }

    void DoWrite() {
        writing_ = true;
        // The buffer points into the front frame's vector, which must live until OnWrite pops it.
        // Send's erases spare that frame; if the deque shifts it, the vector's heap block moves
        // along and the pointer holds.
        ws_.async_write(
            net::buffer(queue_.front().bytes),
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (!queue_.empty()) {
            // The frame leaves the count only now, so queued_ covers the one being written as
            // well.
            queued_ -= queue_.front().bytes.size();
            queue_.pop_front();
        }
        if (ec) return Finish(ec.message());
        if (!queue_.empty()) return DoWrite();
        if (closing_ && !closeSent_) DoClose();
    }

    void DoClose() {
        closeSent_ = true;
        ws_.async_close(websocket::close_reason(websocket::close_code(closeCode_), closeText_),
                        [self = shared_from_this()](beast::error_code ec) {
                            if (ec) self->Finish("close: " + ec.message());
                            // Otherwise the read sees the client's answer and finishes.
                        });
    }

    WebSocketListener::Impl& l_;
    websocket::stream<beast::tcp_stream> ws_;
    std::string address_;
    http::request<http::empty_body> req_;
    beast::flat_buffer in_;
    std::deque<Frame> queue_;  // the front one is being written when writing_
    std::size_t queued_ = 0;
    // opened_ follows a finished handshake, closing_ stops new sends, closeSent_ keeps the close
    // frame from going twice and finished_ is final. Outside of Finish, a frame in the queue means
    // that writing_ is set.
    bool writing_ = false, opened_ = false, closing_ = false, closeSent_ = false, finished_ = false;
    std::uint16_t closeCode_ = std::uint16_t(websocket::close_code::normal);
    std::string closeText_;
    net::steady_timer closeTimer_;
    double pingTokens_ = 0;
    Clock::time_point pingAt_;
};

// A socket before it is a WebSocket: HTTP requests for the web build's files, or the upgrade.
class HttpSession final : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(WebSocketListener::Impl& l, tcp::socket&& socket)
        : l_(l), stream_(std::move(socket)), address_(EndpointText(stream_.socket())) {}

    void Start() { DoRead(); }
    void Close() {
        beast::error_code ignored;
        // Shutting the socket down ends a pending read or write with an error, and that handler
        // then removes the session.
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

  private:
    void DoRead() {
        // A parser takes one message only, so each request gets a new one. buffer_ stays, because
        // it may already hold the start of the next request. With a body limit of 0, a request
        // that announces a body fails and is answered with 400.
        parser_.emplace();
        parser_->header_limit(std::uint32_t(l_.cfg.maxHeaderBytes));
        parser_->body_limit(0);
        // The first request must come whole in time; later ones on a kept-alive socket too.
        stream_.expires_after(Millis(served_ ? l_.cfg.idleTimeoutMs : l_.cfg.requestTimeoutMs));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            // Tells an idle socket from a stalled request: a timeout with no byte of the next
            // request is normal once one has been served, while a half-sent request, or none at
            // all on a new socket, counts as refused.
            bool started = buffer_.size() > 0 || parser_->got_some();
            if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
                (ec == beast::error::timeout && served_ && !started)) {
                // closed or idle between requests
            } else if (ec == beast::error::timeout) {
                l_.slowLog.Warn("HTTP {} dropped: no whole request within {} ms", address_,
                                l_.cfg.requestTimeoutMs);
                ++l_.refused;
            } else if (ec == http::error::header_limit) {
                l_.bigLog.Warn("HTTP {} dropped: a request header over {} bytes", address_,
                               l_.cfg.maxHeaderBytes);
                ++l_.refused;
                return Reply(
                    Simple(http::status::request_header_fields_too_large, "request header too large"), false);
            } else if (ec == net::error::eof || ec == net::error::connection_reset) {
                if (started) l_.slowLog.Warn("HTTP {} dropped: the request was cut off", address_);
            } else {
                l_.badLog.Warn("HTTP {} dropped: malformed request: {}", address_, ec.message());
                ++l_.refused;
                return Reply(Simple(http::status::bad_request, "malformed request"), false);
            }
            // On a timeout the stream has already closed the socket, so there is no reply to send
            // and the session just goes.
            return Done();
        }
        served_ = true;
        auto& req = parser_->get();
        if (websocket::is_upgrade(req)) return Upgrade(parser_->release());
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            auto res = Simple(http::status::method_not_allowed, "only GET and HEAD");
            res.set(http::field::allow, "GET, HEAD");
            return Reply(std::move(res), req.keep_alive());
        }
        if (!l_.files)
            return Reply(Simple(http::status::not_found, "no files are served here"), req.keep_alive());
        bool gzipOk = false;
        if (auto it = req.find(http::field::accept_encoding); it != req.end())
            gzipOk = beast::string_view(it->value()).find("gzip") != beast::string_view::npos;
        // This view and the target point into parser_, which stays untouched until the next
        // DoRead.
        std::string_view inm;
        if (auto it = req.find(http::field::if_none_match); it != req.end())
            inm = std::string_view(it->value().data(), it->value().size());
        auto target = req.target();
        auto got = l_.files->Get(std::string_view(target.data(), target.size()), gzipOk, inm);
        if (got.status == 404) {
            spdlog::debug("HTTP {} {}: 404", address_, std::string_view(target.data(), target.size()));
            return Reply(Simple(http::status::not_found, "not found"), req.keep_alive());
        }
        http::response<http::string_body> res{
            got.status == 304 ? http::status::not_modified : http::status::ok, req.version()};
        res.set(http::field::server, "spinshot-server");
        res.set(http::field::content_type, got.type);
        res.set(http::field::etag, got.etag);
        // Builds keep their file names, so every file is revalidated (a 304 when unchanged).
        res.set(http::field::cache_control, "no-cache");
        res.set("X-Content-Type-Options", "nosniff");
        // The page's mark that its server is a room service too (on this very address).
        res.set("X-Spinshot-Rooms", "websocket");
        // These two headers together make the page cross-origin isolated, which browsers demand
        // before they offer SharedArrayBuffer.
        res.set("Cross-Origin-Opener-Policy", "same-origin");
        res.set("Cross-Origin-Embedder-Policy", "require-corp");
        // Sent even with the plain form, so that a cache in between does not hand one client's
        // encoding to another that cannot read it.
        if (got.compressible) res.set(http::field::vary, "Accept-Encoding");
        if (got.status == 200) {
            if (got.gzip) res.set(http::field::content_encoding, "gzip");
            // HEAD announces the size GET would send but carries no body. prepare_payload would
            // overwrite that size with the empty body's 0, so it is skipped for HEAD below.
            if (req.method() == http::verb::head)
                res.content_length(got.body->size());
            else
                res.body() = *got.body;
        }
        if (req.method() != http::verb::head) res.prepare_payload();
        Reply(std::move(res), req.keep_alive());
    }

    void Upgrade(http::request<http::empty_body> req) {
        std::string_view origin, host;
        if (auto it = req.find(http::field::origin); it != req.end())
            origin = std::string_view(it->value().data(), it->value().size());
        if (auto it = req.find(http::field::host); it != req.end())
            host = std::string_view(it->value().data(), it->value().size());
        // Browsers send Origin with an upgrade; a client without the header is let through.
        if (!origin.empty() && !l_.OriginAllowed(origin, host)) {
            spdlog::warn("WebSocket upgrade from {} refused: origin '{}' is not allowed", address_, origin);
            ++l_.refused;
            return Reply(Simple(http::status::forbidden, "origin not allowed"), false);
        }
        if (l_.draining) return Reply(Simple(http::status::service_unavailable, "shutting down"), false);
        // The timer must be off before the socket is released, as this stream no longer governs
        // it.
        stream_.expires_never();
        auto ws = std::make_shared<WsSession>(l_, stream_.release_socket(), address_);
        // Registered before Start because Finish removes the session from this map, and Drain
        // finds it only here. Done then drops the HTTP session, which the running handler keeps
        // alive until it returns.
        l_.ws.emplace(ws.get(), ws);
        ws->Start(std::move(req));
        Done();
    }

    http::response<http::string_body> Simple(http::status status, const std::string& text) {
        http::response<http::string_body> res{status, 11};
        res.set(http::field::server, "spinshot-server");
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = text + "\n";
        res.prepare_payload();
        return res;
    }

    void Reply(http::response<http::string_body> res, bool keepAlive) {
        // The counter moves only for replies that would keep the socket: 999 of them do, the
        // 1000th closes it.
        keepAlive = keepAlive && ++requests_ < 1000;
        res.keep_alive(keepAlive);
        // Held as a member because the write goes on after this call returns.
        res_ = std::move(res);
        // Large files to slow readers: a minute, then the socket goes.
        stream_.expires_after(std::chrono::seconds(60));
        http::async_write(stream_, res_,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !keepAlive || self->l_.draining) {
                                  self->Close();
                                  return self->Done();
                              }
                              self->DoRead();
                          });
    }

    void Done() {
        // The socket may have gone to a WsSession; either way this session is over.
        l_.http.erase(this);
    }

    WebSocketListener::Impl& l_;
    beast::tcp_stream stream_;
    std::string address_;
    beast::flat_buffer buffer_{64 << 10};
    std::optional<http::request_parser<http::empty_body>> parser_;
    http::response<http::string_body> res_;
    bool served_ = false;
    int requests_ = 0;
};

bool WebSocketListener::Impl::OriginAllowed(std::string_view origin, std::string_view host) const {
    if (cfg.allowOrigins.empty())
        return !host.empty() &&
               (origin == "http://" + std::string(host) || origin == "https://" + std::string(host));
    for (auto& o : cfg.allowOrigins)
        if (o == "*" || o == origin) return true;
    return false;
}

void WebSocketListener::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // Closing the acceptor ends the loop here; after other errors it accepts again.
        if (ec == net::error::operation_aborted) return;
        if (!ec) {
            // HTTP and WebSocket sockets share one limit, so idle browser connections use up
            // places for players too.
            if (Sockets() >= cfg.maxConnections || draining) {
                ++refused;
                acceptLog.Warn("connection from {} refused: {} sockets open, the limit", EndpointText(socket),
                               Sockets());
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // Frames handed to the kernel can no longer be dropped as stale, only those in
                // queue_ can. This size therefore sets how much old state a slow reader still
                // receives.
                socket.set_option(net::socket_base::send_buffer_size(cfg.sendBufferBytes), ignored);
                auto s = std::make_shared<HttpSession>(*this, std::move(socket));
                http.emplace(s.get(), s);
                s->Start();
            }
        } else {
            acceptLog.Warn("accept failed: {}", ec.message());
        }
        Accept();
    });
}

WebSocketListener::WebSocketListener(WebSocketConfig cfg) : impl_(std::make_unique<Impl>()) {
    impl_->cfg = std::move(cfg);
    auto& c = impl_->cfg;
    // A bad folder throws here, before the port is opened.
    if (!c.webDir.empty()) impl_->files = std::make_unique<WebFiles>(c.webDir);
    beast::error_code ec;
    auto address = net::ip::make_address(c.bind, ec);
    if (ec) throw std::runtime_error("bad WebSocket bind address '" + c.bind + "'");
    tcp::endpoint ep{address, c.port};
    auto& a = impl_->acceptor;
    a.open(ep.protocol(), ec);
    // Each step runs only if the ones before it worked, so ec keeps the first failure for the
    // message below. The address reuse option has an effect only when set before bind.
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen for WebSocket players on " + c.bind + ":" +
                                 std::to_string(c.port) + " (" + ec.message() + ")");
    spdlog::info("WebSocket players on {}:{}{}", c.bind, Port(),
                 impl_->files ? ", serving the files of " + impl_->files->Root() : std::string());
}

WebSocketListener::~WebSocketListener() {
    impl_->events = nullptr;  // the room service may be half gone
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    if (impl_->wake) impl_->wake->close(ignored);
    // The sessions go without Finish, so no closing is reported. Handlers still pending hold the
    // last references, and these go with the io_context when Impl is destroyed.
    impl_->http.clear();
    impl_->ws.clear();
}

void WebSocketListener::Start(LinkEvents& events) {
    // Only the address is kept, so events must outlive the listener or at least its last Serve or
    // Drain.
    impl_->events = &events;
    impl_->Accept();
}

std::uint16_t WebSocketListener::Port() const {
    beast::error_code ec;
    auto ep = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

WebSocketCounts WebSocketListener::Counts() const {
    return {impl_->Sockets(), impl_->links, impl_->staleDropped, impl_->refused};
}

void WebSocketListener::Serve(int timeoutMs, int wakeFd) {
    auto& l = *impl_;
    // When handlers have run, the caller gets control back at once to act on what they brought; a
    // timeout of 0 or less only polls.
    if (l.ioc.poll() > 0 || timeoutMs <= 0) return;
    if (wakeFd >= 0) {
        if (wakeFd != l.wakeFd) {
            beast::error_code ignored;
            if (l.wake) l.wake->close(ignored);
            l.wake.emplace(l.ioc, ::dup(wakeFd));  // a copy of its own, so that closing it leaves ENet's
            l.wakeFd = wakeFd;
            l.wakeArmed = false;
        }
        if (!l.wakeArmed) {
            // One wait stays pending across calls. Its handler only clears the flag, because
            // running any handler is enough to end the wait in run_one_for.
            l.wakeArmed = true;
            l.wake->async_wait(net::posix::stream_descriptor::wait_read,
                               [&l](beast::error_code) { l.wakeArmed = false; });
        }
        // What came before the wait was armed wakes no one (the wait sees edges): look first.
        pollfd p{wakeFd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) return;
    }
    // Sleeps until one handler has run or the time is up, then runs whatever else is ready without
    // waiting.
    l.ioc.run_one_for(Millis(timeoutMs));
    l.ioc.poll();
}

void WebSocketListener::Drain(int timeoutMs) {
    auto& l = *impl_;
    // From here new sockets and upgrades are refused, a handshake that completes ends at once and
    // HTTP replies are the last on their socket.
    l.draining = true;
    beast::error_code ignored;
    l.acceptor.close(ignored);
    // The room service has said goodbye on its links; sockets that are not links yet just close.
    std::vector<std::shared_ptr<HttpSession>> http;
    for (auto& [k, s] : l.http) http.push_back(s);
    for (auto& s : http) s->Close();
    std::vector<std::shared_ptr<WsSession>> ws;
    // Finish erases from l.ws, which would break a loop over the map itself, so the loop goes over
    // a copy.
    for (auto& [k, s] : l.ws) ws.push_back(s);
    for (auto& s : ws)
        if (!s->Opened()) s->Finish("shutting down");
    auto until = Clock::now() + Millis(timeoutMs);
    // Runs the close handshakes in steps of at most 10 ms, so that the deadline is checked even
    // when nothing happens. Links still open afterwards are cut off.
    while (Clock::now() < until && l.links > 0) {
        l.ioc.run_one_for(Millis(10));
        l.ioc.poll();
    }
    for (auto& [k, s] : std::unordered_map<WsSession*, std::shared_ptr<WsSession>>(l.ws))
        s->Finish("shutting down");
    // Finish adds each socket's counts, so the totals are complete only after the loop above.
    const auto& t = l.traffic;
    spdlog::info("WebSocket traffic: {} bytes in, {} out (TCP payload; {} and {} segments)", t.bytesIn,
                 t.bytesOut, t.segmentsIn, t.segmentsOut);
}

}  // namespace server
