// The page's transport: a WebSocket to the room service. A page listens on no port, so it
// serves no room itself; a page that spinshot-server served (the page's start-up found the
// service's mark on its own address) has that server as its room service.
#include <emscripten/emscripten.h>

#include "platform/net/web/WebSocketTransport.h"

namespace platform::net {

std::unique_ptr<Transport> MakeDefaultTransport() { return MakeWebSocketTransport(); }

TransportHome DefaultTransportHome() {
    TransportHome home;
    home.canServeRooms = false;
    home.roomService = emscripten_run_script_string("(Module.spinshot && Module.spinshot.roomService) || ''");
    return home;
}

}  // namespace platform::net
