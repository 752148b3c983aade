#include "platform/app/DisplayCheck.h"

namespace platform {

std::string NoDisplayReason(const char* (*getenv)(const char*)) {
    auto set = [getenv](const char* name) {
        const char* v = getenv(name);
        return v && *v;
    };
    // An explicit driver (offscreen for tests, kmsdrm on a console) is the user's choice.
    if (set("SDL_VIDEODRIVER")) return {};
#if defined(__linux__) || defined(__FreeBSD__)
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return "no display to open the game window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "run with --headless to play without a window";
#endif
    return {};
}

}  // namespace platform
