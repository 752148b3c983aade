/*
 * Turns command-line arguments into an Options value and decides which options apply at a given
 * moment. ParseOptions handles the arguments from left to right, passing numbers through two
 * strict converters, and checks combinations of options once all are read. The result can be
 * stored for the whole process or for a single engine, and CurrentOptions prefers the current
 * engine's own set over the shared one.
 */
#include "platform/core/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/Engine.h"

namespace platform {

namespace {
// The whole string must be one finite number: "5s" fails because parsing stops at the s, and "inf"
// and "nan" fail the last test. v is overwritten even when the result is false.
bool ToDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    // The library sets errno on a range error but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(v);
}
bool ToU64(const std::string& s, std::uint64_t& v) {
    // strtoull skips blanks and wraps a minus sign around: " -1" would be 2^64 - 1.
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is ten and "0x10" stops at the x and is refused. A value of 2^64
    // or more sets errno and is refused too.
    v = std::strtoull(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}
}  // namespace

namespace {
Options g_options;
// An engine's own options, when a test runs two peers that were started differently.
struct EngineOptions {
    explicit EngineOptions(Engine&) {}
    // Empty until SetEngineOptions fills it; while it is empty, CurrentOptions falls back to
    // g_options.
    std::optional<Options> own;
};
}  // namespace
// Returns a reference to the stored options, not a copy, so a later SetCurrentOptions or
// SetEngineOptions can change what a kept reference reads.
const Options& CurrentOptions() {
    if (const Engine* e = Engine::CurrentOrNull())
        if (const auto* eo = e->FindService<EngineOptions>(); eo && eo->own) return *eo->own;
    return g_options;
}
void SetCurrentOptions(const Options& o) { g_options = o; }
void SetEngineOptions(Engine& engine, const Options& o) { engine.Service<EngineOptions>().own = o; }

// This text is kept by hand apart from the chain in ParseOptions, so a new option has to be added
// to both. The defaults it quotes, such as 540x960, repeat the initial values in Options.
std::string UsageText() {
    return "usage: spinshot [options]\n"
           "  --headless            run without window or sound, simulated time as fast as possible\n"
           "  --scene NAME          start in scene NAME\n"
           "  --max-seconds S       stop after S seconds of game time\n"
           "  --seed N              seed of the random generator (same seed, same run)\n"
           "  --data-dir DIR        keep progress and settings in DIR\n"
           "  --autoplay            the computer aims and fires for the players of a local match\n"
           "  --novice              against the computer, player 1 plays like a new human (to measure "
           "difficulty)\n"
           "  --exit-after-match    exit once a local match is over and the menu is back\n"
           "  --screenshot FILE     write a PNG of the frame at --at T and exit\n"
           "  --at T                seconds from the start; a pause or slow motion does not hold it (default "
           "0)\n"
           "  --input FILE          replay a script of touches and keys\n"
           "  --record FILE         write the touches and keys of this session to FILE\n"
           "  --size WxH            window size in pixels (default 540x960)\n"
           "  --verbose             print engine messages and analytics events\n"
           "  --list-levels         print the campaign levels (id, name, criterion) in map order\n"
           "  --level ID            with --scene FightTraining: play the campaign level ID\n"
           "  --level-file PATH     with --scene FightTraining: play a level file such as level1.ffr\n"
           "  --server HOST:PORT    use the room service at HOST:PORT as the online region\n"
           "  --host                host an online room at once; prints \"room-code CODE\"\n"
           "  --join CODE           join the online room CODE at once\n"
           "  --search              search for an online opponent at once\n"
           "  --online-bot          run as the online bot: headless, silent, hosts rooms forever\n"
           "  --lives N             lives of each planet in online matches (1 to 9; tests)\n"
           "  --net-sim L[,J[,P]]   online play over a simulated bad network: L ms latency and up to J ms\n"
           "                        jitter each way, packet loss P (0..1), e.g. 80,20,0.05\n"
           "  --rematch S           after an online match, press the rematch button S seconds after the\n"
           "                        result shows (once; with --exit-after-match the run ends after the "
           "rematch)\n"
           "  --slow-load S         load the online scene S seconds late, like a slow device (tests)\n"
           "  --help                show this text\n";
}

// Parsing starts at the first element, so args must not include the program name. Fields without
// an option keep what o held before, and a repeated option overwrites its earlier value. On
// failure o keeps whatever was already read, so it is meant for use only after true. A help flag
// does not end parsing: a later bad option still fails.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            // An empty value is refused because an empty string in Options means that the option
            // was not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            // Moves the outer loop's index too, so the value is not read again as an option.
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--novice")
            o.novice = true;
        else if (a == "--exit-after-match")
            o.exitAfterMatch = true;
        else if (a == "--list-levels")
            o.listLevels = true;
        else if (a == "--host")
            o.host = true;
        else if (a == "--search")
            o.search = true;
        else if (a == "--online-bot")
            o.onlineBot = o.headless = true;
        else if (a == "--server") {
            if (!value(o.server)) return false;
            auto colon = o.server.rfind(':');
            std::uint64_t port = 0;
            // Splits at the last colon and stores the text whole; the port is parsed only to check
            // it. The npos test must come before substr, since npos + 1 wraps to 0 and would pass
            // the entire string as the port.
            if (colon == std::string::npos || colon == 0 || !ToU64(o.server.substr(colon + 1), port) ||
                port < 1 || port > 65535) {
                error = "--server needs HOST:PORT with a port from 1 to 65535, not \"" + o.server + "\"";
                return false;
            }
        } else if (a == "--join") {
            if (!value(o.join)) return false;
        } else if (a == "--lives") {
            std::uint64_t n = 0;
            if (!value(v)) return false;
            // Zero is refused because 0 in Options stands for the planet's own number of lives.
            if (!ToU64(v, n) || n < 1 || n > 9) {
                error = "--lives needs a whole number from 1 to 9, not \"" + v + "\"";
                return false;
            }
            o.lives = static_cast<int>(n);
        } else if (a == "--level") {
            if (!value(o.level)) return false;
        } else if (a == "--level-file") {
            if (!value(o.levelFile)) return false;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--input") {
            if (!value(o.inputScript)) return false;
        } else if (a == "--record") {
            if (!value(o.recordScript)) return false;
        } else if (a == "--max-seconds") {
            double d;
            if (!value(v)) return false;
            if (!ToDouble(v, d) || d < 0) {
                error = "--max-seconds needs a number of seconds >= 0, not \"" + v + "\"";
                return false;
            }
            // The field is optional, so a limit of 0 seconds stays distinct from no limit.
            o.maxSeconds = d;
        } else if (a == "--at") {
            if (!value(v)) return false;
            if (!ToDouble(v, o.screenshotAt) || o.screenshotAt < 0) {
                error = "--at needs a game time in seconds >= 0, not \"" + v + "\"";
                return false;
            }
            // Lets the check after the loop tell "--at 0" from a missing --at, as both leave the
            // time at 0.
            o.screenshotAtGiven = true;
        } else if (a == "--rematch" || a == "--slow-load") {
            double d;
            if (!value(v)) return false;
            // Negative numbers must not get through: a negative rematchDelay means that the button
            // is never pressed.
            if (!ToDouble(v, d) || d < 0 || d > 600) {
                error = a + " needs a number of seconds from 0 to 600, not \"" + v + "\"";
                return false;
            }
            (a == "--rematch" ? o.rematchDelay : o.slowLoad) = d;
        } else if (a == "--net-sim") {
            if (!value(o.netSim)) return false;  // the network client checks the numbers
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ToU64(v, o.seed)) {
                error = "--seed needs a whole number >= 0, not \"" + v + "\"";
                return false;
            }
            // Records that a seed was named, since "--seed 0" leaves the same number as the
            // default.
            o.seedGiven = true;
        } else if (a == "--size") {
            if (!value(v)) return false;
            auto x = v.find('x');
            std::uint64_t w = 0, h = 0;
            // "800x600" splits into 800 and 600. With "800x600x2" the second part is "600x2",
            // which ToU64 refuses. The limits are tested on the 64-bit values, so the casts to int
            // below cannot overflow.
            if (x == std::string::npos || !ToU64(v.substr(0, x), w) || !ToU64(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT between 64 and 8192, not \"" + v + "\"";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            // Plain words without dashes end up here as well, since no positional arguments are
            // accepted.
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // Combinations are checked after the loop so that the order of the arguments does not matter.
    if (!o.level.empty() && !o.levelFile.empty()) {
        error = "--level and --level-file name two levels; give one";
        return false;
    }
    // A level without --scene passes, and o.scene stays empty; only a different scene named
    // outright is a conflict.
    if ((!o.level.empty() || !o.levelFile.empty()) && !o.scene.empty() && o.scene != "FightTraining") {
        error = "--level and --level-file play in the scene FightTraining, not \"" + o.scene + "\"";
        return false;
    }
    // The reverse is allowed: --screenshot alone keeps the time at its default of 0.
    if (o.screenshotAtGiven && o.screenshot.empty()) {
        error = "--at needs --screenshot FILE";
        return false;
    }
    return true;
}

}  // namespace platform
