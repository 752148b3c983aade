// The device as game code sees it: whether the screen may dim. Each engine asks its
// DeviceScreen, which the window installs; headless runs and tests leave it doing nothing.
#pragma once

namespace platform {

class Engine;

/// One engine's screen. Its own answer: nothing happens.
class DeviceScreen {
  public:
    virtual ~DeviceScreen() = default;
    /// true: the screen never dims (a match runs); false: the system's own setting.
    virtual void KeepOn(bool on) {}
};

/// Engine e's screen.
struct Device {
    static void KeepScreenOn(Engine& e, bool on);
};

}  // namespace platform
