/*
 * Passes the screen request to the given engine's own DeviceScreen.
 */
#include "platform/core/Device.h"

#include "platform/core/Installed.h"

namespace platform {

void Device::KeepScreenOn(Engine& e, bool on) { Use<DeviceScreen>(e).KeepOn(on); }

}  // namespace platform
