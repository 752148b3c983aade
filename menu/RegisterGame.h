// Registers every component the game's data can name: the engine's view and interface
// components and each game subsystem's own, and connects the subsystems' hooks. Call once
// before the first scene loads (calling again is harmless).
#pragma once

namespace menu {

void RegisterGameComponents();

}  // namespace menu
