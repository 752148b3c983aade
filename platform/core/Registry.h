// The factory table: component type names as written in data, each with a factory and the
// reader of its fields. Register a type once (usually in its subsystem's registration list).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Reflect.h"

namespace platform {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const Json&, LoadContext&, const std::string&)> read;
    /// Copies the declared fields of a built component into a fresh one of the same type.
    std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

class ComponentRegistry {
  public:
    static ComponentRegistry& Get();

    template <class T>
    void Add(const std::string& name) {
        ComponentType t;
        t.name = name;
        t.create = [name] {
            auto c = std::make_unique<T>();
            c->typeName_ = name;
            return std::unique_ptr<Component>(std::move(c));
        };
        t.read = [](Component& c, const Json& j, LoadContext& ctx, const std::string& where) {
            if constexpr (IsReflectable<T>::value) {
                Fields<T>::ReadAll(static_cast<T&>(c), j, ctx, where, {"type"});
            } else {
                ForEachMember(j, ctx, where, [&](const std::string& k, const Json&) {
                    if (k != "type") ctx.Fail(where + "." + k, "unknown field");
                });
            }
        };
        t.copy = [](Component& c, const Component& from, const CloneMap& map) {
            if constexpr (IsReflectable<T>::value)
                Fields<T>::CopyAll(static_cast<T&>(c), static_cast<const T&>(from), map);
        };
        types_[name] = std::move(t);
    }
    const ComponentType* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

/// Registers the engine's own components (bodies, colliders, camera, ...).
void RegisterCoreComponents(ComponentRegistry& r);

}  // namespace platform
