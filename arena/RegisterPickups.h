// Registers the pickup, visitor, drone and absorber components and connects the planet's
// skill seam to the drone and absorber.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace arena {

/// The pickups and visitors, with the battle's below them.
void RegisterPickupComponents(platform::ComponentRegistry& r);

}  // namespace arena
