// The room service inside a web page: a page can listen on no port, so "This computer" is
// never served there and Start says why.
#include "server/EmbeddedService.h"

namespace server {

struct EmbeddedService::Impl {};

std::unique_ptr<EmbeddedService> EmbeddedService::Start(std::uint16_t, std::string& error) {
    error = "a web page cannot serve a room: host it from the desktop game";
    return nullptr;
}

EmbeddedService::EmbeddedService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EmbeddedService::~EmbeddedService() = default;
void EmbeddedService::Pump() {}
void EmbeddedService::Stop() {}
bool EmbeddedService::Running() const { return false; }
std::uint16_t EmbeddedService::Port() const { return 0; }

}  // namespace server
