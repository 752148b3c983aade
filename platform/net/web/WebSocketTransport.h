// The page's transport to the room service: a WebSocket (the service's --ws-port).
#pragma once

#include <memory>

#include "platform/net/Transport.h"

namespace platform::net {

std::unique_ptr<Transport> MakeWebSocketTransport();

}  // namespace platform::net
