// The game's command line: the runner's options (platform::Options), the game's own
// (GameOptions) and the commands that end at once (--help, --version, --list-levels).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "flow/GameOptions.h"
#include "platform/core/Options.h"

namespace flow {

struct CommandLine {
    platform::Options run;
    GameOptions game;
    bool listLevels = false;  // --list-levels: print the campaign levels and exit
};

/// Parses the words after the program's name (argv, or the page's query in a browser) into
/// out. nullopt: run the game. Else the exit code: 0 after --help or --version (printed on
/// text), 2 after a bad command line (one line "spinshot: MESSAGE" on err).
std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& out,
                                    std::ostream& text, std::ostream& err);

}  // namespace flow
