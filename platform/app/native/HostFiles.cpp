/*
 * Answers null on the desktop, so the window has no DeviceFiles to install.
 */
#include "platform/app/HostFiles.h"

namespace platform {

std::shared_ptr<DeviceFiles> MakeHostFiles() { return nullptr; }

}  // namespace platform
