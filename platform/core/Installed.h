// Per-engine interfaces. A layer that needs something from a layer above it (or from the
// window) defines a small interface whose own answers are the do-nothing ones; the part that
// implements it installs itself into its engine for as long as it lives. Every engine has its
// own slots, so two engines in one process (two peers in one test) never share them.
#pragma once

#include <memory>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace platform {

/// One engine's implementation of interface I (made by Engine::Service on first use).
template <class I>
class InterfaceSlot {
  public:
    explicit InterfaceSlot(Engine&) {}

    /// The stand-in if there is one, else the installed implementation while it lives, else
    /// I's own answers.
    I& Get() {
        if (standIn_) return *standIn_;
        if (I* p = installed_.get()) return *p;
        return fallback_;
    }
    /// impl serves until its life token expires (a component: until it is destroyed) or
    /// another one is installed.
    void Install(I* impl, std::weak_ptr<LifeToken> alive) {
        installed_ = Ref<I>(impl, std::move(alive));
        owned_.reset();
    }
    /// impl serves for the rest of the engine's life or until another one is installed.
    void Install(std::shared_ptr<I> impl) {
        owned_ = std::move(impl);
        ownedAlive_ = std::make_shared<LifeToken>();
        installed_ = Ref<I>(owned_.get(), ownedAlive_);
    }
    /// impl serves instead of any installed one for the rest of the engine's life (tests, tools).
    void StandIn(std::shared_ptr<I> impl) { standIn_ = std::move(impl); }

  private:
    I fallback_;
    Ref<I> installed_;
    std::shared_ptr<I> owned_;
    std::shared_ptr<LifeToken> ownedAlive_;
    std::shared_ptr<I> standIn_;
};

/// Engine e's implementation of I.
template <class I>
I& Use(Engine& e) {
    return e.Service<InterfaceSlot<I>>().Get();
}

/// Installs a component as e's implementation of I for as long as the component lives.
template <class I, class C>
void Install(Engine& e, C* component) {
    e.Service<InterfaceSlot<I>>().Install(component, component->Token());
}

/// Installs impl as e's implementation of I while alive lives.
template <class I>
void Install(Engine& e, I* impl, std::weak_ptr<LifeToken> alive) {
    e.Service<InterfaceSlot<I>>().Install(impl, std::move(alive));
}

/// Installs impl, which the engine keeps, as e's implementation of I (stateless parts that
/// the game installs when it makes the engine).
template <class I>
void Install(Engine& e, std::shared_ptr<I> impl) {
    e.Service<InterfaceSlot<I>>().Install(std::move(impl));
}

/// Makes impl e's implementation of I, ahead of any installed one (tests, tools).
template <class I>
void StandIn(Engine& e, std::shared_ptr<I> impl) {
    e.Service<InterfaceSlot<I>>().StandIn(std::move(impl));
}

}  // namespace platform
