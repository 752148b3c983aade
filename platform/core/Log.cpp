/*
 * Writes each message as one line on standard error. The current engine, when there is one,
 * decides whether info is shown and remembers which once-only warnings it has already printed.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <set>
#include <string>

#include "platform/core/Engine.h"

namespace platform {

namespace {
void Print(const char* level, std::string_view msg) {
    // The length is passed explicitly because a string_view need not end in a NUL byte.
    std::fprintf(stderr, "spinshot: %s%.*s\n", level, static_cast<int>(msg.size()), msg.data());
}
// The warnings an engine has printed once.
struct WarnedOnce {
    explicit WarnedOnce(Engine&) {}
    std::set<std::string, std::less<>> seen;
};
}  // namespace

void LogError(std::string_view msg) { Print("error: ", msg); }
void LogWarning(std::string_view msg) { Print("warning: ", msg); }
void LogInfo(std::string_view msg) {
    if (Verbose()) Print("", msg);
}
void LogWarningOnce(std::string_view msg) {
    Engine* e = Engine::CurrentOrNull();
    if (!e || e->Service<WarnedOnce>().seen.emplace(msg).second) LogWarning(msg);
}
bool Verbose() {
    const Engine* e = Engine::CurrentOrNull();
    return e && e->Config().verbose;
}

}  // namespace platform
