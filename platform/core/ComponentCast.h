// Fast type tests for components. Every concrete component class gets a small number (its
// slot) the first time one is attached; whether a slot's class is a T is worked out once with
// dynamic_cast and remembered per T, so looking a component up by type costs a table read
// instead of a walk over the class hierarchy with type-name comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace platform {

/// The slot of a concrete component class (0, 1, 2, ... in order of first use).
int ComponentTypeSlot(const std::type_info& type);

namespace detail {

enum CastState : std::uint8_t { kCastUnknown = 0, kCastNo = 1, kCastYes = 2 };

// Per thread, so that engines on other threads (tests) never share a table being filled. A
// fixed array with nothing to construct, so that reading it is one load (a slot past its end,
// which no game comes near, is answered by dynamic_cast).
inline constexpr std::size_t kCastSlots = 1024;
template <class T>
thread_local std::uint8_t castTable[kCastSlots] = {};

/// c as a T, or null; C is Component (a template parameter so that it may still be incomplete
/// where this header is read).
template <class T, class C>
T* ComponentAs(C* c) {
    if constexpr (std::is_same_v<T, C>) {
        return c;
    } else {
        const int slot = c->TypeSlot();
        if (slot < 0 || static_cast<std::size_t>(slot) >= kCastSlots) return dynamic_cast<T*>(c);
        std::uint8_t& entry = castTable<T>[static_cast<std::size_t>(slot)];
        const std::uint8_t state = entry;
        if (state == kCastNo) return nullptr;
        if constexpr (std::is_base_of_v<C, T>) {
            if (state == kCastYes) return static_cast<T*>(c);
        }
        T* t = dynamic_cast<T*>(c);  // interfaces beside Component are cross-casts: only misses are cached
        entry = t ? kCastYes : kCastNo;
        return t;
    }
}

}  // namespace detail
}  // namespace platform
