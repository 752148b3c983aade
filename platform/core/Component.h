// Components: behaviour attached to an object, with plain public fields. The engine calls
// the lifecycle hooks below in this order: Awake when created (or when its object first
// becomes active), OnEnable, Start before its first FixedUpdate or Update (never in the
// frame it was created in), then FixedUpdate each physics step and Update/LateUpdate each
// frame while active and enabled; OnDisable when disabled or deactivated, OnDestroy at the
// end of the frame in which it (or its object) was destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {

class Collider2D;

class Component {
  public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object* object() const { return object_; }
    Engine& engine() const { return object_->engine(); }
    /// The type name it was registered under ("" for unregistered test types).
    const std::string& TypeName() const { return typeName_; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }
    /// The slot of its concrete class (see ComponentCast.h); -1 until attached.
    int TypeSlot() const { return typeSlot_; }
    /// Attach order across the engine: components of one object are in this order.
    std::uint64_t AttachOrder() const { return attachOrder_; }

    bool IsEnabled() const { return enabled_; }
    /// Destruction was asked for (Token()->destroying): it still lives until the frame ends.
    bool IsDestroying() const { return destroying_; }
    /// Enables or disables the component; OnEnable/OnDisable run at once when its object is active.
    void SetEnabled(bool e);
    bool IsActiveAndEnabled() const { return enabled_ && object_->ActiveInHierarchy(); }
    bool Started() const { return started_; }

    /// Starts a routine owned by this component; it runs now up to its first wait.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle& h) { h.Stop(); }
    void StopAllRoutines();
    /// Calls fn after delay seconds of scaled time, unless this component is gone by then.
    void Invoke(std::function<void()> fn, double delay);

    // --- lifecycle hooks ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults note that the component has none, so the engine stops calling them.
    virtual void FixedUpdate() { noHooks_ |= kNoFixedUpdate; }
    virtual void Update() { noHooks_ |= kNoUpdate; }
    virtual void LateUpdate() { noHooks_ |= kNoLateUpdate; }
    /// Whether the engine still calls this per-step or per-frame hook (kNoUpdate, ...).
    bool Calls(unsigned hook) const { return (noHooks_ & hook) == 0; }
    static constexpr unsigned kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Trigger contacts, delivered after the physics step to the components of both objects.
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    virtual void OnTriggerExit2D(Collider2D& other) {}
    /// Solid contacts between two non-trigger colliders.
    virtual void OnCollisionEnter2D(Collider2D& other) {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

  private:
    friend class Object;
    friend class Engine;
    friend class ComponentRegistry;
    Object* object_ = nullptr;
    std::string typeName_;
    int typeSlot_ = -1;
    std::uint64_t attachOrder_ = 0;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool destroying_ = false;  // token_->destroying, beside the flags the engine reads each frame
    void MarkDestroying() {
        token_->destroying = true;
        destroying_ = true;
    }
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool startQueued_ = false;
    unsigned noHooks_ = 0;
    unsigned hooked_ = 0;       // the engine's hook lists this component is in (kNoUpdate, ...)
    bool ranRoutines_ = false;  // it owned a routine once: only then are routines looked through for it

  protected:
    /// For a component whose per-frame work is over for good: the engine stops calling the
    /// hook (kNoUpdate, ...) from the next pass on.
    void StopCalling(unsigned hook) { noHooks_ |= hook; }
};

template <class T>
Ref<T> MakeRef(T* c) {
    return c ? Ref<T>(c, c->Token()) : Ref<T>();
}

/// The singleton rule: the first live copy becomes instance; a later copy finds it taken and
/// deactivates its own object. Returns whether self is the instance. Call from Awake.
template <class T>
bool ClaimInstance(Ref<T>& instance, T* self) {
    if (T* cur = instance.get(); cur && cur != self && !cur->Token()->destroying) {
        self->object()->SetActive(false);
        return false;
    }
    instance = MakeRef(self);
    return true;
}

}  // namespace platform
