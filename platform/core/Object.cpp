/*
 * Maintains the object tree and what is derived from it: activity through the ancestors, world
 * placement and the stamp of a subtree's shape. Changes to activity and placement spread down to
 * the children, while stamps spread up to the root. World placement is only marked stale on a
 * change and worked out again when next read. SetActive settles the flags of the whole subtree
 * before any component hook runs, so hooks see the new state.
 */
#include "platform/core/Object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"

namespace platform {

Object::Object(Engine* e, std::uint64_t id, std::string n) : name(std::move(n)), engine_(e), id_(id) {
    treeStamp_ = ++engine_->treeStamps_;
}

void Object::TouchTree() {
    const std::uint64_t stamp = ++engine_->treeStamps_;
    for (Object* o = this; o; o = o->parent_) o->treeStamp_ = stamp;
}

Object::~Object() {
    if (physicsBody && Engine::HasCurrent()) engine_->physics().ReleaseBody(this);
}

// Reads only the parent's flag, so a parent has to be refreshed before its children, which the
// recursion from the top down ensures.
void Object::RefreshActiveInHierarchy() {
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree below already agrees
    activeInHierarchy_ = now;
    ++engine_->activityChanged_;
    for (Object* ch : children_) ch->RefreshActiveInHierarchy();
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = ActiveInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    bool now = ActiveInHierarchy();
    // Under an inactive parent only activeSelf_ changes, and no hook runs.
    if (was != now) PropagateActive(now);
}

void Object::PropagateActive(bool becameActive) {
    // Components may create or destroy things from OnEnable/OnDisable: walk by index.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (becameActive) {
            if (!c->awoken_) {
                engine_->WakeComponent(c);
            } else if (c->enabled_ && !c->enableCalled_) {
                // Set before the hook, so that a deactivation from inside OnEnable finds it and
                // calls OnDisable.
                c->enableCalled_ = true;
                c->OnEnable();
                if (!c->started_) engine_->QueueStart(c);
            }
        } else {
            engine_->StopRoutines(c);
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
        }
        if (ActiveInHierarchy() != becameActive) return;  // a hook flipped it back: that call took over
    }
    // Copied because hooks may add or move children, which would invalidate iterators into
    // children_.
    std::vector<Object*> kids = children_;
    for (Object* ch : kids)
        if (ch->activeSelf_ && !ch->IsDestroying()) ch->PropagateActive(becameActive);
}

void Object::SetLayer(int layer) {
    layer_ = std::clamp(layer, 0, 31);
    if (physicsBody) engine_->physics().Refilter(this);
}

void Object::DontDestroyOnLoad() { Root()->persistent_ = true; }

bool Object::Persistent() const {
    const Object* o = this;
    while (o->parent_) o = o->parent_;
    return o->persistent_;
}

Object* Object::Root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before the links change; afterwards these would be worked out from the new parent.
    Vec3 wp = Position();
    float wr = Rotation();
    Vec3 ws = LossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // The old ancestors need a new stamp too, and the TouchTree below climbs only the new
        // chain.
        parent_->TouchTree();
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    TouchTree();
    RefreshActiveInHierarchy();
    InvalidateSubtree();  // forced: this subtree may be valid under an invalid new parent
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        // World scale 2 under a parent of scale 4 gives local scale 0.5; on an axis where the
        // parent's scale is 0, the world scale is taken as it is.
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        InvalidateWorld();
    }
}

// Empty parts and "." are skipped, so an empty path gives this object; ".." above the root gives
// null. Of several children with one name only the first is followed, with no return to the others
// if the rest of the path fails there.
Object* Object::Find(std::string_view path) {
    Object* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            continue;
        }
        Object* next = nullptr;
        for (Object* ch : cur->children_)
            if (ch->name == part && !ch->IsDestroying()) {
                next = ch;
                break;
            }
        cur = next;
    }
    return cur;
}

// Scales, then turns, then moves: local (1, 0) under a parent at (10, 0) with scale 2 and rotation
// 90 becomes (2, 0), then (0, 2), then world (10, 2).
void Object::ComputeWorld() const {
    if (!parent_) {
        worldPos_ = localPos_;
        worldRot_ = localRot_;
        worldScale_ = localScale_;
    } else {
        parent_->EnsureWorld();
        const Vec3 ps = parent_->worldScale_;
        const Vec3 pp = parent_->worldPos_;
        const float pr = parent_->worldRot_;
        Vec2 scaled{localPos_.x * ps.x, localPos_.y * ps.y};
        Vec2 w = pp.xy() + scaled.Rotated(pr);
        worldPos_ = {w.x, w.y, pp.z + localPos_.z * ps.z};
        worldRot_ = pr + localRot_;
        worldScale_ = {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
    }
    worldValid_ = true;
}

void Object::InvalidateSubtree() {
    worldValid_ = false;
    for (Object* ch : children_) ch->InvalidateWorld();
}

void Object::SetPosition(Vec3 p) {
    if (!parent_) {
        localPos_ = p;
        InvalidateWorld();
        return;
    }
    Vec2 l = parent_->InverseTransformPoint(p.xy());
    Vec3 pp = parent_->Position();
    float sz = parent_->LossyScale().z;
    localPos_ = {l.x, l.y, sz != 0 ? (p.z - pp.z) / sz : p.z - pp.z};
    InvalidateWorld();
}

void Object::SetRotation(float deg) {
    localRot_ = parent_ ? deg - parent_->Rotation() : deg;
    InvalidateWorld();
}

Vec2 Object::Up() const { return Vec2{0, 1}.Rotated(Rotation()); }
Vec2 Object::Right() const { return Vec2{1, 0}.Rotated(Rotation()); }

Vec2 Object::TransformPoint(Vec2 local) const {
    Vec3 s = LossyScale();
    return Position().xy() + Vec2{local.x * s.x, local.y * s.y}.Rotated(Rotation());
}

// Undoes TransformPoint in reverse order: move, turn, scale. An axis with scale 0 has no inverse,
// so its offset is returned undivided.
Vec2 Object::InverseTransformPoint(Vec2 world) const {
    Vec3 s = LossyScale();
    Vec2 d = (world - Position().xy()).Rotated(-Rotation());
    return {s.x != 0 ? d.x / s.x : d.x, s.y != 0 ? d.y / s.y : d.y};
}

Component* Object::AttachComponent(std::unique_ptr<Component> c, bool wake) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    TouchTree();
    engine_->IndexComponent(raw);
    // Waking comes last, once the component has its object and is indexed. On an inactive object
    // it waits until PropagateActive finds it not yet awoken.
    if (wake && ActiveInHierarchy() && !IsDestroying()) engine_->WakeComponent(raw);
    return raw;
}

}  // namespace platform
