#include "flow/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cmdline/CommandLine.h"

namespace flow {

namespace {

using cmdline::Reject;

bool ToDouble(const std::string& s, double& v) {
    // Without this an empty string would pass as 0: strtod converts nothing and leaves end on the
    // terminator.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older error would refuse a
    // good number.
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    // The whole word must be used up, so "1.5s" fails; "1e999" fails on errno, and "inf" and "nan"
    // on isfinite.
    return errno == 0 && end && *end == '\0' && std::isfinite(v);
}
bool ToU64(const std::string& s, std::uint64_t& v) {
    // strtoull skips blanks and wraps a minus sign around: " -1" would be 2^64 - 1.
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 keeps "010" at ten and stops "0x10" at the x, which the next line refuses.
    // 18446744073709551615 is the largest value; one more sets errno.
    v = std::strtoull(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// An option with a value; an empty value is no value.
void Value(CLI::App& app, const std::string& name, const std::string& type, const std::string& help,
           std::function<void(const std::string&)> take) {
    // Registered as a string, so CLI11 converts nothing and take decides what is valid and how a
    // refusal reads. The lambda owns name and take because it runs later, during the parse.
    app.add_option_function<std::string>(
           name,
           [name, take = std::move(take)](const std::string& v) {
               if (v.empty()) Reject(name + " needs a value");
               take(v);
           },
           help)
        ->type_name(type);
}
void Text(CLI::App& app, const std::string& name, const std::string& type, const std::string& help,
          std::string& into) {
    // Holds a reference, so the target must outlive the app's parse.
    Value(app, name, type, help, [&into](const std::string& v) { into = v; });
}
// A number of seconds in [0, most].
void Seconds(CLI::App& app, const std::string& name, const std::string& help, double most, double& into) {
    // Both ends of the range are allowed. The limit is printed as an int because to_string of a
    // double would show 600.000000.
    Value(app, name, "S", help, [name, most, &into](const std::string& v) {
        if (!ToDouble(v, into) || into < 0 || into > most)
            Reject(name + " needs a number of seconds from 0 to " + std::to_string(static_cast<int>(most)) +
                   ", not \"" + v + "\"");
    });
}

// The callbacks refer to the options inside c, not to the local names o and g, so c must live
// until the parse is over. The order of the calls here is the order of the lines in --help.
void AddOptions(CLI::App& app, CommandLine& c) {
    platform::Options& o = c.run;
    GameOptions& g = c.game;
    app.add_flag("--headless", o.headless, "run without window or sound, simulated time as fast as possible");
    Text(app, "--scene", "NAME", "start in scene NAME", o.scene);
    Value(app, "--max-seconds", "S", "stop after S seconds of game time", [&o](const std::string& v) {
        // Read into a local first, so that maxSeconds changes only once the value has passed.
        double d = 0;
        if (!ToDouble(v, d) || d < 0)
            Reject("--max-seconds needs a number of seconds >= 0, not \"" + v + "\"");
        o.maxSeconds = d;
    });
    Value(app, "--seed", "N", "seed of the random generator (same seed, same run)",
          [&o](const std::string& v) {
              if (!ToU64(v, o.seed)) Reject("--seed needs a whole number >= 0, not \"" + v + "\"");
              o.seedGiven = true;
          });
    Text(app, "--data-dir", "DIR", "keep progress and settings in DIR", o.dataDir);
    app.add_flag("--autoplay", g.autoplay, "the computer aims and fires for the players of a local match");
    app.add_flag("--novice", g.novice,
                 "against the computer, player 1 plays like a new human (to measure difficulty)");
    app.add_flag("--exit-after-match", g.exitAfterMatch,
                 "exit once a local match is over and the menu is back");
    Text(app, "--screenshot", "FILE", "write a PNG of the frame at --at T and exit", o.screenshot);
    Value(app, "--at", "T", "seconds from the start; a pause or slow motion does not hold it (default 0)",
          [&o](const std::string& v) {
              if (!ToDouble(v, o.screenshotAt) || o.screenshotAt < 0)
                  Reject("--at needs a game time in seconds >= 0, not \"" + v + "\"");
              // "--at 0" equals the default, so only this flag tells ParseCommandLine that --at
              // was given and needs --screenshot.
              o.screenshotAtGiven = true;
          });
    Text(app, "--input", "FILE", "replay a script of touches and keys", o.inputScript);
    Text(app, "--record", "FILE", "write the touches and keys of this session to FILE", o.recordScript);
    Value(app, "--size", "WxH", "window size in pixels (default 540x960)", [&o](const std::string& v) {
        // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" leaves "960x2",
        // which ToU64 refuses, as it does an empty half.
        auto x = v.find('x');
        std::uint64_t w = 0, h = 0;
        if (x == std::string::npos || !ToU64(v.substr(0, x), w) || !ToU64(v.substr(x + 1), h) || w < 64 ||
            h < 64 || w > 8192 || h > 8192)
            Reject("--size needs WIDTHxHEIGHT between 64 and 8192, not \"" + v + "\"");
        // The range check above has capped both at 8192, so the casts lose nothing.
        o.width = static_cast<int>(w);
        o.height = static_cast<int>(h);
        o.sizeGiven = true;
    });
    auto* full = app.add_flag_callback(
        "--fullscreen", [&o] { o.fullscreen = 1; }, "start in full screen, and keep it so");
    // Both flags write the same field, and with neither it keeps its default. Giving both makes
    // CLI11 throw a ParseError, which Parse reports as bad usage.
    app.add_flag_callback(
           "--windowed", [&o] { o.fullscreen = 0; }, "start in a window, and keep it so (F11 toggles)")
        ->excludes(full);
    app.add_flag("--verbose", o.verbose, "print engine messages and analytics events");
    // ParseCommandLine returns nullopt for this one too, so the caller has to look at listLevels
    // itself.
    app.add_flag("--list-levels", c.listLevels,
                 "print the campaign levels (id, name, criterion) in map order");
    Text(app, "--level", "ID", "with --scene FightTraining: play the campaign level ID", g.level);
    Text(app, "--level-file", "PATH", "with --scene FightTraining: play a level file such as level1.ffr",
         g.levelFile);
    Value(app, "--server", "HOST:PORT", "use the room service at HOST:PORT as the online region",
          [&g](const std::string& v) {
              // The last colon starts the port, so a host may hold colons itself: "[::1]:7000"
              // gives port 7000. A colon at 0 means an empty host and is refused.
              auto colon = v.rfind(':');
              std::uint64_t port = 0;
              if (colon == std::string::npos || colon == 0 || !ToU64(v.substr(colon + 1), port) || port < 1 ||
                  port > 65535)
                  Reject("--server needs HOST:PORT with a port from 1 to 65535, not \"" + v + "\"");
              g.server = v;
          });
    app.add_flag("--host", g.host, "host an online room at once; prints \"room-code CODE\"");
    Text(app, "--join", "CODE", "join the online room CODE at once", g.join);
    app.add_flag("--search", g.search, "search for an online opponent at once");
    app.add_flag("--online-bot", g.onlineBot, "run as the online bot: headless, silent, hosts rooms forever");
    Value(app, "--lives", "N", "lives of each planet in online matches (1 to 9; tests)",
          [&g](const std::string& v) {
              std::uint64_t n = 0;
              if (!ToU64(v, n) || n < 1 || n > 9)
                  Reject("--lives needs a whole number from 1 to 9, not \"" + v + "\"");
              g.lives = static_cast<int>(n);
          });
    // The network client checks the numbers.
    Text(app, "--net-sim", "L[,J[,P]]",
         "online play over a simulated bad network: L ms latency and up to J ms\n"
         "jitter each way, packet loss P (0..1), e.g. 80,20,0.05",
         o.netSim);
    Seconds(app, "--rematch",
            "after an online match, press the rematch button S seconds after the\n"
            "result shows (once; with --exit-after-match the run ends after the rematch)",
            600, g.rematchDelay);
    Seconds(app, "--slow-load", "load the online scene S seconds late, like a slow device (tests)", 600,
            g.slowLoad);
}

}  // namespace

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& c, std::ostream& text,
                                    std::ostream& err) {
    CLI::App app;
    cmdline::Setup(app, "spinshot");
    AddOptions(app, c);
    // Tests whether there is a code, not its value: the 0 after --help ends the program as well.
    if (auto end = cmdline::Parse(app, args, text, err)) return end;
    GameOptions& g = c.game;
    // Options may come in any order, so pairs can be compared only after the whole line is parsed.
    if (!g.level.empty() && !g.levelFile.empty())
        return cmdline::BadUsage(app, "--level and --level-file name two levels; give one", err);
    // An empty scene means --scene was not given and passes; only a different scene named outright
    // is a conflict.
    if ((!g.level.empty() || !g.levelFile.empty()) && !c.run.scene.empty() && c.run.scene != "FightTraining")
        return cmdline::BadUsage(
            app, "--level and --level-file play in the scene FightTraining, not \"" + c.run.scene + "\"",
            err);
    if (c.run.screenshotAtGiven && c.run.screenshot.empty())
        return cmdline::BadUsage(app, "--at needs --screenshot FILE", err);
    if (g.onlineBot) c.run.headless = true;
    // Asks the game options, so it has to follow the parse that fills them.
    c.run.realTime = g.Online();
    return std::nullopt;
}

}  // namespace flow
