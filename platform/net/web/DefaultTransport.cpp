// The page's transport. A web page opens no UDP socket, so the page has no online play until
// its WebSocket transport takes this one's place: every connection fails at once with words
// the online screens show.
#include "platform/net/Transport.h"

namespace platform::net {

namespace {

class NoTransport final : public Transport {
  public:
    bool Open(const std::string&, std::uint16_t, std::string& error) override {
        error = "online play is not in the browser yet: play it in the desktop game";
        return false;
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool IsConnected() const override { return false; }
    void Send(std::span<const std::uint8_t>, std::uint8_t) override {}
    void Poll(std::vector<TransportEvent>&) override {}
    std::uint32_t RoundTripMs() const override { return 0; }
};

}  // namespace

std::unique_ptr<Transport> MakeDefaultTransport() { return std::make_unique<NoTransport>(); }

}  // namespace platform::net
