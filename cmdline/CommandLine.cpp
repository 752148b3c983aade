/*
 * Wraps CLI11 so that a program learns from its command line either an exit code or that it should
 * run. Setup prepares the app and has to come before the program adds its options. Parse then
 * scans the words for missing values, lets CLI11 run the option callbacks, and turns its
 * exceptions and any leftover words into one-line messages through BadUsage. Help builds its text
 * from the options registered on the app, so a new option needs no change here.
 */
#include "cmdline/CommandLine.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "spinshot/Version.h"

namespace cmdline {

namespace {
constexpr std::size_t kColumn = 24;

class HelpFormatter : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        return Help(*app);
    }
};

std::string OptionLine(const CLI::Option& o) {
    std::string name = o.get_name(false, true);
    // "-h,--help": the long name only.
    if (auto comma = name.rfind(','); comma != std::string::npos) name = name.substr(comma + 1);
    std::string head = "  " + name;
    if (o.get_expected_min() > 0 && !o.get_type_name().empty()) head += " " + o.get_type_name();
    // Pads to kColumn: "  --seed N" has 10 characters and gets 14 blanks. A head of 23 or more
    // gets one blank, so that name and description stay apart.
    head += std::string(head.size() + 1 < kColumn ? kColumn - head.size() : 1, ' ');
    std::string text = o.get_description();
    if (!o.get_default_str().empty()) text += " (default " + o.get_default_str() + ")";
    std::string line = head;
    for (char c : text) {
        line += c;
        if (c == '\n') line += std::string(kColumn, ' ');
    }
    return line + "\n";
}
}  // namespace

void Setup(CLI::App& app, const std::string& program) {
    app.name(program);
    app.set_help_flag("-h,--help", "show this text");
    app.set_version_flag("--version", program + " " + SPINSHOT_VERSION, "print the version and exit");
    // Options copy these defaults when they are added, so the policy reaches only those added
    // after this line.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown words then stay in app.remaining() instead of raising CLI11's own error, and Parse
    // words the message.
    app.allow_extras();
    app.allow_config_extras(CLI::config_extras_mode::error);  // a key of a configuration file no option has
    app.formatter(std::make_shared<HelpFormatter>());
}

std::string Help(const CLI::App& app) {
    std::string out = "usage: " + app.get_name() + " [options]\n";
    const CLI::Option* help = app.get_help_ptr();
    const CLI::Option* version = app.get_option_no_throw("--version");
    for (const CLI::Option* o : app.get_options())
        if (o != help && o != version) out += OptionLine(*o);
    if (version) out += OptionLine(*version);
    if (help) out += OptionLine(*help);
    return out;
}

// ValidationError is a ParseError but neither of the two kinds Parse rewords, so it ends in the
// last catch there, which prints the message unchanged.
void Reject(const std::string& message) { throw CLI::ValidationError(message); }

int BadUsage(const CLI::App& app, const std::string& message, std::ostream& err) {
    err << app.get_name() << ": " << message << "\n";
    return kBadUsage;
}

std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    // CLI11 gives an option its value whatever the next word is: "--join --headless" would join
    // the room "--headless". A value that starts with "--" is written "--join=--x".
    for (std::size_t i = 0; i < args.size(); ++i) {
        const CLI::Option* o = args[i].rfind("--", 0) == 0 ? app.get_option_no_throw(args[i]) : nullptr;
        if (!o || o->get_expected_min() == 0) continue;
        // A single dash passes: in "--seed -1" the option's own check judges "-1".
        if (i + 1 == args.size() || (args[i + 1].size() > 2 && args[i + 1].rfind("--", 0) == 0))
            return BadUsage(app, args[i] + " needs a value", err);
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads from the back
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << Help(app);
        return kDone;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return kDone;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--join: 1 required TEXT missing": the option's name comes first.
        const std::string what = e.what();
        const auto colon = what.find(':');
        if (colon != std::string::npos && what.find(" missing", colon) != std::string::npos)
            return BadUsage(app, what.substr(0, colon) + " needs a value", err);
        return BadUsage(app, what, err);
    } catch (const CLI::ConversionError& e) {
        // "Could not convert: --port = abc"
        const std::string what = e.what(), head = "Could not convert: ";
        // The first " = " ends the name, so the example becomes: --port cannot take "abc" (see
        // --help).
        const auto eq = what.find(" = ");
        if (what.rfind(head, 0) == 0 && eq != std::string::npos)
            return BadUsage(app,
                            what.substr(head.size(), eq - head.size()) + " cannot take \"" +
                                what.substr(eq + 3) + "\" (see --help)",
                            err);
        return BadUsage(app, what, err);
    } catch (const CLI::ParseError& e) {
        // The base class has to be caught last: the help and version exceptions derive from it too
        // and would end as bad usage.
        return BadUsage(app, e.what(), err);
    }
    // The option callbacks have already run here, so their targets are filled even when a leftover
    // word ends the program.
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
        const std::string& a = extra.front();
        if (a.size() > 1 && a[0] == '-')
            return BadUsage(app, "unknown option \"" + a + "\" (see --help)", err);
        return BadUsage(app, "unexpected argument \"" + a + "\" (see --help)", err);
    }
    return std::nullopt;
}

}  // namespace cmdline
