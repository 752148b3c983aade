// spinshot-server: the room service daemon. See server/README.md.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "cmdline/CommandLine.h"
#include "server/HealthCheck.h"
#include "server/RoomServer.h"
#include "server/WebSocketListener.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool SplitHostPort(const std::string& s, std::string& host, std::uint16_t& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    try {
        std::size_t used = 0;
        int p = std::stoi(s.substr(colon + 1), &used);
        if (used != s.size() - colon - 1 || p <= 0 || p > 65535) return false;
        port = std::uint16_t(p);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spinshot-server: rooms, remote calls and network objects for Spinshot online matches"};
    cmdline::Setup(app, "spinshot-server");
    server::ServerConfig cfg;
    auto& lim = cfg.limits;
    std::string redis, region = "eu", logLevel = "info", check, advertise, sentinels, master, wsBind;
    int wsPort = -1;
    server::WebSocketConfig ws;
    app.add_option("--port", cfg.port, "UDP port to listen on")->type_name("N")->capture_default_str();
    app.add_option("--bind", cfg.bind, "IPv4 address to listen on")
        ->type_name("ADDRESS")
        ->capture_default_str();
    app.add_option("--app-id", cfg.appId, "application id that clients must present")
        ->type_name("ID")
        ->capture_default_str();
    app.add_option("--ws-port", wsPort,
                   "TCP port for WebSocket players and the web build's files (0: any free one)")
        ->type_name("N")
        ->check(CLI::Range(0, 65535).description(""));
    app.add_option("--ws-bind", wsBind, "IPv4 address of the WebSocket port (default: --bind)")
        ->type_name("ADDRESS");
    app.add_option("--web", ws.webDir, "folder of the web build, served over HTTP on the WebSocket port")
        ->type_name("DIR");
    app.add_option(
           "--allow-origin", ws.allowOrigins,
           "page origin (http://host:port) whose WebSocket upgrades are taken; repeatable, '*' for any "
           "(default: the server's own page)")
        ->type_name("ORIGIN");
    app.add_option("--request-timeout-ms", ws.requestTimeoutMs,
                   "an HTTP request or WebSocket handshake must come whole within this (100 to 60000)")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(100, 60000).description(""));
    app.add_option("--advertise-ws-port", cfg.advertiseWsPort,
                   "WebSocket port other nodes send WebSocket players to (default: --ws-port)")
        ->type_name("N");
    app.add_option("--node", cfg.node, "this node's name in the region (default: bind:port)")
        ->type_name("NAME");
    app.add_option("--advertise", advertise, "HOST:PORT other nodes send players to (default: bind:port)")
        ->type_name("HOST:PORT");
    app.add_option("--redis", redis, "Redis HOST:PORT of the region's room directory (default: run alone)")
        ->type_name("HOST:PORT");
    app.add_option(
           "--redis-sentinel", sentinels,
           "Sentinels HOST:PORT[,HOST:PORT...] that name the region's Redis primary (instead of --redis)")
        ->type_name("LIST");
    app.add_option("--redis-master", master, "the primary's name at the Sentinels")->type_name("NAME");
    app.add_option("--region", region, "region name, the key prefix in Redis")
        ->type_name("NAME")
        ->capture_default_str();
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")
        ->type_name("LEVEL")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}).description(""));
    app.add_option("--check", check, "ask the node at HOST:PORT for its status and exit (0: it answered)")
        ->type_name("HOST:PORT");
    std::string metrics;
    app.add_option(
           "--metrics", metrics,
           "serve Prometheus metrics over HTTP at [HOST:]PORT (/metrics; HOST 127.0.0.1 when left out)")
        ->type_name("[HOST:]PORT");
    app.add_option("--max-clients", lim.maxClients, "connected clients (1 to 4095)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 4095).description(""));
    app.add_option("--max-message", lim.maxMessageBytes, "bytes in one message (64 to 65536)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(64, 65536).description(""));
    app.add_option("--max-text", lim.maxTextBytes, "bytes in one text argument (1 to 1024)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024).description(""));
    app.add_option("--max-buffered", lim.maxBufferedPerRoom, "buffered calls per room")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-objects", lim.maxObjectsPerRoom, "network objects per room")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-rooms-per-client", lim.maxRoomsPerClient, "live rooms one client may create")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-rooms", lim.maxRooms, "rooms on this node")->type_name("N")->capture_default_str();
    app.add_option("--rate", lim.messagesPerSecond, "messages per second per client")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    app.add_option("--burst", lim.messageBurst, "messages a client may send at once above the rate")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    app.add_option("--timeout-ms", lim.peerTimeoutMs,
                   "drop a silent client after this many milliseconds (500 to 120000)")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(500, 120000).description(""));
    app.add_option("--batch-us", cfg.batchMicros,
                   "shortest loop round in microseconds (0 to 5000; 0: a round per packet)")
        ->type_name("US")
        ->capture_default_str()
        ->check(CLI::Range(0, 5000).description(""));
    if (auto end = cmdline::Parse(app, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
        return *end;

    auto logger = spdlog::stderr_color_mt("spinshot-server");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::from_str(logLevel));
    spdlog::flush_on(spdlog::level::info);

    if (!check.empty()) {
        std::string host, error;
        std::uint16_t port = 0;
        if (!SplitHostPort(check, host, port)) {
            return cmdline::BadUsage(app, "--check needs HOST:PORT, not \"" + check + "\"", std::cerr);
        }
        auto status = server::CheckNode(host, port, 2000, error);
        if (!status) {
            std::fprintf(stderr, "%s: %s\n", check.c_str(), error.c_str());
            return 1;
        }
        std::printf("node %s: %u rooms, %u players (%u in rooms)%s%s\n", status->node.c_str(), status->rooms,
                    status->players, status->playersInRooms, status->figures.empty() ? "" : "; ",
                    status->figures.c_str());
        return 0;
    }

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        std::unique_ptr<server::Directory> directory;
        server::NodeAddress self;
        if (!advertise.empty() && !SplitHostPort(advertise, cfg.advertiseHost, cfg.advertisePort)) {
            return cmdline::BadUsage(app, "--advertise needs HOST:PORT, not \"" + advertise + "\"",
                                     std::cerr);
        }
        if (wsPort < 0 && (!ws.webDir.empty() || !ws.allowOrigins.empty() || !wsBind.empty())) {
            return cmdline::BadUsage(app, "--web, --allow-origin and --ws-bind need --ws-port", std::cerr);
        }
        server::RoomServer srv(cfg, nullptr);
        if (wsPort >= 0) {
            ws.bind = wsBind.empty() ? cfg.bind : wsBind;
            ws.port = std::uint16_t(wsPort);
            // Up to four times the message limit the room service sees the frame and says why.
            ws.maxFrameBytes = lim.maxMessageBytes * 4;
            ws.maxConnections = lim.maxClients;
            ws.idleTimeoutMs = lim.peerTimeoutMs;
            srv.AddSource(std::make_unique<server::WebSocketListener>(ws));
        }
        if (!redis.empty() && !sentinels.empty()) {
            return cmdline::BadUsage(app, "give --redis or --redis-sentinel, not both", std::cerr);
        }
        if (!redis.empty() || !sentinels.empty()) {
            self.node = srv.NodeName();
            self.host = cfg.advertiseHost.empty() ? cfg.bind : cfg.advertiseHost;
            self.port = cfg.advertisePort ? cfg.advertisePort : srv.Port();
            self.wsPort = cfg.advertiseWsPort ? cfg.advertiseWsPort : srv.WebSocketPort();
            server::RedisPlace place;
            place.address = redis;
            for (std::size_t start = 0; !sentinels.empty() && start <= sentinels.size();) {
                auto comma = sentinels.find(',', start);
                if (comma == std::string::npos) comma = sentinels.size();
                place.sentinels.push_back(sentinels.substr(start, comma - start));
                start = comma + 1;
            }
            place.master = master;
            srv.SetDirectory(server::MakeRedisDirectory(place, region, self));
        }
        std::unique_ptr<server::MetricsEndpoint> endpoint;
        if (!metrics.empty()) {
            std::string host = "127.0.0.1";
            std::uint16_t port = 0;
            if (metrics.find(':') == std::string::npos) metrics = host + ":" + metrics;
            if (!SplitHostPort(metrics, host, port))
                return cmdline::BadUsage(app, "--metrics needs [HOST:]PORT, not \"" + metrics + "\"",
                                         std::cerr);
            endpoint = std::make_unique<server::MetricsEndpoint>(host, port);
            spdlog::info("metrics at http://{}:{}/metrics", host, endpoint->Port());
        }
        while (!g_stop) {
            srv.Poll(5);
            if (endpoint) endpoint->Serve([&] { return server::PrometheusText(srv.Figures()); });
        }
        spdlog::info("stopping on signal");
        srv.Shutdown();
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    return 0;
}
