/*
 * Writes each message as one prefixed line to standard error; errors and warnings always print,
 * while info waits for the process-wide verbose flag.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <set>
#include <string>

namespace platform {

namespace {
bool g_verbose = false;
void Print(const char* level, std::string_view msg) {
    // A string_view need not end in a null, so its length is passed along.
    std::fprintf(stderr, "spinshot: %s%.*s\n", level, static_cast<int>(msg.size()), msg.data());
}
}  // namespace

void LogError(std::string_view msg) { Print("error: ", msg); }
void LogWarning(std::string_view msg) { Print("warning: ", msg); }
void LogInfo(std::string_view msg) {
    if (g_verbose) Print("", msg);
}
void LogWarningOnce(std::string_view msg) {
    static std::set<std::string> seen;
    if (seen.insert(std::string(msg)).second) LogWarning(msg);
}
void SetVerbose(bool v) { g_verbose = v; }
bool Verbose() { return g_verbose; }

}  // namespace platform
