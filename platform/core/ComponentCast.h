// Fast type tests for components. Every concrete component class gets a small number (its
// slot) the first time one is attached; whether a slot's class is a T is worked out once with
// dynamic_cast and remembered per T, so looking a component up by type costs a table read
// instead of a walk over the class hierarchy with type-name comparisons.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace platform {

/// The slot of a concrete component class (0, 1, 2, ... in order of first use).
int ComponentTypeSlot(const std::type_info& type);

namespace detail {

enum CastState : std::uint8_t { kCastUnknown = 0, kCastNo = 1, kCastYes = 2 };

// Per thread, so that engines on other threads (tests) never share a table being filled.
template <class T>
std::vector<std::uint8_t>& CastTable() {
    thread_local std::vector<std::uint8_t> table;
    return table;
}

/// c as a T, or null; C is Component (a template parameter so that it may still be incomplete
/// where this header is read).
template <class T, class C>
T* ComponentAs(C* c) {
    if constexpr (std::is_same_v<T, C>) {
        return c;
    } else {
        const int slot = c->TypeSlot();
        if (slot < 0) return dynamic_cast<T*>(c);
        auto& table = CastTable<T>();
        const auto i = static_cast<std::size_t>(slot);
        if (i >= table.size()) table.resize(i + 1, kCastUnknown);
        const std::uint8_t state = table[i];
        if (state == kCastNo) return nullptr;
        if constexpr (std::is_base_of_v<C, T>) {
            if (state == kCastYes) return static_cast<T*>(c);
        }
        T* t = dynamic_cast<T*>(c);  // interfaces beside Component are cross-casts: only misses are cached
        table[i] = t ? kCastYes : kCastNo;
        return t;
    }
}

}  // namespace detail
}  // namespace platform
