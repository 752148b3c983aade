// Registers every component the game's data can name: the menus' list, which registers each
// layer below it (flow, progress, arena, battle, the engine's). Call once before the first
// scene loads (calling again is harmless); a test of one layer calls that layer's function. Every engine that
// runs the game then gets its engine-wide services with InstallGameServices (the components install theirs
// when they wake).
#pragma once

namespace platform {
class Engine;
}

namespace menu {

void RegisterGameComponents();
void InstallGameServices(platform::Engine& e);

}  // namespace menu
