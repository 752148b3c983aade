/*
 * Routes creation and removal of match objects either to the engine or to the network. Local play,
 * and online play outside a room, use the engine directly; inside a room the network service does
 * it, and ownership decides who may remove what. IsRemoteCopy is the test the other functions
 * build on.
 */
#include "arena/ArenaNet.h"

#include "battle/MatchContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/Network.h"

namespace arena {

platform::Object* CreateForMatch(platform::Engine& e, const std::string& path, platform::Vec3 pos,
                                 float rot) {
    if (path.empty()) return nullptr;
    if (battle::MatchContext::IsLocal(e) || !e.Service<platform::net::Network>().InRoom())
        return e.Instantiate(path, pos, rot);
    return e.Service<platform::net::Network>().Instantiate(path, pos, rot);
}

// An object without a network view counts as this peer's own, even in a room.
bool IsRemoteCopy(const platform::Object* obj) {
    if (!obj) return false;
    platform::Engine& e = obj->engine();
    if (battle::MatchContext::IsLocal(e) || !e.Service<platform::net::Network>().InRoom()) return false;
    auto* v = obj->GetComponent<platform::net::NetworkView>();
    return v && !v->IsMine();
}

bool RefuseUnlessFromMaster(platform::Object* obj, const char* kind) {
    if (!obj || !IsRemoteCopy(obj)) return false;
    platform::Engine& e = obj->engine();
    auto& n = e.Service<platform::net::Network>();
    // The view is there: IsRemoteCopy is true only for an object that has one.
    const int owner = obj->GetComponent<platform::net::NetworkView>()->Owner();
    // Owner 0 passes, as does the current master client.
    if (owner == 0 || owner == n.MasterClient().actorNumber) return false;
    platform::LogWarning("network: dropped the " + std::string(kind) + " '" + obj->name + "' that player " +
                         std::to_string(owner) + " made: only the master client makes them");
    e.Destroy(obj);
    return true;
}

void RemoveFromMatch(platform::Engine& e, platform::Object* obj) {
    // Removing twice is harmless: an object already on its way out is skipped.
    if (!obj || obj->IsDestroying()) return;
    if (battle::MatchContext::IsLocal(e) || !e.Service<platform::net::Network>().InRoom()) {
        e.Destroy(obj);
    } else if (!IsRemoteCopy(obj)) {
        e.Service<platform::net::Network>().Destroy(obj);
    }
}

}  // namespace arena
