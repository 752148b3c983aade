// A busy arena: 300 dynamic circles bouncing inside four walls and 400 trigger
// shots flying straight across them (wrapping at the edges), stepped at 0.02 s.
// The engine's whole step (FixedUpdate, Box2D, trigger and collision callbacks,
// the rest of its frame) is timed against a raw Box2D world holding the same
// bodies and sensors, in the same run: the "ratio" counter is engine / raw.
// Run it on one core: `taskset -c 2 build/bench_physics`.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"

namespace {

using namespace platform;

constexpr int kCircles = 300;
constexpr int kShots = 400;
// The arena is centred on the origin and spans 20 by 32 units; walls, start positions and wrapping
// are all worked out from these halves.
constexpr float kHalfW = 10.f, kHalfH = 16.f;
constexpr float kStep = 0.02f;
constexpr float kShotSpeed = 9.f;  // a shot moves about two of its radii per step

struct Placement {
    Vec2 pos, vel;
};

// Start state for both arenas. The seed is fixed, so each Layout built holds the same circles and
// shots and separate benchmarks begin alike. The draws sit in braced lists, which C++ evaluates
// left to right; adding or reordering a draw shifts the values after it.
struct Layout {
    std::vector<Placement> circles, shots;
    Layout() {
        Rng rng(7);
        // Half a unit of margin leaves a 0.3 radius circle 0.2 clear of the walls. Circles may
        // still overlap one another here; the warm-up steps give the solver time to push them
        // apart.
        for (int i = 0; i < kCircles; ++i)
            circles.push_back(
                {{rng.Range(-kHalfW + 0.5f, kHalfW - 0.5f), rng.Range(-kHalfH + 0.5f, kHalfH - 0.5f)},
                 {rng.Range(-2.f, 2.f), rng.Range(-2.f, 2.f)}});
        for (int i = 0; i < kShots; ++i) {
            float a = rng.Range(0.f, 360.f) * kDeg2Rad;
            shots.push_back({{rng.Range(-kHalfW, kHalfW), rng.Range(-kHalfH, kHalfH)},
                             {std::cos(a) * kShotSpeed, std::sin(a) * kShotSpeed}});
        }
    }
};

// Moves a point that has left the arena by one full width or height, each axis on its own: x =
// 10.1 becomes -9.9. A point on the edge or inside comes back unchanged, so callers can compare
// exactly. One shift is enough because a shot covers only 9 * 0.02 = 0.18 units per step.
Vec2 Wrapped(Vec2 p) {
    if (p.x > kHalfW) p.x -= 2 * kHalfW;
    if (p.x < -kHalfW) p.x += 2 * kHalfW;
    if (p.y > kHalfH) p.y -= 2 * kHalfH;
    if (p.y < -kHalfH) p.y += 2 * kHalfH;
    return p;
}

// ------------------------------------------------------------ the engine's arena

int g_enters = 0;

struct ShotBehaviour : Component {
    void FixedUpdate() override {
        Vec2 p = object()->Position().xy();
        Vec2 w = Wrapped(p);
        // Writes the position only on a crossing, so on other steps the shot moves by its velocity
        // alone.
        if (w != p) object()->SetPosition({w.x, w.y, 0});
    }
    // The total is a global because all the shots add to it; BM_BusyArenaEngine clears it after
    // warming up.
    void OnTriggerEnter2D(Collider2D&) override { ++g_enters; }
};

struct EngineArena {
    std::unique_ptr<Engine> engine;
    explicit EngineArena(const Layout& layout) {
        EngineConfig cfg;
        // Frame and fixed step both equal the time Step passes to Tick, so that one Step stands
        // for one physics step, as in the raw world.
        cfg.frameStep = kStep;
        cfg.fixedStep = kStep;
        engine = std::make_unique<Engine>(cfg);
        Engine& e = *engine;
        auto wall = [&](Vec2 at, Vec2 size) {
            Object* o = e.CreateObject("Wall");
            o->SetPosition({at.x, at.y, 0});
            o->AddComponent<BoxCollider2D>()->size = size;
        };
        // Centres lie half a wall thickness outside: 16.5 - 0.5 puts the inner face at 16. The
        // extra 2 in length, 22 against a width of 20, reaches the outer faces of the side walls
        // and closes the corners.
        wall({0, kHalfH + 0.5f}, {2 * kHalfW + 2, 1});
        wall({0, -kHalfH - 0.5f}, {2 * kHalfW + 2, 1});
        wall({kHalfW + 0.5f, 0}, {1, 2 * kHalfH + 2});
        wall({-kHalfW - 0.5f, 0}, {1, 2 * kHalfH + 2});
        for (const Placement& c : layout.circles) {
            Object* o = e.CreateObject("Rock");
            o->SetPosition({c.pos.x, c.pos.y, 0});
            auto* rb = o->AddComponent<Rigidbody2D>();
            o->AddComponent<CircleCollider2D>()->radius = 0.3f;
            rb->SetVelocity(c.vel);
        }
        for (const Placement& s : layout.shots) {
            Object* o = e.CreateObject("Shot");
            o->SetPosition({s.pos.x, s.pos.y, 0});
            auto* rb = o->AddComponent<Rigidbody2D>();
            rb->bodyType = RigidbodyType2D::Kinematic;
            auto* col = o->AddComponent<CircleCollider2D>();
            col->radius = 0.09f;
            col->isTrigger = true;
            o->AddComponent<ShotBehaviour>();
            rb->SetVelocity(s.vel);
        }
    }
    void Step() { engine->Tick(kStep); }
};

// ------------------------------------------------------------ the same in raw Box2D

struct RawArena {
    // Counts each contact that begins, circle against circle or wall as well as shot against
    // circle, so its figure covers more than g_enters, which counts the shots' trigger callbacks
    // only.
    struct Counter : b2ContactListener {
        int begins = 0;
        void BeginContact(b2Contact*) override { ++begins; }
    };
    b2World world{b2Vec2(0, 0)};
    Counter counter;
    std::vector<b2Body*> shots;
    explicit RawArena(const Layout& layout) {
        world.SetContactListener(&counter);
        // Bouncing loses energy, and bodies at rest would fall asleep and cost almost nothing;
        // kept awake, they hold the load even.
        world.SetAllowSleeping(false);
        auto wall = [&](Vec2 at, Vec2 size) {
            b2BodyDef d;
            d.position = {at.x, at.y};
            b2Body* b = world.CreateBody(&d);
            b2PolygonShape box;
            box.SetAsBox(size.x / 2, size.y / 2);
            b->CreateFixture(&box, 1);
        };
        wall({0, kHalfH + 0.5f}, {2 * kHalfW + 2, 1});
        wall({0, -kHalfH - 0.5f}, {2 * kHalfW + 2, 1});
        wall({kHalfW + 0.5f, 0}, {1, 2 * kHalfH + 2});
        wall({-kHalfW - 0.5f, 0}, {1, 2 * kHalfH + 2});
        for (const Placement& c : layout.circles) {
            b2BodyDef d;
            d.type = b2_dynamicBody;
            d.position = {c.pos.x, c.pos.y};
            d.linearVelocity = {c.vel.x, c.vel.y};
            d.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&d);
            b2CircleShape circle;
            circle.m_radius = 0.3f;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1;
            fd.friction = 0.2f;
            fd.restitution = 0.2f;
            b->CreateFixture(&fd);
        }
        for (const Placement& s : layout.shots) {
            b2BodyDef d;
            d.type = b2_kinematicBody;
            d.position = {s.pos.x, s.pos.y};
            d.linearVelocity = {s.vel.x, s.vel.y};
            b2Body* b = world.CreateBody(&d);
            b2CircleShape circle;
            circle.m_radius = 0.09f;
            b2FixtureDef fd;
            fd.shape = &circle;
            // A sensor reports overlaps without pushing. Box2D makes contacts only where at least
            // one body is dynamic, so these kinematic shots meet the circles but neither each
            // other nor the walls.
            fd.isSensor = true;
            b->CreateFixture(&fd);
            shots.push_back(b);
        }
    }
    void Step() {
        for (b2Body* b : shots) {
            b2Vec2 p = b->GetPosition();
            Vec2 w = Wrapped({p.x, p.y});
            // SetTransform also updates the broad phase, so it is called only for shots that
            // crossed an edge.
            if (w.x != p.x || w.y != p.y) b->SetTransform({w.x, w.y}, b->GetAngle());
        }
        world.Step(kStep, 8, 3);
    }
};

template <class Arena>
void Warm(Arena& a) {
    for (int i = 0; i < 50; ++i) a.Step();
}

void BM_BusyArenaEngine(benchmark::State& state) {
    Layout layout;
    EngineArena arena(layout);
    Warm(arena);
    // Drops the warm-up's enters, so the average covers the timed steps alone.
    g_enters = 0;
    for (auto _ : state) arena.Step();
    state.counters["trigger_enters_per_step"] =
        benchmark::Counter(g_enters / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BusyArenaEngine)->Unit(benchmark::kMicrosecond);

void BM_BusyArenaRawBox2D(benchmark::State& state) {
    Layout layout;
    RawArena arena(layout);
    Warm(arena);
    arena.counter.begins = 0;
    for (auto _ : state) arena.Step();
    state.counters["contact_begins_per_step"] =
        benchmark::Counter(arena.counter.begins / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BusyArenaRawBox2D)->Unit(benchmark::kMicrosecond);

// Both worlds stepped in turn, 100 steps each per round, so the ratio is measured under
// the same machine conditions.
void BM_BusyArenaRatio(benchmark::State& state) {
    Layout layout;
    EngineArena engineArena(layout);
    RawArena rawArena(layout);
    Warm(engineArena);
    Warm(rawArena);
    using clock = std::chrono::steady_clock;
    double engineS = 0, rawS = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        for (int i = 0; i < 100; ++i) engineArena.Step();
        // One reading ends the engine's hundred steps and starts the raw world's, so no time falls
        // between the two.
        auto t1 = clock::now();
        for (int i = 0; i < 100; ++i) rawArena.Step();
        auto t2 = clock::now();
        engineS += std::chrono::duration<double>(t1 - t0).count();
        rawS += std::chrono::duration<double>(t2 - t1).count();
    }
    // Each round advances each world 100 steps: 0.03 s over 3 rounds is 0.03 / 300 * 1e6 = 100
    // microseconds per step.
    const double steps = 100.0 * static_cast<double>(state.iterations());
    state.counters["engine_us_per_step"] = engineS / steps * 1e6;
    state.counters["raw_us_per_step"] = rawS / steps * 1e6;
    state.counters["ratio"] = rawS > 0 ? engineS / rawS : 0;
}
// The time in the table is for a whole round, 100 steps of both worlds together.
BENCHMARK(BM_BusyArenaRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
