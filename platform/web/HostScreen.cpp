// A page draws at the device's pixels: a phone's canvas is its CSS size times the device pixel
// ratio, so text and edges are as sharp as the screen.
#include "platform/app/HostScreen.h"

namespace platform {

bool HostDrawsAtPixelDensity() { return true; }

}  // namespace platform
