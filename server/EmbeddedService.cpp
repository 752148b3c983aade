/*
 * Hosts a RoomServer on loopback inside the calling process, with an in-memory LocalDirectory
 * behind it. Start either hands back a running service or turns the exception into the error text,
 * and the owner then drives the server through Pump. The server pointer in Impl doubles as the
 * running state: once Stop empties it, the other methods find it null.
 */
#include "server/EmbeddedService.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

#include "server/RoomServer.h"

namespace server {

struct EmbeddedService::Impl {
    std::unique_ptr<RoomServer> server;
};

std::unique_ptr<EmbeddedService> EmbeddedService::Start(std::uint16_t port, std::string& error) {
    ServerConfig cfg;
    cfg.bind = "127.0.0.1";
    cfg.port = port;
    try {
        // The room service logs to standard error, where the game's own messages go.
        if (!spdlog::get("room-service")) {
            // spdlog throws when a logger name is registered twice, so a second Start in one
            // process must reuse the first.
            auto logger = spdlog::stderr_color_mt("room-service");
            logger->set_level(spdlog::level::warn);
            spdlog::set_default_logger(logger);
        }
        auto impl = std::make_unique<Impl>();
        impl->server = std::make_unique<RoomServer>(cfg, std::make_unique<LocalDirectory>());
        return std::unique_ptr<EmbeddedService>(new EmbeddedService(std::move(impl)));
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

EmbeddedService::EmbeddedService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EmbeddedService::~EmbeddedService() { Stop(); }

void EmbeddedService::Pump() {
    if (impl_->server) impl_->server->Poll(0);
}

void EmbeddedService::Stop() { impl_->server.reset(); }

bool EmbeddedService::Running() const { return impl_->server != nullptr; }

std::uint16_t EmbeddedService::Port() const { return impl_->server ? impl_->server->Port() : 0; }

}  // namespace server
