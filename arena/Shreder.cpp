#include "arena/Shreder.h"

#include "arena/BaseAsteroid.h"
#include "arena/Shredable.h"
#include "battle/MatchContext.h"
#include "platform/core/Physics.h"

namespace arena {

void Shreder::OnTriggerEnter2D(platform::Collider2D& other) {
    // Local play has one device; online the boundary is the master client's (a scene
    // object), and the objects' owners remove them for both peers.
    if (!battle::MatchContext::HasAuthority(engine())) return;
    platform::Object* o = other.object();
    if (!o || o->IsDestroying()) return;
    // The first removable component the object carries decides.
    if (auto* s = o->GetComponent<IShredable>()) s->DestroySelf();
}

}  // namespace arena
