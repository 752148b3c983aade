// Registers SaveManager and StatManager and connects the hooks through which the battle and
// the match flow reach them (SaveLinks, and the save-data hooks of the battle's MatchContext).
// Every hook answers as a fresh install would while no manager lives. Safe to call again.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace progress {

void RegisterSaveComponents(platform::ComponentRegistry& r);

}  // namespace progress
