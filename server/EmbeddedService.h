// The room service run inside a game ("This computer"): a node of its own on a loopback port,
// with no region. The game reaches it only through this facade, which shows no type of the
// transport beneath: start it, pump it between frames, stop it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace server {

class EmbeddedService {
  public:
    /// Serves on 127.0.0.1:port (0: a free port, see Port()). Null with the reason when it
    /// cannot, most often because the port is held (somebody there answers, or nobody does).
    static std::unique_ptr<EmbeddedService> Start(std::uint16_t port, std::string& error);
    /// Stops (see Stop).
    ~EmbeddedService();
    EmbeddedService(const EmbeddedService&) = delete;
    EmbeddedService& operator=(const EmbeddedService&) = delete;

    /// Serves what has arrived, without waiting.
    void Pump();
    /// Tells the players the node is going away and closes it; Pump does nothing afterwards.
    void Stop();
    bool Running() const;
    std::uint16_t Port() const;

  private:
    struct Impl;
    explicit EmbeddedService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
