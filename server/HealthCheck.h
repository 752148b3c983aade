// `spinshot-server --check HOST:PORT`: asks a node for its status over ENet.
#pragma once

#include <optional>
#include <string>

#include "protocol/Protocol.h"

namespace server {

/// The node's status, or nothing when it does not answer within timeoutMs.
std::optional<proto::Status> CheckNode(const std::string& host, unsigned short port, int timeoutMs,
                                       std::string& error);

}  // namespace server
