// Remote calls received by components. A component type registers each method it receives
// once, with its argument types taken from the member function:
//
//     platform::net::RegisterRpc<BattlePlanet>("SetLayer", &BattlePlanet::SetLayer);  // void SetLayer(int)
//
// Argument types: int, float, std::string (by value or const&) and NetPlayer. A call that
// arrives with other arguments than the method takes is not run; the client logs it once.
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

/// Runs a registered method on a component. Returns false with a reason when the arguments
/// do not fit the method.
using RpcInvoker =
    std::function<bool(Component&, const std::vector<Value>&, int localActor, std::string& error)>;

class RpcRegistry {
  public:
    static RpcRegistry& Get();

    template <class T, class... A>
    void Add(const std::string& method, void (T::*fn)(A...)) {
        static_assert(std::is_base_of_v<Component, T>);
        table_[{std::type_index(typeid(T)), method}] =
            [fn, method](Component& c, const std::vector<Value>& args, int localActor, std::string& error) {
                constexpr Value::Kind kinds[] = {detail::RpcArg<std::decay_t<A>>::kind..., Value::Kind::Int};
                bool fits = args.size() == sizeof...(A);
                for (std::size_t k = 0; fits && k < sizeof...(A); ++k) fits = args[k].kind == kinds[k];
                if (!fits) {
                    error = "'" + method + "' takes (" + Signature(kinds, sizeof...(A)) +
                            "), the call brought (" + Signature(args) + ")";
                    return false;
                }
                Invoke(static_cast<T&>(c), fn, args, localActor, std::index_sequence_for<A...>{});
                return true;
            };
    }
    /// The receiver of method on a component of exactly this type, or null.
    const RpcInvoker* Find(std::type_index type, const std::string& method) const;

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
    std::map<std::pair<std::type_index, std::string>, RpcInvoker> table_;
};

template <class T, class... A>
void RegisterRpc(const std::string& method, void (T::*fn)(A...)) {
    RpcRegistry::Get().Add(method, fn);
}

}  // namespace platform::net
