#include "arena/Shreder.h"

#include "arena/BaseAsteroid.h"
#include "arena/Shredable.h"
#include "battle/MatchContext.h"
#include "platform/core/Physics.h"

namespace arena {

void Shreder::OnTriggerEnter2D(platform::Collider2D& other) {
    // Local play has one device and no owners: the boundary acts there.
    // online: only where the boundary's network object is owned locally (online match).
    if (!battle::MatchContext::IsLocal(engine())) return;
    platform::Object* o = other.object();
    if (!o || o->IsDestroying()) return;
    // The first removable component the object carries decides.
    if (auto* s = o->GetComponent<IShredable>()) s->DestroySelf();
}

}  // namespace arena
