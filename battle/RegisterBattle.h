// Registers the battle core's components under their own names.
#pragma once

namespace platform {
class ComponentRegistry;
}

void RegisterBattleComponents(platform::ComponentRegistry& r);
