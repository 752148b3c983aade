/*
 * Keeps the desktop window drawing at its own size, whatever the screen's density.
 */
#include "platform/app/HostScreen.h"

namespace platform {

bool HostDrawsAtPixelDensity() { return false; }

}  // namespace platform
