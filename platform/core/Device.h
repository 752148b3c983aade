// The device as game code sees it: whether the screen may dim. The window connects the hook;
// headless runs and tests leave it unset (nothing happens).
#pragma once

#include <functional>

namespace platform {

struct Device {
    /// true: the screen never dims (a match runs); false: the system's own setting.
    static inline std::function<void(bool)> keepScreenOn;
    static void KeepScreenOn(bool on) {
        if (keepScreenOn) keepScreenOn(on);
    }
};

}  // namespace platform
