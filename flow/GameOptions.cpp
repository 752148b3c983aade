/*
 * Keeps each engine's options in a service of that engine, which Set writes and Of reads.
 */
#include "flow/GameOptions.h"

#include <utility>

#include "platform/core/Engine.h"

namespace flow {

namespace {
struct EngineGameOptions {
    explicit EngineGameOptions(platform::Engine&) {}
    GameOptions options;
};
const GameOptions kDefaults;
}  // namespace

const GameOptions& GameOptions::Of(const platform::Engine& engine) {
    const auto* own = engine.FindService<EngineGameOptions>();
    // The reference points to the engine's own set or the shared defaults, so a later Set can
    // change it.
    return own ? own->options : kDefaults;
}
const GameOptions& GameOptions::Current() { return Of(platform::Engine::Current()); }
void GameOptions::Set(platform::Engine& engine, GameOptions options) {
    engine.Service<EngineGameOptions>().options = std::move(options);
}

}  // namespace flow
