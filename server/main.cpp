// spinshot-server: the room service daemon. See server/README.md.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cmdline/CommandLine.h"
#include "server/HealthCheck.h"
#include "server/RoomServer.h"
#include "server/WebSocketListener.h"

namespace {

// The signal handlers only set these flags, because logging, parsing or closing sockets is not
// allowed inside a handler; the loop in main reads them between rounds. g_stop is never cleared,
// so a stop signal that comes during startup, once the handlers are set, ends the loop before its
// first round. SIGHUPs that come close together may be merged into one reload.
volatile std::sig_atomic_t g_stop = 0, g_reload = 0;
void OnStop(int) { g_stop = 1; }
void OnHangUp(int) { g_reload = 1; }

// Splits at the last colon and refuses port 0, which lets main use 0 as "not given" for the
// advertised port. host is written before the port is checked, so after a false result host may
// have changed while port has not.
bool SplitHostPort(const std::string& s, std::string& host, std::uint16_t& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    // std::stoi throws when there are no digits or the number does not fit an int; both end as
    // false.
    try {
        std::size_t used = 0;
        int p = std::stoi(s.substr(colon + 1), &used);
        // stoi stops at the first character that is no digit, so the count of characters used must
        // match the whole tail: for "localhost:80x" it uses 2 of 3 and the text is refused.
        if (used != s.size() - colon - 1 || p <= 0 || p > 65535) return false;
        port = std::uint16_t(p);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// What the command line and the configuration file set.
struct Settings {
    server::ServerConfig cfg;
    // Raw option texts. The addresses among them are split or resolved later, and Reload compares
    // these texts to see what changed.
    std::string redis, region = "eu", logLevel = "info", check, advertise, sentinels, master, wsBind;
    std::string passwordFile, configFile, metrics;
    // An int, so that -1 can mean that no WebSocket port was asked for; 0 is a valid request for
    // any free port.
    int wsPort = -1;
    // The options fill only the web folder, the origins and the request timeout. main sets the
    // bind address, port, frame size, connection count and idle timeout from other settings just
    // before it makes the listener.
    server::WebSocketConfig ws;
};

// Binds each option to a field of s, so the value a field has beforehand is the default that
// capture_default_str shows in the help. Parsing writes straight into s, which must outlive app's
// parse. The empty descriptions on the checks keep CLI11 from printing the range again beside the
// type name, as the help text already gives it where it matters.
void AddOptions(CLI::App& app, Settings& s) {
    app.set_config("--config", "",
                   "read options from FILE: \"name = value\" a line, the long names without \"--\"; the\n"
                   "command line wins; SIGHUP reads it again (log level and limits)")
        ->type_name("FILE");
    app.add_option("--port", s.cfg.port, "UDP port to listen on")->type_name("N")->capture_default_str();
    app.add_option("--bind", s.cfg.bind, "IPv4 address to listen on")
        ->type_name("ADDRESS")
        ->capture_default_str();
    app.add_option("--app-id", s.cfg.appId, "application id that clients must present")
        ->type_name("ID")
        ->capture_default_str();
    app.add_option("--ws-port", s.wsPort,
                   "TCP port for WebSocket players and the web build's files (0: any free one)")
        ->type_name("N")
        ->check(CLI::Range(0, 65535).description(""));
    app.add_option("--ws-bind", s.wsBind, "IPv4 address of the WebSocket port (default: --bind)")
        ->type_name("ADDRESS");
    app.add_option("--web", s.ws.webDir, "folder of the web build, served over HTTP on the WebSocket port")
        ->type_name("DIR");
    app.add_option(
           "--allow-origin", s.ws.allowOrigins,
           "page origin (http://host:port) whose WebSocket upgrades are taken; repeatable, '*' for any "
           "(default: the server's own page)")
        ->type_name("ORIGIN");
    app.add_option("--request-timeout-ms", s.ws.requestTimeoutMs,
                   "an HTTP request or WebSocket handshake must come whole within this (100 to 60000)")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(100, 60000).description(""));
    app.add_option("--advertise-ws-port", s.cfg.advertiseWsPort,
                   "WebSocket port other nodes send WebSocket players to (default: --ws-port)")
        ->type_name("N");
    app.add_option("--node", s.cfg.node, "this node's name in the region (default: bind:port)")
        ->type_name("NAME");
    app.add_option("--advertise", s.advertise, "HOST:PORT other nodes send players to (default: bind:port)")
        ->type_name("HOST:PORT");
    app.add_option("--redis", s.redis, "Redis HOST:PORT of the region's room directory (default: run alone)")
        ->type_name("HOST:PORT");
    app.add_option(
           "--redis-sentinel", s.sentinels,
           "Sentinels HOST:PORT[,HOST:PORT...] that name the region's Redis primary (instead of --redis)")
        ->type_name("LIST");
    app.add_option("--redis-master", s.master, "the primary's name at the Sentinels")->type_name("NAME");
    app.add_option("--redis-password-file", s.passwordFile,
                   "read the Redis password from FILE (else from $SPINSHOT_REDIS_PASSWORD, if set)")
        ->type_name("FILE");
    app.add_option("--region", s.region, "region name, the key prefix in Redis")
        ->type_name("NAME")
        ->capture_default_str();
    app.add_option("--log-level", s.logLevel, "trace, debug, info, warn, error or off")
        ->type_name("LEVEL")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}).description(""));
    app.add_option("--check", s.check, "ask the node at HOST:PORT for its status and exit (0: it answered)")
        ->type_name("HOST:PORT");
    app.add_option(
           "--metrics", s.metrics,
           "serve Prometheus metrics over HTTP at [HOST:]PORT (/metrics; HOST 127.0.0.1 when left out)")
        ->type_name("[HOST:]PORT");
    app.add_option("--max-clients", s.cfg.limits.maxClients, "connected clients (1 to 4095)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 4095).description(""));
    app.add_option("--max-message", s.cfg.limits.maxMessageBytes, "bytes in one message (64 to 65536)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(64, 65536).description(""));
    app.add_option("--max-text", s.cfg.limits.maxTextBytes, "bytes in one text argument (1 to 1024)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024).description(""));
    app.add_option("--max-buffered", s.cfg.limits.maxBufferedPerRoom, "buffered calls per room")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-objects", s.cfg.limits.maxObjectsPerRoom, "network objects per room")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-rooms-per-client", s.cfg.limits.maxRoomsPerClient,
                   "live rooms one client may create")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--max-rooms", s.cfg.limits.maxRooms, "rooms on this node")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--rate", s.cfg.limits.messagesPerSecond, "messages per second per client")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    app.add_option("--burst", s.cfg.limits.messageBurst, "messages a client may send at once above the rate")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Validator(CLI::PositiveNumber).description(""));
    app.add_option("--timeout-ms", s.cfg.limits.peerTimeoutMs,
                   "drop a silent client after this many milliseconds (500 to 120000)")
        ->type_name("MS")
        ->capture_default_str()
        ->check(CLI::Range(500, 120000).description(""));
    app.add_option("--batch-us", s.cfg.batchMicros,
                   "shortest loop round in microseconds (0 to 5000; 0: a round per packet)")
        ->type_name("US")
        ->capture_default_str()
        ->check(CLI::Range(0, 5000).description(""));
}

// Compares text only; nothing is resolved. "0" is listed because the classic IPv4 address parser
// reads it as 0.0.0.0.
bool Wildcard(const std::string& address) {
    return address.empty() || address == "0.0.0.0" || address == "*" || address == "::" || address == "0";
}

/// args into s. nullopt: run; else the exit code, the messages on out and err.
std::optional<int> ParseSettings(const std::vector<std::string>& args, Settings& s, std::ostream& out,
                                 std::ostream& err) {
    CLI::App app{"spinshot-server: rooms, remote calls and network objects for Spinshot online matches"};
    cmdline::Setup(app, "spinshot-server");
    AddOptions(app, s);
    // A value here ends the program at startup, whether from a usage error or a request such as
    // help. Reload treats any value as a failed reload.
    if (auto end = cmdline::Parse(app, args, out, err)) return end;
    // Remembered only when --config was given, since an empty configFile tells Reload that there
    // is nothing to read again.
    if (const CLI::Option* config = app.get_config_ptr(); config && config->count() > 0)
        s.configFile = config->as<std::string>();
    // These only serve to test the form of --check; main splits the same text again when it runs
    // the check.
    std::string host;
    std::uint16_t port = 0;
    if (!s.check.empty() && !SplitHostPort(s.check, host, port))
        return cmdline::BadUsage(app, "--check needs HOST:PORT, not \"" + s.check + "\"", err);
    // Unlike --check, this stores the parts in s.cfg, where main reads them for the directory
    // entry.
    if (!s.advertise.empty() && !SplitHostPort(s.advertise, s.cfg.advertiseHost, s.cfg.advertisePort))
        return cmdline::BadUsage(app, "--advertise needs HOST:PORT, not \"" + s.advertise + "\"", err);
    // Without a WebSocket port no listener is made and these options would be ignored without a
    // word, so they are refused.
    if (s.wsPort < 0 && (!s.ws.webDir.empty() || !s.ws.allowOrigins.empty() || !s.wsBind.empty()))
        return cmdline::BadUsage(app, "--web, --allow-origin and --ws-bind need --ws-port", err);
    if (!s.redis.empty() && !s.sentinels.empty())
        return cmdline::BadUsage(app, "give --redis or --redis-sentinel, not both", err);
    // Other nodes would send this node's players to "0.0.0.0", which is nowhere.
    if ((!s.redis.empty() || !s.sentinels.empty()) && s.advertise.empty() && Wildcard(s.cfg.bind))
        return cmdline::BadUsage(app,
                                 "--bind " + s.cfg.bind +
                                     " is every address of this host: a node of a region needs --advertise "
                                     "HOST:PORT, the address the other nodes send its players to",
                                 err);
    return std::nullopt;
}

/// The Redis password: the file's first line, else the environment's (which is then cleared,
/// so that nothing this process starts inherits it). Empty: none. Throws when the file cannot
/// be read.
std::string RedisPassword(const std::string& file) {
    // The file wins over the environment variable, and a variable set to nothing counts as unset.
    // main calls this before it builds the server, so the variable is gone before any server code
    // runs; unsetenv must not run while another thread reads the environment.
    std::string password;
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in || !std::getline(in, password))
            throw std::runtime_error(file + ": cannot read the Redis password");
        // A file with Windows line ends leaves "\r" after getline, which would otherwise become
        // part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        // A blank first line is an error rather than "no password", so a node told to use a
        // password does not start without one.
        if (password.empty()) throw std::runtime_error(file + ": the Redis password is empty");
    } else if (const char* env = std::getenv("SPINSHOT_REDIS_PASSWORD"); env && *env) {
        password = env;
    }
    ::unsetenv("SPINSHOT_REDIS_PASSWORD");
    return password;
}

/// SIGHUP: reads the configuration again and applies what can change while the node runs.
void Reload(const std::vector<std::string>& args, server::RoomServer& srv, Settings& running) {
    // Runs in the loop's thread between two polls, so the limits do not change in the middle of a
    // round. Parsing goes into a fresh Settings, and nothing of the running node is touched until
    // that has succeeded in full.
    if (running.configFile.empty()) {
        spdlog::info("SIGHUP: started without --config, nothing to reload");
        return;
    }
    Settings fresh;
    std::ostringstream out, err;
    // The same arguments are parsed again, so the command line still wins over the edited file. A
    // limit given on the command line therefore cannot be changed through the file.
    if (ParseSettings(args, fresh, out, err)) {
        // The parser's message is captured instead of printed, and its trailing newlines are cut
        // so that it fits in one log entry.
        std::string why = err.str();
        while (!why.empty() && why.back() == '\n') why.pop_back();
        spdlog::error("SIGHUP: reload of {} failed, the node keeps its settings: {}", running.configFile,
                      why);
        return;
    }
    std::string later;
    // Collects the names of changed settings that need a restart: a new port and a new client
    // limit give "port, max-clients".
    auto restart = [&later](bool changed, const char* name) {
        if (changed) later += std::string(later.empty() ? "" : ", ") + name;
    };
    const server::ServerConfig &a = running.cfg, &b = fresh.cfg;
    restart(a.port != b.port, "port");
    restart(a.bind != b.bind, "bind");
    restart(a.appId != b.appId, "app-id");
    restart(a.node != b.node, "node");
    restart(running.advertise != fresh.advertise, "advertise");
    restart(running.redis != fresh.redis || running.sentinels != fresh.sentinels ||
                running.master != fresh.master,
            "the room directory");
    restart(running.region != fresh.region, "region");
    // Compares wsBind, the option as given, and not ws.bind: main has overwritten ws.bind with the
    // resolved address, while a fresh parse leaves the default there, so those two could differ
    // with no change in the file.
    restart(running.wsPort != fresh.wsPort || running.wsBind != fresh.wsBind ||
                running.ws.webDir != fresh.ws.webDir,
            "the WebSocket port");
    restart(a.limits.maxClients != b.limits.maxClients, "max-clients");
    restart(a.batchMicros != b.batchMicros, "batch-us");
    // Logged before the new level is set, so the old level decides whether this line appears.
    spdlog::warn("SIGHUP: reloaded {}: log level {}, limits applied{}", running.configFile, fresh.logLevel,
                 later.empty() ? "" : "; " + later + " change at the next start");
    server::Limits limits = fresh.cfg.limits;
    // The client limit also sized the WebSocket listener's connection count at startup, so the
    // running value is put back before the limits are applied.
    limits.maxClients = running.cfg.limits.maxClients;
    srv.SetLimits(limits);
    spdlog::set_level(spdlog::level::from_str(fresh.logLevel));
    // Only what was applied is stored. The other fields keep their startup values, so a changed
    // port is named again at each later SIGHUP until the node restarts.
    running.cfg.limits = limits;
    running.logLevel = fresh.logLevel;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept for the whole run, because Reload parses them again.
    const std::vector<std::string> args(argv + 1, argv + argc);
    Settings s;
    if (auto end = ParseSettings(args, s, std::cout, std::cerr)) return *end;

    // Log lines go to stderr, which leaves stdout to the result of --check. Usage errors come
    // earlier, from ParseSettings, and do not pass through this logger.
    auto logger = spdlog::stderr_color_mt("spinshot-server");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::from_str(s.logLevel));
    // Entries of level info and above are flushed at once; trace and debug entries may wait in a
    // buffer.
    spdlog::flush_on(spdlog::level::info);

    // The check returns before any server is made, so it can run on the same host as a live node
    // without competing for its ports.
    if (!s.check.empty()) {
        std::string host, error;
        std::uint16_t port = 0;
        // The result is not tested, since ParseSettings has already accepted this text.
        SplitHostPort(s.check, host, port);
        auto status = server::CheckNode(host, port, 2000, error);
        if (!status) {
            std::fprintf(stderr, "spinshot-server: %s: %s\n", s.check.c_str(), error.c_str());
            return cmdline::kFailed;
        }
        std::printf("node %s: %u rooms, %u players (%u in rooms)%s%s\n", status->node.c_str(), status->rooms,
                    status->players, status->playersInRooms, status->figures.empty() ? "" : "; ",
                    status->figures.c_str());
        return cmdline::kDone;
    }

    // Set before the server is built, so a SIGHUP during startup is remembered and handled after
    // the first poll instead of killing the process.
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    std::signal(SIGHUP, OnHangUp);
    try {
        const std::string password = RedisPassword(s.passwordFile);
        // Built without a directory: the entry for this node needs the name and port that only the
        // finished server can report. SetDirectory supplies it below.
        server::RoomServer srv(s.cfg, nullptr);
        if (s.wsPort >= 0) {
            // The listener takes its configuration by value, so s.ws must be complete before it is
            // made.
            s.ws.bind = s.wsBind.empty() ? s.cfg.bind : s.wsBind;
            s.ws.port = std::uint16_t(s.wsPort);
            // Up to four times the message limit the room service sees the frame and says why.
            s.ws.maxFrameBytes = s.cfg.limits.maxMessageBytes * 4;
            s.ws.maxConnections = s.cfg.limits.maxClients;
            s.ws.idleTimeoutMs = s.cfg.limits.peerTimeoutMs;
            // Must come before the directory block, which asks srv for its WebSocket port when
            // none is advertised; with --ws-port 0 the number is known only once the listener has
            // bound it.
            srv.AddSource(std::make_unique<server::WebSocketListener>(s.ws));
        }
        if (!s.redis.empty() || !s.sentinels.empty()) {
            server::NodeAddress self;
            self.node = srv.NodeName();
            // Falling back to the bind address works because ParseSettings has refused a wildcard
            // bind without --advertise for a node with a directory.
            self.host = s.cfg.advertiseHost.empty() ? s.cfg.bind : s.cfg.advertiseHost;
            self.port = s.cfg.advertisePort ? s.cfg.advertisePort : srv.Port();
            self.wsPort = s.cfg.advertiseWsPort ? s.cfg.advertiseWsPort : srv.WebSocketPort();
            server::RedisPlace place;
            place.address = s.redis;
            // Splits the list at commas. For "a:1,b:2" the first round takes "a:1" and sets start
            // to 4; the second finds no comma, takes "b:2" and sets start to 8, past the size of
            // 7, which ends the loop. The test for empty is needed because start 0 would otherwise
            // pass and add one empty entry.
            for (std::size_t start = 0; !s.sentinels.empty() && start <= s.sentinels.size();) {
                auto comma = s.sentinels.find(',', start);
                if (comma == std::string::npos) comma = s.sentinels.size();
                place.sentinels.push_back(s.sentinels.substr(start, comma - start));
                start = comma + 1;
            }
            place.master = s.master;
            place.password = password;
            srv.SetDirectory(server::MakeRedisDirectory(place, s.region, self));
        }
        std::unique_ptr<server::MetricsEndpoint> endpoint;
        if (!s.metrics.empty()) {
            std::string host = "127.0.0.1", at = s.metrics;
            std::uint16_t port = 0;
            if (at.find(':') == std::string::npos) at = host + ":" + at;
            if (!SplitHostPort(at, host, port))
                throw std::runtime_error("--metrics needs [HOST:]PORT, not \"" + s.metrics + "\"");
            endpoint = std::make_unique<server::MetricsEndpoint>(host, port);
            spdlog::info("metrics at http://{}:{}/metrics", host, endpoint->Port());
        }
        // One thread does everything in turn: a round of the room service, then metrics, then a
        // pending reload. A slow step here delays the players' messages.
        while (!g_stop) {
            srv.Poll(5);
            if (endpoint) endpoint->Serve([&] { return server::PrometheusText(srv.Figures()); });
            if (g_reload) {
                // Cleared before the reload, so a SIGHUP that comes while the file is being read
                // causes another one instead of being lost.
                g_reload = 0;
                Reload(args, srv, s);
            }
        }
        spdlog::info("stopping on signal");
        srv.Shutdown();
    } catch (const std::exception& e) {
        // Startup failures such as a port in use or an unreadable password file end here as well,
        // with the failure exit code.
        spdlog::error("{}", e.what());
        return cmdline::kFailed;
    }
    return cmdline::kDone;
}
