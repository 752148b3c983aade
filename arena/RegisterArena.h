// Registers the arena's components and connects the battle's asteroid-attack bonus to the
// scene's hazard scheduler. Call once before the first scene loads (again is harmless).
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace arena {

/// The arena's components (asteroids, spawners, and the pickups), with the battle's below them.
void RegisterArenaComponents(platform::ComponentRegistry& r);

}  // namespace arena
