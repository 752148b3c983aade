// 2D physics on Box2D, hidden behind our own components. Bodies move and push each other in
// Box2D; trigger contacts and queries (ray casts, point tests) are computed by the engine
// itself from the objects' current placement, so that every pair of body kinds reports,
// fast triggers are swept between steps, and a ray that starts inside a collider hits it.
//
// Layers: every object sits on one of 32 layers; names and the collision matrix come from
// resources/Physics.json. A layer mask has bit n set for layer n.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2World;
class b2Fixture;
class b2Body;
struct b2AABB;
struct b2Transform;

namespace platform {

class Engine;
class Rigidbody2D;
class TriggerSweep;
template <class T>
class Fields;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

/// A collider: trigger or solid. Switch it off and on with SetEnabled; contacts with it stop
/// at once and resume from the next physics step.
class Collider2D : public Component {
  public:
    bool isTrigger = false;
    Vec2 offset{};

    /// The body that moves this collider: its object's or the nearest ancestor's, or null.
    Rigidbody2D* AttachedRigidbody() const;
    std::uint64_t ColliderId() const { return id_; }
    /// Whether a world point lies inside the collider.
    bool OverlapPoint(Vec2 p) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Engine internals.
    b2Fixture* fixture = nullptr;
    std::vector<float> builtWith;  // shape parameters the fixture was made from
    Vec2 prevPos{};
    bool hasPrev = false;
    /// Appends the shape parameters the fixture is made from.
    virtual void AppendShapeSignature(std::vector<float>& out) const = 0;
    /// How many leading values of built are this collider's shape signature as it is now, or 0
    /// when they differ (checked every step, so it builds nothing).
    virtual std::size_t MatchShapeSignature(const std::vector<float>& built) const = 0;
    std::vector<float> ShapeSignature() const {
        std::vector<float> v;
        AppendShapeSignature(v);
        return v;
    }

  private:
    friend class Physics;
    friend class TriggerSweep;
    std::uint64_t id_ = 0;
    std::size_t physicsSlot_ = static_cast<std::size_t>(-1);  // its place in the engine's list of colliders
    int sweepRank_ = -1;                                      // its place in the last step's sweep order
    // The turn of the last step's placement (sine and cosine of turnDeg_), and the shape's
    // box so turned, kept while the object does not turn and the fixture stays.
    float turnDeg_ = 0;
    float turnSin_ = 0, turnCos_ = 1;
    Vec2 turnedLo_{}, turnedHi_{};
    bool turnedValid_ = false;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;
    static void Reflect(Fields<CircleCollider2D>& f);
    void AppendShapeSignature(std::vector<float>& out) const override;
    std::size_t MatchShapeSignature(const std::vector<float>& built) const override;
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};
    static void Reflect(Fields<BoxCollider2D>& f);
    void AppendShapeSignature(std::vector<float>& out) const override;
    std::size_t MatchShapeSignature(const std::vector<float>& built) const override;
};

/// A convex polygon (up to 8 points, counter-clockwise or clockwise).
class PolygonCollider2D : public Collider2D {
  public:
    std::vector<Vec2> points;
    static void Reflect(Fields<PolygonCollider2D>& f);
    void AppendShapeSignature(std::vector<float>& out) const override;
    std::size_t MatchShapeSignature(const std::vector<float>& built) const override;
};

class Rigidbody2D : public Component {
  public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;
    float drag = 0;             // linear damping
    float angularDrag = 0.05f;  // angular damping
    bool freezeRotation = false;
    static void Reflect(Fields<Rigidbody2D>& f);

    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    /// Degrees per second, counter-clockwise positive.
    float AngularVelocity() const;
    void SetAngularVelocity(float degPerSec);
    /// Force mode: applied over the next physics step (dv = F * step / mass). Impulse: at once.
    void AddForce(Vec2 f, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class Physics;
    Vec2 velocity_{};
    float angularVelocity_ = 0;
    Vec2 pendingForce_{}, pendingImpulse_{};
    float pendingTorque_ = 0, pendingAngularImpulse_ = 0;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Object* object = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0;
    explicit operator bool() const { return collider != nullptr; }
};

/// Two colliders in contact, held across steps (either may be gone by the time it is read).
struct ContactPair {
    Ref<Collider2D> a, b;
    std::uint64_t ida, idb;
};

using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class Physics {
  public:
    explicit Physics(Engine& e);
    ~Physics();

    // --- layers ---
    /// Layer number by name, or -1.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    void SetLayerName(int layer, std::string name);
    /// Mask of the named layers (unknown names are skipped).
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool LayersCollide(int a, int b) const;
    /// Reads layer names and ignored pairs; throws DataError naming the file and field.
    void LoadLayerSettings(const std::string& path);

    // --- queries (use the objects' current placement) ---
    RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e4f, LayerMask mask = kAllLayers);
    /// All hits along the ray, nearest first.
    std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = 1e4f,
                                         LayerMask mask = kAllLayers);
    Collider2D* OverlapPoint(Vec2 p, LayerMask mask = kAllLayers);
    std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, LayerMask mask = kAllLayers);

    // --- engine internals ---
    void Step(float dt);
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    void BodyChanged(Object* o);
    void Refilter(Object* o);
    void ReleaseBody(Object* o);
    b2Body* EnsureBody(Object* o);
    b2World& World() { return *world_; }
    /// For benchmarks: from now on, every nth step reads the processor clock around Box2D's
    /// own world step (0, the default: never), so that Box2DSeconds() can tell what the
    /// world steps cost without a clock read on every step.
    void MeasureBox2D(int everyNth) {
        measureEvery_ = everyNth;
        box2dSeconds_ = 0;
        sinceMeasured_ = 0;
    }
    /// Processor seconds of Box2D's world steps since MeasureBox2D, estimated from the measured
    /// ones (each stands for everyNth steps).
    double Box2DSeconds() const { return box2dSeconds_ * measureEvery_; }
    std::size_t ColliderCount() const { return colliders_.size() - colliderHoles_; }

  private:
    friend class TriggerSweep;
    void SyncBodies();
    void BuildFixture(Collider2D* c);
    void DestroyFixture(Collider2D* c);
    void Deliver(std::vector<ContactPair>& enters, std::vector<ContactPair>& exits, bool solid);
    void DropCollider(Collider2D* c);

    Engine& engine_;
    std::unique_ptr<b2World> world_;
    struct Filter;
    struct Listener;
    std::unique_ptr<Filter> filter_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<TriggerSweep> triggers_;
    // In the order contacts are reported. A collider that goes leaves a hole (null) in its
    // place, so that a busy arena losing many a frame moves no long list; the holes go when
    // they are half the list.
    std::vector<Collider2D*> colliders_;
    std::size_t colliderHoles_ = 0;
    std::vector<ContactPair> solidBegins_, solid_, none_;
    std::vector<std::uint64_t> skipped_;
    std::array<std::string, 32> names_;
    std::array<LayerMask, 32> matrix_;
    std::uint64_t nextColliderId_ = 1;
    int measureEvery_ = 0, sinceMeasured_ = 0;
    double box2dSeconds_ = 0;  // of the measured steps
};

}  // namespace platform
