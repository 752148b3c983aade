// The screen as this build's host has it: a web page draws at the device's pixels (its
// window's size is in CSS pixels); the desktop draws at the window's own size.
#pragma once

namespace platform {

/// Whether the window should draw at the screen's pixel density (SDL_WINDOW_ALLOW_HIGHDPI).
bool HostDrawsAtPixelDensity();

}  // namespace platform
