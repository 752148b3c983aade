/*
 * Drives a Box2D world from the placement of game objects, and reports contacts, ray hits and
 * overlaps back to their components. Colliders register when enabled, which builds a fixture on
 * the object's body; a Rigidbody2D only decides that body's type, mass and motion. Step first
 * pushes object changes into Box2D through SyncBodies, steps the world, copies the results back to
 * the objects, then delivers solid contacts and after them trigger contacts. Box2D's user data
 * pointers lead from bodies to objects and from fixtures to colliders, so both must be released
 * before what they point to goes away. Queries walk the collider list themselves, in the order
 * that also settles ties.
 */
#include "platform/core/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Storage.h"
#include "platform/core/TriggerSweep.h"

namespace platform {

namespace {
b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
Vec2 V(b2Vec2 v) { return {v.x, v.y}; }
// The object stores its body as an untyped pointer, and null means it has none yet, so callers
// test the result.
b2Body* BodyOf(const Object* o) { return static_cast<b2Body*>(o->physicsBody); }
Object* ObjectOf(b2Body* b) { return reinterpret_cast<Object*>(b->GetUserData().pointer); }
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
b2Transform XfOf(Vec2 pos, float deg) {
    b2Transform xf;
    xf.Set(B(pos), deg * kDeg2Rad);
    return xf;
}
}  // namespace

struct Physics::Filter : b2ContactFilter {
    Physics* p;
    explicit Filter(Physics* ph) : p(ph) {}
    // Box2D keeps the answer for a contact it already has and asks again only after
    // b2Fixture::Refilter. Anything that changes a layer or the matrix must therefore refilter, or
    // old pairs keep their old behaviour.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        // Triggers are handled by the engine; Box2D only resolves solid pairs.
        if (a->IsSensor() || b->IsSensor()) return false;
        Collider2D* ca = ColliderOf(a);
        Collider2D* cb = ColliderOf(b);
        if (!ca || !cb) return false;
        return p->LayersCollide(ca->object()->Layer(), cb->object()->Layer());
    }
};

struct Physics::Listener : b2ContactListener {
    Physics* p;
    explicit Listener(Physics* ph) : p(ph) {}
    // Runs inside b2World::Step, where the world is locked and bodies cannot be created or
    // destroyed. Pairs are only queued here, and game callbacks run later from Deliver. The ids
    // are stored beside the refs because a ref may be empty by then, while the pair key is still
    // needed.
    void BeginContact(b2Contact* c) override {
        Collider2D* a = ColliderOf(c->GetFixtureA());
        Collider2D* b = ColliderOf(c->GetFixtureB());
        if (a && b) p->solidBegins_.push_back({MakeRef(a), MakeRef(b), a->ColliderId(), b->ColliderId()});
    }
};

// The world has no gravity, and each layer starts out colliding with all 32.
Physics::Physics(Engine& e) : engine_(e), world_(std::make_unique<b2World>(b2Vec2(0, 0))) {
    filter_ = std::make_unique<Filter>(this);
    listener_ = std::make_unique<Listener>(this);
    triggers_ = std::make_unique<TriggerSweep>(*this);
    world_->SetContactFilter(filter_.get());
    world_->SetContactListener(listener_.get());
    world_->SetAllowSleeping(false);  // moved bodies must keep reporting contacts
    matrix_.fill(kAllLayers);
    names_[0] = "Default";
}

Physics::~Physics() {
    world_->SetContactListener(nullptr);
    // The world frees its fixtures when it goes, so colliders that outlive it must not keep
    // pointers into it. Slot -1 is beyond any list and means "not listed" to DropCollider.
    for (Collider2D* c : colliders_)
        if (c) {
            c->fixture = nullptr;
            c->physicsSlot_ = static_cast<std::size_t>(-1);
        }
}

// ---------------------------------------------------------------- layers

int Physics::NameToLayer(std::string_view name) const {
    // Unnamed layers are skipped, so an empty name finds nothing. If two layers share a name, the
    // lower number wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!names_[i].empty() && names_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Physics::LayerToName(int layer) const {
    // A static string, because the function returns a reference and needs something lasting to
    // refer to for a layer out of range.
    static const std::string none;
    return (layer >= 0 && layer < 32) ? names_[static_cast<std::size_t>(layer)] : none;
}

void Physics::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names_[static_cast<std::size_t>(layer)] = std::move(name);
}

LayerMask Physics::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask m = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Layers 3 and 5 give 8 | 32 = 40.
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

// The matrix is kept symmetric: LayersCollide reads only a's row, so both rows must change for the
// answer not to depend on argument order. A layer paired with itself works too, as both lines then
// touch the same bit. Numbers outside 0-31 are ignored, which also keeps the shifts valid.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (ignore) {
        matrix_[ua] &= ~(1u << b);
        matrix_[ub] &= ~(1u << a);
    } else {
        matrix_[ua] |= 1u << b;
        matrix_[ub] |= 1u << a;
    }
    // Existing contacts were filtered with the old matrix; flagging the fixtures makes Box2D ask
    // the filter again at its next step.
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

bool Physics::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (matrix_[static_cast<std::size_t>(a)] >> b) & 1u;
}

// The sections are applied in a fixed order, whatever their order in the file. Names come first,
// so the later sections can use them, and "collide" comes last, so it can reopen pairs closed
// before it: ignoreAll [5] with collide [[5, 0]] leaves layer 5 touching only layer 0. Entries
// take effect as they are read, so after a DataError the ones before it stay in force.
void Physics::LoadLayerSettings(const std::string& path) {
    std::string text, why;
    if (!ReadTextFile(path, text, kMaxDataFileBytes, &why)) throw DataError(why);
    nlohmann::json j;
    try {
        j = ParseJsonText(text);
    } catch (const JsonTextError& e) {
        throw DataError(path + ": not valid JSON: " + e.what());
    }
    // Accepts a layer number or a name. Any other type, and any unknown name, leaves l at -1 and
    // ends in the same error.
    auto layerOf = [&](const nlohmann::json& v, const std::string& field) {
        int l = -1;
        if (v.is_number_integer()) l = v.get<int>();
        if (v.is_string()) l = NameToLayer(v.get<std::string>());
        if (l < 0 || l > 31) throw DataError(path + ": " + field + ": unknown layer " + v.dump());
        return l;
    };
    if (j.contains("layers")) {
        if (!j["layers"].is_object())
            throw DataError(path + ": layers: expected an object of number -> name");
        for (auto& [k, v] : j["layers"].items()) {
            int l = -1;
            try {
                // stoi throws on a key that is not a number or is too large. Swallowing that
                // leaves l at -1, so the check below reports it with the file and key.
                l = std::stoi(k);
            } catch (...) {
            }
            if (l < 0 || l > 31 || !v.is_string())
                throw DataError(path + ": layers." + k + ": expected a layer number 0-31 with a name");
            SetLayerName(l, v.get<std::string>());
        }
    }
    if (j.contains("ignoreAll")) {
        int i = 0;
        for (auto& v : j["ignoreAll"]) {
            int l = layerOf(v, "ignoreAll[" + std::to_string(i++) + "]");
            // The loop includes l itself, so two objects on this layer ignore each other as well.
            for (int o = 0; o < 32; ++o) IgnoreLayerCollision(l, o, true);
        }
    }
    if (j.contains("ignore")) {
        int i = 0;
        for (auto& pair : j["ignore"]) {
            std::string f = "ignore[" + std::to_string(i++) + "]";
            if (!pair.is_array() || pair.size() != 2)
                throw DataError(path + ": " + f + ": expected [layer, layer]");
            IgnoreLayerCollision(layerOf(pair[0], f), layerOf(pair[1], f), true);
        }
    }
    if (j.contains("collide")) {
        int i = 0;
        for (auto& pair : j["collide"]) {
            std::string f = "collide[" + std::to_string(i++) + "]";
            if (!pair.is_array() || pair.size() != 2)
                throw DataError(path + ": " + f + ": expected [layer, layer]");
            IgnoreLayerCollision(layerOf(pair[0], f), layerOf(pair[1], f), false);
        }
    }
}

// ---------------------------------------------------------------- bodies and fixtures

static RigidbodyType2D TypeFor(const Object* o) {
    auto* rb = o->GetComponent<Rigidbody2D>();
    if (!rb || !rb->IsEnabled() || rb->IsDestroying()) return RigidbodyType2D::Static;
    return rb->bodyType;
}

static b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        default:
            return b2_staticBody;
    }
}

// Gives the body the mass set on the Rigidbody2D while keeping the inertia its shapes imply.
// ResetMassData derives mass and inertia from the fixtures, and the inertia is then scaled by the
// ratio of masses: a centred 1x1 box has mass 1 and inertia 1/6, so a mass of 3 gives 1/2. Box2D
// recomputes mass when fixtures, type or fixed rotation change, so this must run again after each
// of those.
static void ApplyMass(Object* o) {
    b2Body* body = BodyOf(o);
    auto* rb = o->GetComponent<Rigidbody2D>();
    if (!body || !rb || body->GetType() != b2_dynamicBody) return;
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    // The floor keeps a zero or negative mass out of Box2D, which would replace it with 1.
    float m = std::max(rb->mass, 1e-4f);
    if (md.mass > 0) {
        md.I = md.I * m / md.mass;
    } else {
        md.I = m * 0.125f;
        md.center = {0, 0};
    }
    md.mass = m;
    body->SetMassData(&md);
}

// Safe to call repeatedly: an existing body is returned unchanged. physicsPos and physicsRot
// record the placement last exchanged with Box2D, so setting them here keeps SyncBodies from
// taking the new body for one that game code moved. BodyChanged finds the body through the object,
// so physicsBody has to be set before it is called.
b2Body* Physics::EnsureBody(Object* o) {
    if (o->physicsBody) return BodyOf(o);
    b2BodyDef def;
    def.type = ToB2(TypeFor(o));
    Vec2 p = o->Position().xy();
    def.position = B(p);
    def.angle = o->Rotation() * kDeg2Rad;
    def.allowSleep = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(o);
    b2Body* body = world_->CreateBody(&def);
    o->physicsBody = body;
    o->physicsPos = p;
    o->physicsRot = o->Rotation();
    BodyChanged(o);
    return body;
}

// Brings an existing body in line with the object's Rigidbody2D, and does nothing if there is no
// body. The order matters: switching to static clears a body's velocities, and a change of fixed
// rotation clears the spin and recomputes the mass, so velocities and mass are written after both.
void Physics::BodyChanged(Object* o) {
    b2Body* body = BodyOf(o);
    if (!body) return;
    auto type = ToB2(TypeFor(o));
    if (body->GetType() != type) body->SetType(type);
    if (auto* rb = o->GetComponent<Rigidbody2D>()) {
        body->SetLinearDamping(rb->drag);
        body->SetAngularDamping(rb->angularDrag);
        body->SetFixedRotation(rb->freezeRotation);
        if (type != b2_staticBody) {
            body->SetLinearVelocity(B(rb->velocity_));
            body->SetAngularVelocity(rb->angularVelocity_ * kDeg2Rad);
        }
        ApplyMass(o);
        // Forces gathered by AddForce and AddTorque while there was no dynamic body are paid out
        // here, once, and then zeroed. Mass must already be set, because an impulse changes
        // velocity at once by impulse / mass: 6 on a mass of 2 adds 3.
        if (type == b2_dynamicBody) {
            if (rb->pendingForce_.SqrLength() > 0) body->ApplyForceToCenter(B(rb->pendingForce_), true);
            if (rb->pendingImpulse_.SqrLength() > 0)
                body->ApplyLinearImpulseToCenter(B(rb->pendingImpulse_), true);
            if (rb->pendingTorque_ != 0) body->ApplyTorque(rb->pendingTorque_, true);
            if (rb->pendingAngularImpulse_ != 0) body->ApplyAngularImpulse(rb->pendingAngularImpulse_, true);
            rb->pendingForce_ = rb->pendingImpulse_ = {};
            rb->pendingTorque_ = rb->pendingAngularImpulse_ = 0;
        }
    }
}

void Physics::Refilter(Object* o) {
    if (b2Body* body = BodyOf(o))
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

// Destroying the body frees its fixtures too, so the colliders' pointers are cleared first.
// DropCollider is used rather than Unregister, which would remove fixtures one by one and
// recompute the mass each time. A later Unregister of these colliders finds no slot and no fixture
// and does nothing.
void Physics::ReleaseBody(Object* o) {
    b2Body* body = BodyOf(o);
    if (!body) return;
    for (auto& c : o->Components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get())) {
            col->fixture = nullptr;
            DropCollider(col);
        }
    world_->DestroyBody(body);
    o->physicsBody = nullptr;
}

// Box2D shapes have no scale, so the object's world scale is baked into the geometry. Sizes use
// its absolute value, while offset and polygon points keep the sign and are mirrored: scale (-2,
// 1) turns offset (1, 0) into (-2, 0) and a 1x1 box into half extents 1 and 0.5. A circle cannot
// be stretched, so it takes the larger axis. Any previous fixture must be gone already, since
// c->fixture is overwritten.
void Physics::BuildFixture(Collider2D* c) {
    Object* o = c->object();
    b2Body* body = EnsureBody(o);
    Vec3 s = o->LossyScale();
    float sx = std::fabs(s.x), sy = std::fabs(s.y);
    b2CircleShape circle;
    b2PolygonShape poly;
    b2Shape* shape = nullptr;
    Vec2 off{c->offset.x * s.x, c->offset.y * s.y};
    if (auto* cc = dynamic_cast<CircleCollider2D*>(c)) {
        circle.m_radius = std::max(1e-3f, cc->radius * std::max(sx, sy));
        circle.m_p = B(off);
        shape = &circle;
    } else if (auto* bc = dynamic_cast<BoxCollider2D*>(c)) {
        float hx = std::max(1e-3f, bc->size.x * sx * 0.5f), hy = std::max(1e-3f, bc->size.y * sy * 0.5f);
        poly.SetAsBox(hx, hy, B(off), 0);
        shape = &poly;
    } else if (auto* pc = dynamic_cast<PolygonCollider2D*>(c)) {
        std::vector<b2Vec2> pts;
        for (auto& p : pc->points) pts.push_back({p.x * s.x + off.x, p.y * s.y + off.y});
        if (pts.size() > b2_maxPolygonVertices) pts.resize(b2_maxPolygonVertices);
        // Box2D asserts on degenerate input: check distinct points and a real area first.
        bool ok = pts.size() >= 3;
        // Shoelace sum, twice the signed area: (0,0), (1,0), (0,1) gives 0 + 1 + 0 = 1 for an area
        // of 0.5. The test below takes its absolute value, so either winding passes. Every pair of
        // points is compared, not just neighbours, because Box2D merges points closer than half
        // its linear slop and could be left with fewer than three.
        float area = 0;
        for (std::size_t i = 0; ok && i < pts.size(); ++i) {
            const b2Vec2& p0 = pts[i];
            const b2Vec2& p1 = pts[(i + 1) % pts.size()];
            area += p0.x * p1.y - p1.x * p0.y;
            for (std::size_t k = i + 1; k < pts.size(); ++k)
                if (b2DistanceSquared(p0, pts[k]) < 0.25f * b2_linearSlop * b2_linearSlop) ok = false;
        }
        if (ok && std::fabs(area) > 1e-4f) {
            // Set builds the convex hull, so a concave outline that passes the checks is filled
            // out to its hull.
            poly.Set(pts.data(), static_cast<int32>(pts.size()));
        } else {
            LogWarningOnce("polygon collider on \"" + o->name +
                           "\" is not a convex polygon; using a small box");
            poly.SetAsBox(0.05f, 0.05f, B(off), 0);
        }
        shape = &poly;
    }
    if (!shape) return;
    b2FixtureDef fd;
    fd.shape = shape;
    // With a Rigidbody2D this density only sets the proportions between shapes; ApplyMass scales
    // the total to the configured mass.
    fd.density = 1;
    fd.friction = 0.2f;
    fd.restitution = 0.2f;
    fd.isSensor = c->isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->fixture = body->CreateFixture(&fd);
    // The cached turned box belongs to the previous shape.
    c->turnedValid_ = false;
    // Records what the fixture was made from, so SyncBodies can tell when it is out of date: the
    // shape signature, then exactly five values in the order SyncBodies reads them. A solid 1x2
    // box at scale 1 without offset gives {1, 1, 2, 1, 1, 0, 0, 0}. The fallback box records the
    // rejected points too, so a bad polygon is not rebuilt each step.
    c->builtWith = c->ShapeSignature();
    c->builtWith.insert(c->builtWith.end(), {s.x, s.y, c->offset.x, c->offset.y, c->isTrigger ? 1.f : 0.f});
    ApplyMass(o);
}

void Physics::DestroyFixture(Collider2D* c) {
    if (!c->fixture) return;
    if (b2Body* body = c->fixture->GetBody()) {
        body->DestroyFixture(c->fixture);
        // Removing a fixture makes Box2D recompute the mass from the remaining ones, so the
        // configured mass is put back.
        ApplyMass(c->object());
    }
    c->fixture = nullptr;
}

// The id is given once and survives switching off and on; 0 means none yet. A slot counts only if
// the list really holds this collider there, so registering twice adds no second entry. A collider
// that was dropped rejoins at the end, and so reports after the others. Clearing hasPrev stops a
// position from before it was switched off from counting as its previous one.
void Physics::Register(Collider2D* c) {
    if (c->id_ == 0) c->id_ = nextColliderId_++;
    if (c->physicsSlot_ >= colliders_.size() || colliders_[c->physicsSlot_] != c) {
        c->physicsSlot_ = colliders_.size();
        colliders_.push_back(c);
    }
    c->hasPrev = false;
    if (!c->fixture) BuildFixture(c);
}

void Physics::Unregister(Collider2D* c) {
    DropCollider(c);
    DestroyFixture(c);
}

// Leaves a null in the list, so loops over colliders_ must test for it. The list is compacted only
// once holes exceed half of it: with 10 entries the fifth hole stays (10 <= 10), the sixth (12 >
// 10) shrinks it to 4. std::remove keeps the order, but positions shift, so the slots are
// renumbered.
void Physics::DropCollider(Collider2D* c) {
    const std::size_t slot = c->physicsSlot_;
    if (slot >= colliders_.size() || colliders_[slot] != c) return;
    colliders_[slot] = nullptr;
    c->physicsSlot_ = static_cast<std::size_t>(-1);
    if (++colliderHoles_ * 2 <= colliders_.size()) return;
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), nullptr), colliders_.end());
    colliderHoles_ = 0;
    for (std::size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->physicsSlot_ = i;
}

// Carries changes made by game code into Box2D. It runs before each step and before world queries,
// so both see current placement, activity and shapes.
void Physics::SyncBodies() {
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext()) {
        Object* o = ObjectOf(body);
        if (!o || o->IsDestroying()) continue;
        bool active = o->ActiveInHierarchy();
        if (body->IsEnabled() != active) body->SetEnabled(active);
        if (!active) continue;
        Vec2 p = o->Position().xy();
        float r = o->Rotation();
        bool moved = p != o->physicsPos || r != o->physicsRot;
        // A dynamic body belongs to Box2D unless its object has moved since the last exchange;
        // then the object wins and the body is teleported. Other bodies always follow their
        // object. SetTransform is skipped when nothing differs, as it updates the fixtures in the
        // broad phase.
        if (body->GetType() != b2_dynamicBody || moved) {
            if (V(body->GetPosition()) != p || std::fabs(body->GetAngle() - r * kDeg2Rad) > 1e-6f)
                body->SetTransform(B(p), r * kDeg2Rad);
            o->physicsPos = p;
            o->physicsRot = r;
        }
    }
    // Colliders whose size, offset or scale changed get a new fixture.
    for (Collider2D* c : colliders_) {
        if (!c || !c->fixture) continue;
        const std::vector<float>& built = c->builtWith;
        const std::size_t n = c->MatchShapeSignature(built);
        // The length test catches a polygon that lost points at its end: going from 4 to 3 still
        // matches the first 7 values, but the record holds 9 + 5 = 14 instead of 12.
        bool same = n > 0 && built.size() == n + 5;
        if (same) {
            const Vec3 s = c->object()->LossyScale();
            const float* rest = built.data() + n;
            same = rest[0] == s.x && rest[1] == s.y && rest[2] == c->offset.x && rest[3] == c->offset.y &&
                   rest[4] == (c->isTrigger ? 1.f : 0.f);
        }
        if (!same) {
            // Only the fixture is replaced. Unregister and Register would change colliders_ during
            // this loop and move the collider to the end of the reporting order.
            DestroyFixture(c);
            BuildFixture(c);
        }
    }
}

// ---------------------------------------------------------------- stepping

void Physics::Step(float dt) {
    SyncBodies();
    solidBegins_.clear();
    if (measureEvery_ > 0 && ++sinceMeasured_ >= measureEvery_) {
        sinceMeasured_ = 0;
        const std::clock_t start = std::clock();
        // 8 velocity and 3 position iterations; the unmeasured call below must use the same
        // numbers, or measuring would change the simulation.
        world_->Step(dt, 8, 3);
        box2dSeconds_ += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    } else {
        world_->Step(dt, 8, 3);
    }
    for (b2Body* body = world_->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_staticBody || !body->IsEnabled()) continue;
        Object* o = ObjectOf(body);
        if (!o || o->IsDestroying()) continue;
        Vec2 p = V(body->GetPosition());
        float r = body->GetAngle() * kRad2Deg;
        // Keep the angle continuous with what game code set, so local angles do not jump.
        float cur = o->Rotation();
        r = cur + WrapAngle180(r - cur);
        o->SetPosition({p.x, p.y, o->Position().z});
        o->SetRotation(r);
        // Read back from the object instead of reusing p and r: SyncBodies compares exactly, and a
        // rounding difference from storing the placement would look like a move by game code.
        o->physicsPos = o->Position().xy();
        o->physicsRot = o->Rotation();
        if (auto* rb = o->GetComponent<Rigidbody2D>()) {
            // Keeps the component's copy current, since BodyChanged restores velocity from it
            // after a change of type.
            rb->velocity_ = V(body->GetLinearVelocity());
            rb->angularVelocity_ = body->GetAngularVelocity() * kRad2Deg;
        }
    }
    solid_.swap(solidBegins_);
    // No exits are passed for solid contacts, so components hear only when those begin.
    Deliver(solid_, none_, true);
    solid_.clear();
    triggers_->Run(colliders_);
    Deliver(triggers_->Enters(), triggers_->Exits(), false);
}

// Sends exits before enters, and each pair to both sides. An exit needs both colliders to still
// exist, but not to be enabled, and a side whose object is being destroyed is not told.
void Physics::Deliver(std::vector<ContactPair>& enters, std::vector<ContactPair>& exits, bool solid) {
    auto send = [](Collider2D* self, Collider2D* other, int kind) {
        Object* o = self->object();
        const auto& comps = o->Components();
        // Indexed, with the size read anew each round, because a callback may add components and
        // invalidate iterators.
        for (std::size_t k = 0; k < comps.size(); ++k) {
            Component* c = comps[k].get();
            if (c->IsDestroying() || !c->IsEnabled()) continue;
            if (kind == 0)
                c->OnTriggerEnter2D(*other);
            else if (kind == 1)
                c->OnTriggerExit2D(*other);
            else
                c->OnCollisionEnter2D(*other);
        }
    };
    for (auto& p : exits) {
        Collider2D* a = p.a.get();
        Collider2D* b = p.b.get();
        if (a && b && !a->object()->IsDestroying()) send(a, b, 1);
        // The first side's callbacks may have destroyed either collider, so the refs are read
        // again.
        a = p.a.get();
        b = p.b.get();
        if (a && b && !b->object()->IsDestroying()) send(b, a, 1);
    }
    skipped_.clear();
    for (auto& p : enters) {
        // A collider switched off by an earlier callback of this step makes no more contacts.
        if (!CanTouch(p.a.get()) || !CanTouch(p.b.get())) {
            // The key uses the stored ids, since the refs may already be empty. Skipped pairs are
            // handed to the trigger sweep together after the loop.
            skipped_.push_back(TriggerSweep::PairKey(p.ida, p.idb));
            continue;
        }
        send(p.a.get(), p.b.get(), solid ? 2 : 0);
        // The other side hears it too, whatever the first side's callbacks did meanwhile
        // (switched a collider off, destroyed an object): a contact is never one-sided.
        Collider2D* a = p.a.get();
        Collider2D* b = p.b.get();
        if (a && b) send(b, a, solid ? 2 : 0);
    }
    triggers_->Forget(skipped_);
}

// ---------------------------------------------------------------- queries

std::vector<RaycastHit2D> Physics::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    SyncBodies();
    std::vector<RaycastHit2D> hits;
    Vec2 dir = direction.Normalized();
    bool point = dir.SqrLength() == 0 || distance <= 0;
    distance = std::min(distance, 1e5f);
    for (Collider2D* c : colliders_) {
        if (!CanTouch(c) || !((mask >> c->object()->Layer()) & 1u)) continue;
        b2Transform xf = XfOf(c->object()->Position().xy(), c->object()->Rotation());
        const b2Shape* shape = c->fixture->GetShape();
        if (shape->TestPoint(xf, B(origin))) {
            hits.push_back({c, c->object(), origin, -dir, 0});
            continue;
        }
        if (point) continue;
        b2RayCastInput in{B(origin), B(origin + dir * distance), 1.0f};
        b2RayCastOutput out;
        if (shape->RayCast(&out, in, xf, 0)) {
            // The fraction is a share of the whole ray: 0.25 of a ray of length 10 is a hit at
            // 2.5.
            float d = out.fraction * distance;
            hits.push_back({c, c->object(), origin + dir * d, V(out.normal), d});
        }
    }
    // Stable, so hits at equal distance stay in collider list order. Raycast and OverlapPoint take
    // the first, which makes their choice among overlapping colliders repeatable.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    return hits;
}

RaycastHit2D Physics::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    auto all = RaycastAll(origin, direction, distance, mask);
    return all.empty() ? RaycastHit2D{} : all.front();
}

Collider2D* Physics::OverlapPoint(Vec2 p, LayerMask mask) {
    // The zero direction makes this a pure point test.
    auto hits = RaycastAll(p, {}, 0, mask);
    return hits.empty() ? nullptr : hits.front().collider;
}

std::vector<Collider2D*> Physics::OverlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    SyncBodies();
    b2CircleShape circle;
    // The circle's own centre stays at zero; its place comes from the transform cx. Results are in
    // list order, not by distance.
    circle.m_radius = std::max(radius, 1e-4f);
    b2Transform cx = XfOf(center, 0);
    std::vector<Collider2D*> out;
    for (Collider2D* c : colliders_) {
        if (!CanTouch(c) || !((mask >> c->object()->Layer()) & 1u)) continue;
        if (b2TestOverlap(&circle, 0, c->fixture->GetShape(), 0, cx,
                          XfOf(c->object()->Position().xy(), c->object()->Rotation())))
            out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------- components

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    for (Object* o = object(); o; o = o->Parent())
        if (auto* rb = o->GetComponent<Rigidbody2D>())
            if (rb->IsEnabled() && !rb->IsDestroying()) return rb;
    return nullptr;
}

// Uses the object's current placement but the shape as last built: unlike Physics::OverlapPoint it
// does not call SyncBodies, so a size changed since the last sync does not count yet.
bool Collider2D::OverlapPoint(Vec2 p) const {
    if (!fixture) return false;
    return fixture->GetShape()->TestPoint(XfOf(object()->Position().xy(), object()->Rotation()), B(p));
}

void Collider2D::OnEnable() { engine().physics().Register(this); }
void Collider2D::OnDisable() { engine().physics().Unregister(this); }
// May follow OnDisable; a second Unregister finds nothing left to remove.
void Collider2D::OnDestroy() { engine().physics().Unregister(this); }

// The first value marks the kind of shape (0 circle, 1 box, 2 polygon). Each MatchShapeSignature
// must read the same layout, or the fixture would be rebuilt at each sync.
void CircleCollider2D::AppendShapeSignature(std::vector<float>& out) const {
    out.insert(out.end(), {0, radius});
}
void BoxCollider2D::AppendShapeSignature(std::vector<float>& out) const {
    out.insert(out.end(), {1, size.x, size.y});
}
void PolygonCollider2D::AppendShapeSignature(std::vector<float>& out) const {
    out.push_back(2);
    for (auto& p : points) out.insert(out.end(), {p.x, p.y});
}

std::size_t CircleCollider2D::MatchShapeSignature(const std::vector<float>& built) const {
    return built.size() >= 2 && built[0] == 0 && built[1] == radius ? 2 : 0;
}
std::size_t BoxCollider2D::MatchShapeSignature(const std::vector<float>& built) const {
    return built.size() >= 3 && built[0] == 1 && built[1] == size.x && built[2] == size.y ? 3 : 0;
}
std::size_t PolygonCollider2D::MatchShapeSignature(const std::vector<float>& built) const {
    // One value for the kind and two per point. The size is checked before any element is read.
    // Extra values at the end are left to the caller's length test.
    const std::size_t n = 1 + 2 * points.size();
    if (built.size() < n || built[0] != 2) return 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (built[1 + 2 * i] != points[i].x || built[2 + 2 * i] != points[i].y) return 0;
    return n;
}

Vec2 Rigidbody2D::Velocity() const {
    if (b2Body* b = BodyOf(object()); b && b->GetType() != b2_staticBody) return V(b->GetLinearVelocity());
    return velocity_;
}
// The stored copy is written even without a moving body, so BodyChanged can apply it once the body
// becomes dynamic or kinematic.
void Rigidbody2D::SetVelocity(Vec2 v) {
    velocity_ = v;
    if (b2Body* b = BodyOf(object()); b && b->GetType() != b2_staticBody) b->SetLinearVelocity(B(v));
}
float Rigidbody2D::AngularVelocity() const {
    if (b2Body* b = BodyOf(object()); b && b->GetType() != b2_staticBody)
        return b->GetAngularVelocity() * kRad2Deg;
    return angularVelocity_;
}
void Rigidbody2D::SetAngularVelocity(float d) {
    angularVelocity_ = d;
    if (b2Body* b = BodyOf(object()); b && b->GetType() != b2_staticBody) b->SetAngularVelocity(d * kDeg2Rad);
}
// Without a dynamic body the push is added to a pending sum, which BodyChanged applies when the
// body becomes dynamic.
void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
    b2Body* b = BodyOf(object());
    if (b && b->GetType() == b2_dynamicBody) {
        if (mode == ForceMode2D::Force)
            b->ApplyForceToCenter(B(f), true);
        else
            b->ApplyLinearImpulseToCenter(B(f), true);
        return;
    }
    (mode == ForceMode2D::Force ? pendingForce_ : pendingImpulse_) += f;
}
void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
    b2Body* b = BodyOf(object());
    if (b && b->GetType() == b2_dynamicBody) {
        if (mode == ForceMode2D::Force)
            b->ApplyTorque(t, true);
        else
            b->ApplyAngularImpulse(t, true);
        return;
    }
    (mode == ForceMode2D::Force ? pendingTorque_ : pendingAngularImpulse_) += t;
}
// A collider may have created the body already, as a static one, and EnsureBody then returns it
// untouched, so BodyChanged is needed to give it this component's type. On a fresh body it runs
// twice, harmlessly, as the pending forces are zeroed the first time.
void Rigidbody2D::OnEnable() {
    engine().physics().EnsureBody(object());
    engine().physics().BodyChanged(object());
}
// The body stays, since colliders may still hang on it; TypeFor now makes it static.
void Rigidbody2D::OnDisable() { engine().physics().BodyChanged(object()); }
void Rigidbody2D::OnDestroy() {
    if (object()->physicsBody) engine().physics().BodyChanged(object());
}

}  // namespace platform
