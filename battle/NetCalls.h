// The battle's side of online matches: sending a remote call on an object's network view, and
// who owns an object. Who may send each call is declared where it is registered
// (platform::net::Sender): the network client drops and logs a call from anybody else, so a
// modified client cannot deal damage or end a match. Outside a room ToAll runs the method here
// only. Main thread only.
#pragma once

#include <string>

#include "battle/MatchContext.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/Network.h"

namespace battle::net {

using platform::net::Network;
using platform::net::RpcTarget;

inline Network& Net() { return platform::Engine::Current().Service<Network>(); }
inline bool InRoom() { return platform::Engine::HasCurrent() && Net().InRoom(); }
/// This peer owns obj (always outside a room, and for objects the room does not know).
bool Owns(const platform::Object* obj);
/// obj, or the nearest object above it that is a network object (a part of one, such as the
/// drone's shield, takes its calls through it); null when there is none.
platform::Object* NetObjectOf(platform::Object* obj);
/// The owner's player number of obj: its creator, or the master client for scene objects.
int OwnerOf(const platform::Object* obj);

/// Sends method to every peer on obj's network view; runs here at once.
template <class... A>
void ToAll(platform::Object* obj, const std::string& method, const A&... args) {
    auto* v = obj ? obj->GetComponent<platform::net::NetworkView>() : nullptr;
    if (!v) {
        platform::LogWarningOnce("network: '" + method + "' has no network object to go on");
        return;
    }
    // The object's own engine: with two peers in one process either may be running.
    obj->engine().Service<Network>().Rpc(*v, method, RpcTarget::All, args...);
}

/// The match's outcome, to every peer through the room service (RpcTarget::Settled): it runs
/// here too, but only once the service has it, and a peer whose link is cut meanwhile learns
/// it when it comes back; outside a room it runs here at once.
template <class... A>
void Settle(platform::Object* obj, const std::string& method, const A&... args) {
    auto* v = obj ? obj->GetComponent<platform::net::NetworkView>() : nullptr;
    if (!v) {
        platform::LogWarningOnce("network: '" + method + "' has no network object to go on");
        return;
    }
    obj->engine().Service<Network>().Rpc(*v, method, RpcTarget::Settled, args...);
}

/// One operation of the match, whichever way the match is played: in local play fn runs here
/// on c; online method goes to every peer on c's object's network view (and runs here at once,
/// through the handler registered under that name).
template <class T, class... P, class... A>
void Run(T& c, const std::string& method, void (T::*fn)(P...), const A&... args) {
    if (MatchContext::IsLocal(c.engine()))
        (c.*fn)(args...);
    else
        ToAll(c.object(), method, args...);
}
/// Run, where online only the peer that owns c's object sends it (the others do nothing).
template <class T, class... P, class... A>
void RunIfMine(T& c, const std::string& method, void (T::*fn)(P...), const A&... args) {
    if (MatchContext::IsLocal(c.engine()))
        (c.*fn)(args...);
    else if (Owns(c.object()))
        ToAll(c.object(), method, args...);
}
/// Run, where online only the master client sends it.
template <class T, class... P, class... A>
void RunIfMaster(T& c, const std::string& method, void (T::*fn)(P...), const A&... args) {
    if (MatchContext::IsLocal(c.engine()))
        (c.*fn)(args...);
    else if (MatchContext::IsMasterClient(c.engine()))
        ToAll(c.object(), method, args...);
}
/// A new object of the match: a plain one in local play, online a network object that this
/// peer owns, made for every peer.
platform::Object* Spawn(platform::Engine& e, const std::string& path, platform::Vec3 position,
                        float rotationDeg);
/// Removes an object of the match: at once here in local play, online for every peer (only
/// the owner's removal counts; see Network::Destroy).
void Remove(platform::Object* obj);

}  // namespace battle::net
