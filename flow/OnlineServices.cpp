/*
 * Runs a room service inside the game's own process and handles what the command line asks of a
 * run; a request to leave is only recorded, and Update acts on it once the Lobby scene is current.
 */
#include "flow/OnlineServices.h"

#include "flow/GameOptions.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "server/EmbeddedService.h"

namespace flow {

OnlineSession::OnlineSession(platform::Engine& e) : engine_(e) {}

OnlineSession::~OnlineSession() = default;

bool OnlineSession::ServeHereIfFree(const std::string& host, std::uint16_t port) {
    if (local_) return true;
    if (host != "127.0.0.1" && host != "localhost") return false;
    std::string why;
    local_ = server::EmbeddedService::Start(port, why);
    // A held port: somebody there answers, or nobody does (reported later).
    if (!local_) return false;
    // Pumped between frames with the network client, before it.
    engine_.beforeFrame.Connect(
        life_, [s = local_.get()] { s->Pump(); }, platform::Engine::kServicePump);
    platform::LogInfo("serving \"This computer\" on 127.0.0.1:" + std::to_string(port));
    return true;
}

int CommandLineDriver::RematchesLeft() {
    // The -1 is replaced at the first question: a rematchDelay of 0 or more grants one press, so
    // TakeRematch succeeds once and then returns false.
    if (rematchesLeft_ < 0) rematchesLeft_ = GameOptions::Of(engine_).rematchDelay >= 0 ? 1 : 0;
    return rematchesLeft_;
}

bool CommandLineDriver::TakeRematch() {
    if (RematchesLeft() == 0) return false;
    --rematchesLeft_;
    return true;
}

void CommandLineDriver::ExitInLobby(bool failed) {
    exitInLobby_ = true;
    if (failed) exitCode_ = 1;
}

void CommandLineDriver::Update(bool servesHere) {
    if (!exitInLobby_ || engine_.SceneName() != "Lobby") return;
    // The deadline is set once, on the first Lobby frame: set at 20.0 s, it lets the game quit
    // from 21.0 s on.
    if (servesHere && exitAt_ == 0) exitAt_ = engine_.RealTime() + 1.0;
    if (servesHere && engine_.RealTime() < exitAt_) return;
    exitInLobby_ = false;
    engine_.exitCode = exitCode_;
    engine_.quitRequested = true;
}

}  // namespace flow
