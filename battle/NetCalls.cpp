/*
 * Decides whether a remote call that has arrived may run, by comparing the sender of the current
 * call with the room's master client or the receiving object's owner. The three From checks first
 * ask Checked, which lets local play and this peer's own calls through, then compare player
 * numbers and log a refusal through Dropped. They read the sender of the call now running, so a
 * remote method asks them before it changes anything.
 */
#include "battle/NetCalls.h"

#include "battle/MatchContext.h"
#include "platform/core/Log.h"

namespace battle::net {

namespace {

Network& NetOf(const platform::Component& c) { return c.engine().Service<Network>(); }

void Dropped(const platform::Component& receiver, const char* method, const char* rule) {
    const int sender = NetOf(receiver).CallSender().actorNumber;
    platform::LogWarning("network: dropped '" + std::string(method) + "' on '" + receiver.object()->name +
                         "' from player " + std::to_string(sender) + ": " + rule);
}

}  // namespace

bool Owns(const platform::Object* obj) {
    // Null counts as owned too, and is tested first because the engine is reached through the
    // object.
    if (!obj || !obj->engine().Service<Network>().InRoom()) return true;
    auto* v = obj->GetComponent<platform::net::NetworkView>();
    return !v || v->IsMine();
}

platform::Object* NetObjectOf(platform::Object* obj) {
    // The walk starts at obj itself, so a part with its own view is preferred to its parents.
    for (platform::Object* o = obj; o; o = o->Parent())
        if (o->GetComponent<platform::net::NetworkView>()) return o;
    return nullptr;
}

int OwnerOf(const platform::Object* obj) {
    Network& n = obj ? obj->engine().Service<Network>() : Net();
    auto* v = obj ? obj->GetComponent<platform::net::NetworkView>() : nullptr;
    // Owner 0 and a missing view both fall back to the master client, so FromOwner then accepts
    // the master's calls for such an object.
    if (!v || v->Owner() == 0) return n.MasterClient().actorNumber;
    return v->Owner();
}

namespace {

bool Checked(const platform::Component& receiver) {
    // Local play, and calls this peer's own code runs (directly or as a call to all, which
    // runs here at once), need no check: only what arrives from another peer does.
    Network& n = NetOf(receiver);
    return n.InRoom() && !MatchContext::IsLocal(receiver.engine()) && !n.CallSender().isLocal;
}

}  // namespace

bool FromMaster(const platform::Component& receiver, const char* method) {
    if (!Checked(receiver)) return true;
    Network& n = NetOf(receiver);
    if (n.CallSender().actorNumber == n.MasterClient().actorNumber) return true;
    Dropped(receiver, method, "only the master client sends it");
    return false;
}

bool FromOwner(const platform::Component& receiver, const char* method) {
    if (!Checked(receiver)) return true;
    if (NetOf(receiver).CallSender().actorNumber == OwnerOf(receiver.object())) return true;
    Dropped(receiver, method, "only the object's owner sends it");
    return false;
}

bool FromOwnerOrMaster(const platform::Component& receiver, const char* method) {
    if (!Checked(receiver)) return true;
    Network& n = NetOf(receiver);
    const int sender = n.CallSender().actorNumber;
    if (sender == OwnerOf(receiver.object()) || sender == n.MasterClient().actorNumber) return true;
    Dropped(receiver, method, "only the object's owner or the master client sends it");
    return false;
}

}  // namespace battle::net
