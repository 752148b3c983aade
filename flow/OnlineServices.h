// What the game adds to the flow controller's online duties, beyond the fields the match's
// rules name: each is a per-engine service of its own (engine.Service<T>()), so that
// NetworkManager keeps the written state and a new addition gets a service, not a flag.
//
//   OnlineSession      the connection's own state: "This computer" served here, the
//                      application in the background, a reconnection on its way, a cut-off
//                      match waiting for its outcome.
//   SearchRetry        the search's second chances when the opponent it found went away.
//   CommandLineDriver  what the command line asks of a run: its online action once, the
//                      rematch presses (--rematch), leaving once back in the menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Ref.h"

namespace platform {
class Engine;
}
namespace server {
class EmbeddedService;
}

namespace flow {

class OnlineSession {
  public:
    explicit OnlineSession(platform::Engine& e);
    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    /// Serves the room service here ("This computer") on 127.0.0.1:port when host is this
    /// machine and nothing holds the port; it is pumped between frames before the network
    /// client. True when it is served here (now or already).
    bool ServeHereIfFree(const std::string& host, std::uint16_t port);
    bool ServesHere() const { return local_ != nullptr; }

    /// The application is in the background: it stays away from the room service.
    bool appPaused = false;
    /// A connection attempt is already planned (ReconnectLater runs).
    bool reconnectPending = false;
    /// The link was cut during an online match (or at its end): the room service is asked how
    /// the match ended before this peer settles on a result or on "connection lost".
    bool settling = false;

  private:
    platform::Engine& engine_;
    std::shared_ptr<platform::LifeToken> life_ = std::make_shared<platform::LifeToken>();
    std::unique_ptr<server::EmbeddedService> local_;
};

class SearchRetry {
  public:
    explicit SearchRetry(platform::Engine&) {}

    /// How often one search may start again because the opponent it found went away before
    /// the match began (two searchers' room moves cross); then it ends alone.
    static constexpr int kRetries = 3;
    /// The running online match was found by the search.
    bool matchFromSearch = false;
    /// Retries taken by the search the player started last.
    int taken = 0;
    /// The menu starts the search again once the lobby is reached.
    bool againInLobby = false;
    /// Takes one retry; false once they are used up.
    bool Take() { return ++taken <= kRetries; }
};

class CommandLineDriver {
  public:
    explicit CommandLineDriver(platform::Engine& e) : engine_(e) {}

    /// The online action the command line asked for (--host, --join, --search) was taken.
    bool actionDone = false;
    /// --rematch: whether the result screen should still press its rematch button once (and
    /// takes that press).
    bool TakeRematch();
    /// Rematch presses left (reads the options the first time).
    int RematchesLeft();
    /// Quits once the menu ("Lobby") is back; failed makes the exit status 1 (it stays 1).
    void ExitInLobby(bool failed = false);
    bool ExitingInLobby() const { return exitInLobby_; }
    /// Called each frame by the flow controller: quits when asked to and the menu is back (a
    /// game that serves "This computer" waits a second more, so that what it relays for the
    /// other player still reaches it).
    void Update(bool servesHere);

  private:
    platform::Engine& engine_;
    int rematchesLeft_ = -1;  // -1 until the options are read
    bool exitInLobby_ = false;
    int exitCode_ = 0;  // 1 once a failure asked to leave
    double exitAt_ = 0;
};

}  // namespace flow
