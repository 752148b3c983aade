/*
 * Answers who owns an object, and creates or removes objects of the match. Ownership is read from
 * the NetworkView on the object, while Spawn and Remove let MatchContext::IsLocal choose between
 * the engine and its Network service.
 */
#include "battle/NetCalls.h"

namespace battle::net {

bool Owns(const platform::Object* obj) {
    // Null is tested first because the room is reached through obj's engine; a null object counts
    // as owned.
    if (!obj || !obj->engine().Service<Network>().InRoom()) return true;
    auto* v = obj->GetComponent<platform::net::NetworkView>();
    return !v || v->IsMine();
}

platform::Object* NetObjectOf(platform::Object* obj) {
    for (platform::Object* o = obj; o; o = o->Parent())
        if (o->GetComponent<platform::net::NetworkView>()) return o;
    return nullptr;
}

int OwnerOf(const platform::Object* obj) {
    // A null object has no engine to ask, so the current one supplies the master client's number.
    Network& n = obj ? obj->engine().Service<Network>() : Net();
    auto* v = obj ? obj->GetComponent<platform::net::NetworkView>() : nullptr;
    if (!v || v->Owner() == 0) return n.MasterClient().actorNumber;
    return v->Owner();
}

platform::Object* Spawn(platform::Engine& e, const std::string& path, platform::Vec3 position,
                        float rotationDeg) {
    return MatchContext::IsLocal(e) ? e.Instantiate(path, position, rotationDeg)
                                    : e.Service<Network>().Instantiate(path, position, rotationDeg);
}

void Remove(platform::Object* obj) {
    if (!obj) return;
    if (MatchContext::IsLocal(obj->engine()))
        obj->engine().Destroy(obj);
    else
        obj->engine().Service<Network>().Destroy(obj);
}

}  // namespace battle::net
