// The native game's transport. A build with another transport links its own definition.
#include "platform/net/enet/EnetTransport.h"

namespace platform::net {

std::unique_ptr<Transport> MakeDefaultTransport() { return MakeEnetTransport(); }

TransportHome DefaultTransportHome() { return {}; }

}  // namespace platform::net
