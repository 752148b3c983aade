// spinshot-server: the room service daemon. See server/README.md.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>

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
    server::ServerConfig cfg;
    auto& lim = cfg.limits;
    std::string redis, region = "eu", logLevel = "info", check, advertise, sentinels, master, wsBind;
    int wsPort = -1;
    server::WebSocketConfig ws;
    app.add_option("--port", cfg.port, "UDP port to listen on")->capture_default_str();
    app.add_option("--bind", cfg.bind, "IPv4 address to listen on")->capture_default_str();
    app.add_option("--app-id", cfg.appId, "application id that clients must present")->capture_default_str();
    app.add_option("--ws-port", wsPort,
                   "TCP port for WebSocket players and the web build's files (0: any free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--ws-bind", wsBind, "IPv4 address of the WebSocket port (default: --bind)");
    app.add_option("--web", ws.webDir, "folder of the web build, served over HTTP on the WebSocket port");
    app.add_option(
        "--allow-origin", ws.allowOrigins,
        "page origin (http://host:port) whose WebSocket upgrades are taken; repeatable, '*' for any "
        "(default: the server's own page)");
    app.add_option("--request-timeout-ms", ws.requestTimeoutMs,
                   "an HTTP request or WebSocket handshake must come whole within this")
        ->capture_default_str()
        ->check(CLI::Range(100, 60000));
    app.add_option("--advertise-ws-port", cfg.advertiseWsPort,
                   "WebSocket port other nodes send WebSocket players to (default: --ws-port)");
    app.add_option("--node", cfg.node, "this node's name in the region (default: bind:port)");
    app.add_option("--advertise", advertise, "HOST:PORT other nodes send players to (default: bind:port)");
    app.add_option("--redis", redis, "Redis HOST:PORT of the region's room directory (default: run alone)");
    app.add_option(
        "--redis-sentinel", sentinels,
        "Sentinels HOST:PORT[,HOST:PORT...] that name the region's Redis primary (instead of --redis)");
    app.add_option("--redis-master", master, "the primary's name at the Sentinels");
    app.add_option("--region", region, "region name, the key prefix in Redis")->capture_default_str();
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
    app.add_option("--check", check, "ask the node at HOST:PORT for its status and exit (0: it answered)");
    app.add_option("--max-clients", lim.maxClients, "connected clients")
        ->capture_default_str()
        ->check(CLI::Range(1, 4095));
    app.add_option("--max-message", lim.maxMessageBytes, "bytes in one message")
        ->capture_default_str()
        ->check(CLI::Range(64, 65536));
    app.add_option("--max-text", lim.maxTextBytes, "bytes in one text argument")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024));
    app.add_option("--max-buffered", lim.maxBufferedPerRoom, "buffered calls per room")
        ->capture_default_str();
    app.add_option("--max-objects", lim.maxObjectsPerRoom, "network objects per room")->capture_default_str();
    app.add_option("--max-rooms-per-client", lim.maxRoomsPerClient, "live rooms one client may create")
        ->capture_default_str();
    app.add_option("--max-rooms", lim.maxRooms, "rooms on this node")->capture_default_str();
    app.add_option("--rate", lim.messagesPerSecond, "messages per second per client")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--burst", lim.messageBurst, "messages a client may send at once above the rate")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--timeout-ms", lim.peerTimeoutMs, "drop a silent client after this")
        ->capture_default_str()
        ->check(CLI::Range(500, 120000));
    app.add_option("--batch-us", cfg.batchMicros,
                   "shortest loop round in microseconds (0: a round per packet)")
        ->capture_default_str()
        ->check(CLI::Range(0, 5000));
    CLI11_PARSE(app, argc, argv);

    auto logger = spdlog::stderr_color_mt("spinshot-server");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::from_str(logLevel));
    spdlog::flush_on(spdlog::level::info);

    if (!check.empty()) {
        std::string host, error;
        std::uint16_t port = 0;
        if (!SplitHostPort(check, host, port)) {
            std::fprintf(stderr, "--check wants HOST:PORT, not '%s'\n", check.c_str());
            return 2;
        }
        auto status = server::CheckNode(host, port, 2000, error);
        if (!status) {
            std::fprintf(stderr, "%s: %s\n", check.c_str(), error.c_str());
            return 1;
        }
        std::printf("node %s: %u rooms, %u players (%u in rooms)\n", status->node.c_str(), status->rooms,
                    status->players, status->playersInRooms);
        return 0;
    }

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        std::unique_ptr<server::Directory> directory;
        server::NodeAddress self;
        if (!advertise.empty() && !SplitHostPort(advertise, cfg.advertiseHost, cfg.advertisePort)) {
            spdlog::error("--advertise wants HOST:PORT, not '{}'", advertise);
            return 2;
        }
        if (wsPort < 0 && (!ws.webDir.empty() || !ws.allowOrigins.empty() || !wsBind.empty())) {
            spdlog::error("--web, --allow-origin and --ws-bind need --ws-port");
            return 2;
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
            spdlog::error("give --redis or --redis-sentinel, not both");
            return 2;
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
        while (!g_stop) srv.Poll(5);
        spdlog::info("stopping on signal");
        srv.Shutdown();
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    return 0;
}
