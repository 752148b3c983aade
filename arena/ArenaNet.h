// How the arena's objects come and go in both kinds of play. In local play everything lives
// on the one device. Online the master client creates the hazards, visitors and pickups as
// network objects (a planet's owner its drone), every peer gets a copy at the same place,
// and only the creator removes them: the other peer's copy follows the owner's transform
// stream and disappears with the owner's removal.
#pragma once

#include <string>

#include "platform/core/Math.h"

namespace platform {
class Engine;
class Object;
}  // namespace platform

namespace arena {

/// Creates the template at path: here in local play, for every peer of the room online
/// (owned by this peer). Null when it cannot be made.
platform::Object* CreateForMatch(platform::Engine& e, const std::string& path, platform::Vec3 pos, float rot);

/// The copy of an object that another peer owns: it shows where the owner's stream puts it
/// and neither launches nor removes itself.
bool IsRemoteCopy(const platform::Object* obj);

/// Online, a copy of an object that only the master client makes (a hazard, a visitor, a
/// pickup) which another peer made (a modified client): logged as dropped and removed here.
/// True when it was refused; the caller stops there.
bool RefuseUnlessFromMaster(platform::Object* obj, const char* kind);

/// Removes obj for the match: here in local play; online for every peer when this peer owns
/// it (another peer's copy waits for its owner's removal).
void RemoveFromMatch(platform::Engine& e, platform::Object* obj);

}  // namespace arena
