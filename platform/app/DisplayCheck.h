// Whether a window can open at all, checked before the video system starts so that the player
// gets one clear line instead of the video drivers' own complaints.
#pragma once

#include <string>

namespace platform {

/// Empty when a display is reachable or a video driver was chosen explicitly; otherwise the
/// reason, for the player. getenv is the environment to read (tests pass their own).
std::string NoDisplayReason(const char* (*getenv)(const char*));
/// After the video system started on driver: empty when it reached the display; otherwise
/// (SDL fell back to a driver without a screen, which nobody asked for) the reason, naming
/// the display that did not answer.
std::string DisplayNotAnswering(const char* driver, const char* (*getenv)(const char*));

}  // namespace platform
