// Registers every component the game's data can name: the engine's view and interface
// components and each game subsystem's own. Call once before the first scene loads (calling
// again is harmless). Every engine that runs the game then gets its engine-wide services
// with InstallGameServices (the components install theirs when they wake).
#pragma once

namespace platform {
class Engine;
}

namespace menu {

void RegisterGameComponents();
void InstallGameServices(platform::Engine& e);

}  // namespace menu
