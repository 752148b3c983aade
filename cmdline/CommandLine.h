// The command line of both programs, the game and the room service: one look for --help, one
// --version, the same messages and the same exit codes (0 done, 1 failed, 2 bad usage).
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cmdline {

/// Exit codes of both programs.
inline constexpr int kDone = 0, kFailed = 1, kBadUsage = 2;

/// An app named program (the name in every message) with --help and --version ("PROGRAM
/// VERSION"); repeating an option keeps the last value.
void Setup(CLI::App& app, const std::string& program);

/// Parses args (the words after the program's name). nullopt: run. Else the program ends with
/// the value: 0 after --help or --version (printed on out), 2 after a bad command line (one
/// line "PROGRAM: MESSAGE" on err).
std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);
/// For the checks a program makes after Parse: prints "PROGRAM: message" on err, returns 2.
int BadUsage(const CLI::App& app, const std::string& message, std::ostream& err);

/// Throw from an option's callback: Parse prints message as it is.
[[noreturn]] void Reject(const std::string& message);

/// "usage: PROGRAM [options]", then one line per option: "  --name TYPE" in a column of 24
/// and its description (a "\n" in it goes on under the description).
std::string Help(const CLI::App& app);

}  // namespace cmdline
