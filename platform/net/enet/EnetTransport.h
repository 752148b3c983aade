// The ENet transport (UDP). Internal to platform/net: the game includes Transport.h only.
#pragma once

#include <memory>

#include "platform/net/Transport.h"

namespace platform::net {

std::unique_ptr<Transport> MakeEnetTransport();

}  // namespace platform::net
