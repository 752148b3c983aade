// A signal: functions to call when something happens, each connected with its owner's life
// token (a component's or object's Token(), or a service's own). A connection ends by itself
// when its owner is gone, so nothing is called on a dead owner and nobody has to remember to
// disconnect; Disconnect(owner) ends an owner's connections earlier.
//
// Emit calls the connections in order (lowest order first, then in the order they were
// made). A connection made during Emit is first called by the next Emit; one ended during
// Emit (or whose owner is gone by then) is not called any more.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"

namespace platform {

template <class... Args>
class Signal {
  public:
    using Fn = std::function<void(Args...)>;

    void Connect(const std::weak_ptr<LifeToken>& owner, Fn fn, int order = 0) {
        auto at = std::upper_bound(slots_.begin(), slots_.end(), order,
                                   [](int o, const Slot& s) { return o < s.order; });
        slots_.insert(at, Slot{owner, std::make_shared<Fn>(std::move(fn)), order});
    }
    /// Ends every connection of owner.
    void Disconnect(const std::weak_ptr<LifeToken>& owner) {
        for (Slot& s : slots_)
            if (!s.owner.owner_before(owner) && !owner.owner_before(s.owner)) s.fn.reset();
        Prune();
    }
    template <class... A>
    void Emit(A&&... args) {
        // Copies, so that a connection made or ended by a call leaves this round intact.
        std::vector<Slot> round = slots_;
        for (Slot& s : round) {
            // Ended meanwhile: Disconnect reset the shared function this copy still holds.
            if (s.owner.expired() || !Live(s)) continue;
            auto keep = s.fn;
            (*keep)(args...);
        }
        Prune();
    }
    /// Live connections.
    std::size_t Count() const {
        return std::size_t(std::count_if(slots_.begin(), slots_.end(),
                                         [](const Slot& s) { return s.fn && !s.owner.expired(); }));
    }

  private:
    struct Slot {
        std::weak_ptr<LifeToken> owner;
        std::shared_ptr<Fn> fn;
        int order = 0;
    };
    bool Live(const Slot& copy) const {
        for (const Slot& s : slots_)
            if (s.fn == copy.fn) return true;
        return false;
    }
    void Prune() {
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                    [](const Slot& s) { return !s.fn || s.owner.expired(); }),
                     slots_.end());
    }
    std::vector<Slot> slots_;
};

}  // namespace platform
