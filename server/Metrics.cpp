/*
 * Turns a node's figures into Prometheus text or a one-line summary, and answers HTTP requests
 * with text. The two formatters depend on nothing but the NodeFigures passed in, while the
 * endpoint gets its text from the callback given to Serve. Its sockets do not block: a Serve call
 * takes every connection as far as it can go and leaves the unfinished ones in conns_, so Serve
 * has to be called again and again for answers to get out.
 */
#include "server/Metrics.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace server {

namespace {

// Rounds to nine significant digits: 0.0025 prints unchanged, 1234567891 as 1.23456789e+09.
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

/// A label value with the characters the format escapes.
std::string Label(const std::string& s) {
    std::string out;
    for (char ch : s) {
        // The backslash goes ahead of the character, which is itself appended below. A newline is
        // replaced instead, because a raw one would end the sample's line.
        if (ch == '\\' || ch == '"') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out;
}

// Writes a histogram from separate bucket counts. Prometheus expects cumulative buckets, so counts
// 3, 2, 1 over two bounds come out as 3, 5 and 6 for +Inf, and _count repeats the 6.
template <std::size_t N, std::size_t M>
void Histogram(std::string& out, const std::string& name, const std::string& help,
               const std::array<double, N>& bounds, const std::array<std::uint64_t, M>& counts, double sum) {
    // The extra slot counts the values above the last bound.
    static_assert(M == N + 1);
    out += "# HELP " + name + " " + help + "\n# TYPE " + name + " histogram\n";
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < N; ++k) {
        total += counts[k];
        out += name + "_bucket{le=\"" + Num(bounds[k]) + "\"} " + std::to_string(total) + "\n";
    }
    total += counts[N];
    out += name + "_bucket{le=\"+Inf\"} " + std::to_string(total) + "\n";
    out += name + "_sum " + Num(sum) + "\n" + name + "_count " + std::to_string(total) + "\n";
}

// Writes a metric that has one sample and no labels; those with labels are put together by hand in
// PrometheusText.
void Metric(std::string& out, const std::string& name, const char* type, const std::string& help, double v) {
    out +=
        "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " + Num(v) + "\n";
}

}  // namespace

// The labels become part of the time series' identity in Prometheus, so renaming one starts a new
// series and leaves dashboards on the old. A code without a case comes out as "other".
const char* ReasonLabel(proto::Code c) {
    using proto::Code;
    switch (c) {
        case Code::Ok:
            return "ok";
        case Code::WrongApplication:
            return "wrong_application";
        case Code::WrongVersion:
            return "wrong_version";
        case Code::Malformed:
            return "malformed";
        case Code::TooLarge:
            return "too_large";
        case Code::RateLimited:
            return "rate_limited";
        case Code::LimitReached:
            return "limit_reached";
        case Code::NotAllowed:
            return "not_allowed";
        case Code::RoomExists:
            return "room_exists";
        case Code::RoomFull:
            return "room_full";
        case Code::RoomClosed:
            return "room_closed";
        case Code::RoomMissing:
            return "room_missing";
        case Code::NotInRoom:
            return "not_in_room";
        case Code::AlreadyInRoom:
            return "already_in_room";
        case Code::ServerFull:
            return "server_full";
        case Code::TimedOut:
            return "timed_out";
        case Code::ShuttingDown:
            return "shutting_down";
        case Code::DirectoryUnavailable:
            return "directory_unavailable";
        case Code::BadName:
            return "bad_name";
    }
    return "other";
}

// The order matters within a metric: its HELP and TYPE lines come once, ahead of its samples, as
// the text format requires.
std::string PrometheusText(const NodeFigures& f) {
    std::string out;
    out += "# HELP spinshot_node_info The node's name.\n# TYPE spinshot_node_info gauge\n";
    out += "spinshot_node_info{node=\"" + Label(f.node) + "\"} 1\n";
    out +=
        "# HELP spinshot_players Players connected to this node, by where they are.\n"
        "# TYPE spinshot_players gauge\n";
    out += "spinshot_players{where=\"lobby\"} " + std::to_string(f.inLobby) + "\n";
    out += "spinshot_players{where=\"room\"} " + std::to_string(f.inRooms) + "\n";
    // What remains of the clients: 10 with 4 in the lobby and 5 in rooms give 1. This relies on
    // the two groups not overlapping and both being counted in clients.
    out +=
        "spinshot_players{where=\"elsewhere\"} " + std::to_string(f.clients - f.inLobby - f.inRooms) + "\n";
    Metric(out, "spinshot_rooms", "gauge", "Rooms on this node.", double(f.rooms));
    Metric(out, "spinshot_region_rooms", "gauge", "Rooms of the whole region as this node sees it.",
           double(f.regionRooms));
    Metric(out, "spinshot_messages_received_total", "counter", "Messages received from clients.",
           double(f.messagesIn));
    Metric(out, "spinshot_messages_sent_total", "counter",
           "Messages sent to clients (a relay counts once per receiver).", double(f.messagesOut));
    Metric(out, "spinshot_received_bytes_total", "counter", "Bytes of the messages received.",
           double(f.bytesIn));
    Metric(out, "spinshot_sent_bytes_total", "counter", "Bytes of the messages sent.", double(f.bytesOut));
    Metric(out, "spinshot_lobby_sent_bytes_total", "counter", "Bytes of room lists sent to the lobby.",
           double(f.lobbyBytes));
    Metric(out, "spinshot_received_bytes_per_second", "gauge", "Bytes received over the last second.",
           f.bytesInPerSecond);
    Metric(out, "spinshot_sent_bytes_per_second", "gauge", "Bytes sent over the last second.",
           f.bytesOutPerSecond);
    out +=
        "# HELP spinshot_refusals_total Requests refused and clients dropped, by reason.\n"
        "# TYPE spinshot_refusals_total counter\n";
    for (auto& [reason, n] : f.refusals)
        out += std::string("spinshot_refusals_total{reason=\"") + ReasonLabel(reason) + "\"} " +
               std::to_string(n) + "\n";
    Histogram(out, "spinshot_relay_seconds", "Time a relayed message spends in the node.",
              NodeFigures::kRelayBounds, f.relay, f.relaySum);
    const auto& d = f.directory;
    Metric(out, "spinshot_redis_shared", "gauge", "1 when the node shares a region through Redis.", d.shared);
    // DirectoryHealth starts with reachable true, so without the test of shared a node alone would
    // report Redis as up.
    Metric(out, "spinshot_redis_up", "gauge", "1 when Redis answered the last request.",
           d.shared && d.reachable);
    if (d.shared) {
        out +=
            "# HELP spinshot_redis_primary_info The Redis in use.\n# TYPE spinshot_redis_primary_info "
            "gauge\n";
        out += "spinshot_redis_primary_info{address=\"" + Label(d.primary) + "\"} 1\n";
    }
    Metric(out, "spinshot_redis_requests_total", "counter", "Round trips to Redis.", double(d.requests));
    Metric(out, "spinshot_redis_failures_total", "counter", "Round trips to Redis that failed.",
           double(d.failures));
    Metric(out, "spinshot_redis_failovers_total", "counter", "Times the node followed a new Redis primary.",
           double(d.failovers));
    Metric(out, "spinshot_redis_restores_total", "counter",
           "Times the node put its rooms back into a Redis that had lost them.", double(d.restores));
    Histogram(out, "spinshot_redis_request_seconds", "Round-trip time of Redis requests.",
              DirectoryHealth::kBounds, d.latency, d.latencySum);
    Metric(out, "spinshot_uptime_seconds", "gauge", "Seconds since the node started.", f.uptimeSeconds);
    return out;
}

std::string FiguresLine(const NodeFigures& f) {
    auto quantile = [&](double q) {  // the upper bound of the bucket that holds quantile q
        std::uint64_t total = 0, seen = 0;
        for (auto n : f.relay) total += n;
        // Without this, an idle node would meet 0 >= 0 at the first bucket and report that
        // bucket's bound as its delay.
        if (total == 0) return std::string("0");
        for (std::size_t k = 0; k < f.relay.size(); ++k) {
            seen += f.relay[k];
            // With 200 relays the 0.99 quantile needs 198: counts 150, 47, 3 reach 197 after two
            // buckets, so the third one's bound is given. Bounds are in seconds, hence the factor
            // 1000; the last bucket has no bound and reads "inf".
            if (double(seen) >= q * double(total))
                return k < NodeFigures::kRelayBounds.size() ? Num(NodeFigures::kRelayBounds[k] * 1000)
                                                            : std::string("inf");
        }
        return std::string("inf");
    };
    std::uint64_t refused = 0;
    for (auto& [reason, n] : f.refusals) refused += n;
    const auto& d = f.directory;
    std::string line =
        "players=" + std::to_string(f.clients) + " lobby=" + std::to_string(f.inLobby) +
        " in_rooms=" + std::to_string(f.inRooms) + " rooms=" + std::to_string(f.rooms) +
        " region_rooms=" + std::to_string(f.regionRooms) + " msgs_in=" + std::to_string(f.messagesIn) +
        " msgs_out=" + std::to_string(f.messagesOut) + " bytes_in_s=" + Num(f.bytesInPerSecond) +
        " bytes_out_s=" + Num(f.bytesOutPerSecond) + " refusals=" + std::to_string(refused) +
        " relay_p99_ms<=" + quantile(0.99) + " redis=" + (d.shared ? (d.reachable ? "up" : "down") : "none");
    if (d.shared)
        line += " redis_primary=" + d.primary + " redis_failovers=" + std::to_string(d.failovers) +
                " redis_restores=" + std::to_string(d.restores) +
                " redis_failures=" + std::to_string(d.failures);
    return line;
}

// Leaves a listening socket or throws. The destructor does not run after a throw here, so the
// failure path closes the socket itself.
MetricsEndpoint::MetricsEndpoint(const std::string& host, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // inet_pton takes numeric addresses and resolves no names, so "localhost" is refused.
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("--metrics: bad address '" + host + "' (give an IPv4 address)");
    // Non-blocking, so that accept4 in Serve returns at once when nobody is waiting.
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_, 16) != 0) {
        // The text is taken before close, which may change errno.
        std::string why = std::strerror(errno);
        if (listen_ >= 0) ::close(listen_);
        throw std::runtime_error("--metrics: cannot listen on " + host + ":" + std::to_string(port) + " (" +
                                 why + ")");
    }
    // Port 0 lets the system pick a free port; the one it picked is read back here.
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

MetricsEndpoint::~MetricsEndpoint() {
    for (auto& c : conns_) ::close(c.fd);
    if (listen_ >= 0) ::close(listen_);
}

// Runs one round: accept, read, answer, drop. The callback runs inside this call, and not at all
// for requests that end in 404 or 400.
void MetricsEndpoint::Serve(const std::function<std::string()>& body) {
    auto now = std::chrono::steady_clock::now();
    // Past 16 open connections, newcomers wait in the kernel's queue until a place is free.
    while (conns_.size() < 16) {
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        conns_.push_back({fd, {}, {}, 0, now});
    }
    for (auto& c : conns_) {
        // An empty out means the request is still being read; once the answer is there, later
        // rounds just go on sending it.
        if (c.out.empty()) {
            char buf[2048];
            ssize_t n;
            // The size is checked before appending, so in stays within 8191 + 2048 = 10239 bytes.
            while ((n = ::recv(c.fd, buf, sizeof buf, 0)) > 0 && c.in.size() < 8192)
                c.in.append(buf, std::size_t(n));
            // Zero is the peer's end of stream. A negative result, whether nothing has come yet or
            // the socket failed, leaves the connection to a later round or to the time limit
            // below.
            bool closed = n == 0;
            auto end = c.in.find("\r\n\r\n");
            // Waits for the blank line that ends the headers, unless the peer has finished sending
            // or 8192 bytes have come; then what is there gets judged as it stands.
            if (end == std::string::npos && !closed && c.in.size() < 8192) continue;
            // One request per connection, then the connection closes.
            std::string status = "200 OK", text;
            // The space after the path makes the match exact: "/metricsx" and "/metrics?a=1" both
            // get the 404.
            if (c.in.rfind("GET /metrics ", 0) == 0 || c.in.rfind("GET / ", 0) == 0) {
                text = body();
            } else if (c.in.rfind("GET ", 0) == 0) {
                status = "404 Not Found";
                text = "metrics are at /metrics\n";
            } else {
                status = "400 Bad Request";
                text = "GET /metrics\n";
            }
            c.out = "HTTP/1.0 " + status + "\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n" +
                    "Content-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        }
        // A full socket buffer ends the loop, and sent marks where the next round resumes.
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        while (c.sent < c.out.size()) {
            ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            c.sent += std::size_t(n);
        }
    }
    // A connection goes when its answer is fully handed to the socket or when it is over two
    // seconds old, finished or not, so a stalled peer cannot hold one of the 16 places for long.
    // Closing inside the predicate works because it runs once per element.
    std::erase_if(conns_, [&](Conn& c) {
        bool done = (!c.out.empty() && c.sent >= c.out.size()) || now - c.since > std::chrono::seconds(2);
        if (done) ::close(c.fd);
        return done;
    });
}

}  // namespace server
