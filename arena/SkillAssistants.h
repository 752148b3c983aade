// The planet's side of the drone-defence and selective-gravity skills: which planets get the
// assistants (AssignSkills), switching on the absorber (SkillEnableAbsorber) and creating the
// drone (CreateBotDefender). The planet reaches them through its skill seam; the arena
// installs them with RegisterPickupComponents.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {
class Object;
class Engine;
}  // namespace platform
namespace battle {
class BattlePlanet;
}

namespace arena {

class BotDefender;

/// The absorber a planet gets when its template carries none.
inline constexpr const char* kAbsorberTemplate = "Skills/Absorber";

/// Planet set-up: outside campaign levels, a human planet gets the skills placed in this
/// device's sockets.
void AssignSkills(battle::BattlePlanet& planet);
void SkillEnableAbsorber(battle::BattlePlanet& planet);
/// Creates the planet's drone at its first drone point; null when the planet has no drone
/// points or its drone template is unusable (reported once).
BotDefender* CreateBotDefender(battle::BattlePlanet& planet);
/// The absorber's transit layer follows the planet's layer.
void SetAbsorberLayer(battle::BattlePlanet& planet, int layer);

/// Makes the drone and the absorber engine e's PlanetSkills (the battle asks for them when a
/// planet is set up and when its layer changes).
void InstallSkillAssistants(platform::Engine& e);

/// The planet's drone patrol points, in template order.
std::vector<platform::Object*> DroneRoutePoints(battle::BattlePlanet& planet);

/// What is wrong with a drone template ("" when it is usable): it must exist, carry a
/// BotDefender whose botCollider is a BotCollider with a collider on the layer "botcollider".
std::string CheckDroneTemplate(platform::Engine& e, const std::string& path);

}  // namespace arena
