// One-per-engine handles: what a game manager's `Instance` is. It reads like a Ref<T>, but each
// engine keeps its own value, so two engines (two peers in one test) each have their own
// managers and never see the other's.
//
// Which engine: reads and reset() use the current engine (the one running a frame, loading a
// scene or being torn down; between frames the newest one alive, see Engine::Current), which
// is the component's own engine whenever engine code called it. Assigning a live component
// stores it in that component's own engine, wherever the assignment runs. Code that holds an
// engine and may run while another is current asks with In(engine).
//
// The declaration is a constant (no constructor runs at start-up); the engine-wide key is
// drawn on first use, and a read is the current engine, a vector index and Ref's liveness test.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

namespace platform {

namespace detail {
// The engine-wide key of one per-engine declaration, drawn on first use (never 0).
class PerEngineKey {
  public:
    constexpr PerEngineKey() = default;
    std::size_t Get() const {
        std::size_t k = key_.load(std::memory_order_relaxed);
        if (k != 0) return k;
        std::size_t fresh = Engine::NextSingletonKey(), expected = 0;
        return key_.compare_exchange_strong(expected, fresh) ? fresh : expected;
    }

  private:
    mutable std::atomic<std::size_t> key_{0};
};
}  // namespace detail

template <class T>
class PerEngineRef {
  public:
    constexpr PerEngineRef() = default;
    PerEngineRef(const PerEngineRef&) = delete;
    PerEngineRef& operator=(const PerEngineRef&) = delete;

    /// The current engine's value, or nullptr (none set, destroyed, or no engine alive).
    T* get() const {
        Engine* e = Engine::CurrentOrNull();
        return e ? In(*e) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    /// As a plain Ref of the current engine's value.
    Ref<T> ref() const {
        T* p = get();
        return p ? Ref<T>(p, Engine::CurrentOrNull()->SingletonSlot(Key()).token) : Ref<T>();
    }

    /// engine's value, whichever engine is current.
    T* In(const Engine& engine) const {
        const Engine::Singleton* s = engine.FindSingletonSlot(Key());
        return s && !s->token.expired() ? static_cast<T*>(s->ptr) : nullptr;
    }
    void Set(Engine& engine, const Ref<T>& value) {
        Engine::Singleton& s = engine.SingletonSlot(Key());
        s.ptr = static_cast<void*>(value.Raw());
        s.token = value.Token();
    }

    /// Stores value in its own engine (the current one for an empty value).
    PerEngineRef& operator=(const Ref<T>& value) {
        if (Engine* e = EngineOf(value.get()))
            Set(*e, value);
        else
            reset();
        return *this;
    }
    PerEngineRef& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    /// Clears the current engine's value.
    void reset() {
        if (Engine* e = Engine::CurrentOrNull()) Set(*e, Ref<T>());
    }

  private:
    static Engine* EngineOf(T* p) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (p && p->object()) return &p->engine();
        }
        return Engine::CurrentOrNull();
    }
    std::size_t Key() const { return key_.Get(); }
    detail::PerEngineKey key_;
};

/// A value each engine keeps for itself: made with T() on an engine's first use, gone with
/// the engine. State that outlives scenes but belongs to one game (two peers in one test
/// each have theirs). Reads the current engine's, or engine's with In(engine).
template <class T>
class PerEngine {
  public:
    constexpr PerEngine() = default;
    PerEngine(const PerEngine&) = delete;
    PerEngine& operator=(const PerEngine&) = delete;

    T& get() const { return In(Engine::Current()); }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    PerEngine& operator=(T value) {
        get() = std::move(value);
        return *this;
    }
    T& In(Engine& engine) const {
        std::shared_ptr<void>& p = engine.ValueSlot(key_.Get());
        if (!p) p = std::make_shared<T>();
        return *static_cast<T*>(p.get());
    }

  private:
    detail::PerEngineKey key_;
};

/// The singleton rule (see the Ref form) in self's own engine.
template <class T>
bool ClaimInstance(PerEngineRef<T>& instance, T* self) {
    Engine& e = self->engine();
    if (T* cur = instance.In(e); cur && cur != self && !cur->Token()->destroying) {
        self->object()->SetActive(false);
        return false;
    }
    instance.Set(e, MakeRef(self));
    return true;
}

}  // namespace platform
