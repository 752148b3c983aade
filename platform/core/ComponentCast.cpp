/*
 * Numbers component classes densely from a table shared by all threads.
 */
#include "platform/core/ComponentCast.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace platform {

int ComponentTypeSlot(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, int> slots;
    std::lock_guard<std::mutex> lock(mutex);
    // The size is read before inserting, so the first type gets 0.
    auto [it, added] = slots.try_emplace(std::type_index(type), static_cast<int>(slots.size()));
    return it->second;
}

}  // namespace platform
