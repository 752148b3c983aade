/*
 * Two stateless checks that GameWindow's constructor makes around creating the renderer, the first
 * from the environment alone, the second from the driver SDL ended up with; a non-empty result
 * becomes the exception that stops start-up.
 */
#include "platform/app/DisplayCheck.h"

#include <cstring>

namespace platform {

std::string NoDisplayReason(const char* (*getenv)(const char*)) {
    auto set = [getenv](const char* name) {
        const char* v = getenv(name);
        // A variable set to an empty string counts as unset.
        return v && *v;
    };
    // An explicit driver (offscreen for tests, kmsdrm on a console) is the user's choice.
    if (set("SDL_VIDEODRIVER")) return {};
#if defined(__linux__) || defined(__FreeBSD__)
    // Either one is enough, since SDL can open its window through X11 or Wayland.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return "no display to open the game window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "run with --headless to play without a window";
#endif
    return {};
}

std::string DisplayNotAnswering(const char* driver, const char* (*getenv)(const char*)) {
    const char* chosen = getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return {};
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return {};
    std::string which;
    // DISPLAY=:0 alone gives "DISPLAY=:0"; with both set, the Wayland one comes first, joined by "
    // or ".
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* v = getenv(name); v && *v)
            which += std::string(which.empty() ? "" : " or ") + name + "=" + v;
    return "the display " + (which.empty() ? std::string("of this session") : which) +
           " does not answer, so the game window cannot open; run with --headless to play without a window";
}

}  // namespace platform
