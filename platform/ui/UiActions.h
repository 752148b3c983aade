// Handlers that scene data can bind to interface events. Game code registers its operations
// by name once ("LobbyUI.OnBackToMain"); a button's "onClick" list in data then names the
// object that carries the component and the operation to run on it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace platform {

template <class T>
class Fields;

/// One bound call: {"target": {"ref": "Menu"}, "method": "LobbyUI.OnBackToMain", "argument": ""}.
struct UiCall {
    Ref<Object> target;
    std::string method;
    std::string argument;  // passed to the handler; "" passes the event's own value instead
    static void Reflect(Fields<UiCall>& f);
};

class UiActions {
  public:
    /// Returns false when the object has no component of the handler's type.
    using Handler = std::function<bool(Object&, const std::string&)>;

    /// Registers fn under name for components of type T.
    template <class T>
    static void Register(const std::string& name, std::function<void(T&, const std::string&)> fn) {
        Table()[name] = [fn = std::move(fn)](Object& o, const std::string& arg) {
            T* c = o.GetComponent<T>();
            if (!c) return false;
            fn(*c, arg);
            return true;
        };
    }
    /// Shorthand for operations without an argument.
    template <class T>
    static void Register(const std::string& name, void (T::*method)()) {
        Register<T>(name, std::function<void(T&, const std::string&)>(
                              [method](T& c, const std::string&) { (c.*method)(); }));
    }
    static bool Has(std::string_view name);
    /// Runs every call in order; a missing target or handler is reported (naming who) and skipped.
    static void Run(const std::vector<UiCall>& calls, const std::string& value, std::string_view who);

  private:
    static std::map<std::string, Handler, std::less<>>& Table();
};

}  // namespace platform
