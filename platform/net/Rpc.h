// Remote calls received by components. A component type registers each method it receives
// once, with its argument types taken from the member function and the rule of who may send
// it:
//
//     platform::net::RegisterRpc<BattlePlanet>("SetLayer", &BattlePlanet::SetLayer, Sender::Owner);
//
// Argument types: int, float, std::string (by value or const&) and NetPlayer. A call that
// arrives with other arguments than the method takes is not run; the client logs it once.
// A call that arrives from another peer than its rule allows is not run either: the client
// drops it and logs who sent it (see Network). Calls this peer makes itself, and direct calls
// of the method, are not checked.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/net/NetTypes.h"
#include "protocol/Protocol.h"

namespace platform::net {

using proto::Value;

namespace detail {
template <class A>
struct RpcArg;
template <>
struct RpcArg<int> {
    static constexpr Value::Kind kind = Value::Kind::Int;
    static int From(const Value& v, int) { return v.i; }
};
template <>
struct RpcArg<float> {
    static constexpr Value::Kind kind = Value::Kind::Float;
    static float From(const Value& v, int) { return v.f; }
};
template <>
struct RpcArg<std::string> {
    static constexpr Value::Kind kind = Value::Kind::Text;
    static std::string From(const Value& v, int) { return v.s; }
};
template <>
struct RpcArg<NetPlayer> {
    static constexpr Value::Kind kind = Value::Kind::Player;
    static NetPlayer From(const Value& v, int localActor) { return {v.i, v.i == localActor}; }
};
}  // namespace detail

inline Value ToValue(int v) { return Value::Int(v); }
inline Value ToValue(float v) { return Value::Float(v); }
inline Value ToValue(const std::string& v) { return Value::Text(v); }
inline Value ToValue(const char* v) { return Value::Text(v); }
inline Value ToValue(const NetPlayer& p) { return Value::Player(proto::Actor(p.actorNumber)); }

/// Who may send a remote call, as the receiving peer checks it. The owner is the peer that
/// owns the object the call goes on (the master client for objects placed in scenes).
enum class Sender { Master, Owner, OwnerOrMaster, Anyone };
/// The rule in words, for the log: "only the master client sends it", ...
const char* SenderRuleText(Sender s);
/// Whether a call from actor sender may run on an object owned by owner (0: a scene object)
/// in a room whose master client is master.
bool SenderAllowed(Sender rule, int sender, int owner, int master);

/// A registered method: whether arguments fit it (false with a reason), running it, and who
/// may send it.
struct RpcEntry {
    std::function<bool(const std::vector<Value>&, std::string& error)> fits;
    std::function<void(Component&, const std::vector<Value>&, int localActor)> run;
    Sender sender = Sender::Master;
    std::vector<Value::Kind> kinds;  // the arguments it takes
};

class RpcRegistry {
  public:
    static RpcRegistry& Get();

    template <class T, class... A>
    void Add(const std::string& method, void (T::*fn)(A...), Sender sender) {
        static_assert(std::is_base_of_v<Component, T>);
        RpcEntry e;
        e.sender = sender;
        e.kinds = {detail::RpcArg<std::decay_t<A>>::kind...};
        e.fits = [method](const std::vector<Value>& args, std::string& error) {
            constexpr Value::Kind kinds[] = {detail::RpcArg<std::decay_t<A>>::kind..., Value::Kind::Int};
            bool fits = args.size() == sizeof...(A);
            for (std::size_t k = 0; fits && k < sizeof...(A); ++k) fits = args[k].kind == kinds[k];
            if (!fits)
                error = "'" + method + "' takes (" + Signature(kinds, sizeof...(A)) +
                        "), the call brought (" + Signature(args) + ")";
            return fits;
        };
        e.run = [fn](Component& c, const std::vector<Value>& args, int localActor) {
            Invoke(static_cast<T&>(c), fn, args, localActor, std::index_sequence_for<A...>{});
        };
        table_[{std::type_index(typeid(T)), method}] = std::move(e);
    }
    /// The receiver of method on a component of exactly this type, or null.
    const RpcEntry* Find(std::type_index type, const std::string& method) const;

    struct Listed {
        std::type_index type;
        std::string method;
        Sender sender;
        std::vector<Value::Kind> kinds;
    };
    /// Every registered call, in a stable order (by type, then method).
    std::vector<Listed> All() const;

  private:
    template <class T, class... A, std::size_t... I>
    static void Invoke(T& c, void (T::*fn)(A...), const std::vector<Value>& args, int localActor,
                       std::index_sequence<I...>) {
        (void)args;  // unused by methods without arguments
        (void)localActor;
        (c.*fn)(detail::RpcArg<std::decay_t<A>>::From(args[I], localActor)...);
    }
    static std::string Signature(const Value::Kind* kinds, std::size_t n);
    static std::string Signature(const std::vector<Value>& args);
    std::map<std::pair<std::type_index, std::string>, RpcEntry> table_;
};

template <class T, class... A>
void RegisterRpc(const std::string& method, void (T::*fn)(A...), Sender sender) {
    RpcRegistry::Get().Add(method, fn, sender);
}

}  // namespace platform::net
