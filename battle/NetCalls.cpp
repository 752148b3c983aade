#include "battle/NetCalls.h"

#include "battle/MatchContext.h"
#include "platform/core/Log.h"

namespace battle::net {

namespace {

void Dropped(const platform::Component& receiver, const char* method, const char* rule) {
    const int sender = Net().CallSender().actorNumber;
    platform::LogWarning("network: dropped '" + std::string(method) + "' on '" + receiver.object()->name +
                         "' from player " + std::to_string(sender) + ": " + rule);
}

}  // namespace

bool Owns(const platform::Object* obj) {
    if (!obj || !InRoom()) return true;
    auto* v = obj->GetComponent<platform::net::NetworkView>();
    return !v || v->IsMine();
}

int OwnerOf(const platform::Object* obj) {
    Network& n = Net();
    auto* v = obj ? obj->GetComponent<platform::net::NetworkView>() : nullptr;
    if (!v || v->Owner() == 0) return n.MasterClient().actorNumber;
    return v->Owner();
}

bool Checked() {
    // Local play, and calls this peer's own code runs (directly or as a call to all, which
    // runs here at once), need no check: only what arrives from another peer does.
    return InRoom() && !MatchContext::IsLocal(platform::Engine::Current()) && !Net().CallSender().isLocal;
}

bool FromMaster(const platform::Component& receiver, const char* method) {
    if (!Checked()) return true;
    Network& n = Net();
    if (n.CallSender().actorNumber == n.MasterClient().actorNumber) return true;
    Dropped(receiver, method, "only the master client sends it");
    return false;
}

bool FromOwner(const platform::Component& receiver, const char* method) {
    if (!Checked()) return true;
    if (Net().CallSender().actorNumber == OwnerOf(receiver.object())) return true;
    Dropped(receiver, method, "only the object's owner sends it");
    return false;
}

}  // namespace battle::net
