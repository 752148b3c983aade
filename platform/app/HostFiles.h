// The player's files as this build's host offers them (see DeviceFiles): a web page has its
// own; the desktop none, its player reaches the data folder.
#pragma once

#include <memory>

#include "platform/core/Device.h"

namespace platform {

/// This build's DeviceFiles for the window to install; null when the host offers none.
std::shared_ptr<DeviceFiles> MakeHostFiles();

}  // namespace platform
