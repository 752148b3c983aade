// The battle's side of online matches: sending a remote call on an object's network view, and
// who owns an object. Who may send each call is declared where it is registered
// (platform::net::Sender): the network client drops and logs a call from anybody else, so a
// modified client cannot deal damage or end a match. Outside a room ToAll runs the method here
// only. Main thread only.
#pragma once

#include <string>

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

}  // namespace battle::net
