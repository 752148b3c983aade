// Registers the battle core's components under their own names.
#pragma once

namespace platform {
class ComponentRegistry;
}

/// The battle's components, and first the engine's (core, view, interface) it builds on.
void RegisterBattleComponents(platform::ComponentRegistry& r);
