// Objects of a scene: a name, an active flag, a physics layer, a place in the transform
// tree and a list of components. The engine owns every object; game code holds Ref<Object>.
// Create objects with Engine::CreateObject or Engine::Instantiate, remove them with
// Engine::Destroy (which takes effect at the end of the frame).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/ComponentCast.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {

class Component;
class Engine;

class Object {
  public:
    std::string name;
    std::string tag;

    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Engine& engine() const { return *engine_; }
    Ref<Object> ref() { return Ref<Object>(this, token_); }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }
    std::uint64_t Id() const { return id_; }
    bool IsDestroying() const { return destroying_; }

    // --- activity ---
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates the object; components get OnEnable/OnDisable at once.
    void SetActive(bool active);

    /// Physics layer, 0 to 31.
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    /// Keeps this root object (and its subtree) alive across scene loads.
    void DontDestroyOnLoad();
    bool Persistent() const;

    // --- hierarchy ---
    Object* Parent() const { return parent_; }
    Object* Root();
    const std::vector<Object*>& Children() const { return children_; }
    /// Reparents; by default the world placement is kept.
    void SetParent(Object* parent, bool worldPositionStays = true);
    /// Finds a descendant by a path of names separated by '/', e.g. "Gun/FirePoint".
    Object* Find(std::string_view path);
    /// A number that changes whenever an object joins or leaves this subtree or a component is
    /// added to or removed from one of its objects, and that no other object of the engine has
    /// had: what is worked out from the subtree's shape is kept while it stays the same.
    std::uint64_t TreeStamp() const { return treeStamp_; }

    // --- transform (positions in world units, angles in degrees) ---
    Vec3 LocalPosition() const { return localPos_; }
    void SetLocalPosition(Vec3 p) {
        localPos_ = p;
        InvalidateWorld();
    }
    float LocalRotation() const { return localRot_; }
    void SetLocalRotation(float deg) {
        localRot_ = deg;
        InvalidateWorld();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        InvalidateWorld();
    }
    Vec3 Position() const {
        EnsureWorld();
        return worldPos_;
    }
    void SetPosition(Vec3 p);
    float Rotation() const {
        EnsureWorld();
        return worldRot_;
    }
    void SetRotation(float deg);
    Quat RotationQuat() const { return Quat::AboutZ(Rotation()); }
    Vec3 LossyScale() const {
        EnsureWorld();
        return worldScale_;
    }
    /// Local axes in world space.
    Vec2 Up() const;
    Vec2 Right() const;
    /// Turns the object about its out-of-screen axis by deg (counter-clockwise positive).
    void Rotate(float deg) {
        localRot_ += deg;
        InvalidateWorld();
    }
    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;
    Vec2 TransformDirection(Vec2 local) const { return local.Rotated(Rotation()); }

    // --- components ---
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Object* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    /// Adds a component of type T; it wakes at once when the object is active.
    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    /// Adds an already built component (used by the template loader and the registry).
    Component* AttachComponent(std::unique_ptr<Component> c, bool wake = true);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  private:
    friend class Engine;
    friend class Physics;
    friend class TemplateLibrary;
    Object(Engine* e, std::uint64_t id, std::string n);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }
    void PropagateActive(bool becameActive);
    // Marks the token, and the copy kept beside the object's other flags (asked for every
    // object several times a frame; the token lives elsewhere in memory).
    void MarkDestroying() {
        token_->destroying = true;
        destroying_ = true;
    }
    // A new TreeStamp for this object and every ancestor.
    void TouchTree();
    void RefreshActiveInHierarchy();
    // The world placement is worked out from the parent's when first asked after a change
    // and kept until this object or an ancestor moves, turns, scales or changes parent.
    // A valid placement implies valid ancestors, so invalidating stops at an invalid one.
    void InvalidateWorld() {
        if (worldValid_) InvalidateSubtree();
    }
    void InvalidateSubtree();
    void EnsureWorld() const {
        if (!worldValid_) ComputeWorld();
    }
    void ComputeWorld() const;

    Engine* engine_;
    std::uint64_t id_;
    std::size_t slot_ = 0;  // its place in the engine's object list
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    bool destroying_ = false;  // token_->destroying
    bool activeSelf_ = true;
    // activeSelf_ of this object and every ancestor, kept up to date on every change of
    // either, since it is asked for each component of each object several times a frame.
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    int layer_ = 0;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t treeStamp_ = 0;
    Vec3 localPos_{};
    float localRot_ = 0;
    Vec3 localScale_{1, 1, 1};
    mutable bool worldValid_ = false;
    mutable float worldRot_ = 0;
    mutable Vec3 worldPos_{};
    mutable Vec3 worldScale_{1, 1, 1};

  public:
    // Engine bookkeeping for the physics body of this object (opaque to game code).
    void* physicsBody = nullptr;
    Vec2 physicsPos{};
    float physicsRot = 0;
};

inline Ref<Object> MakeRef(Object* o) { return o ? o->ref() : Ref<Object>(); }

}  // namespace platform
