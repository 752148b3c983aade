// The busy arena on the game's own templates: 300 asteroids, mines and UFOs made from the
// catalogue's hazard templates and 400 of a planet's shots flying across them inside four
// walls, with the whole game registered (hit rules, splits, bursts, effects). Shots wrap
// before they reach a wall; shots that hit something are used up and rocks break, so
// between steps, outside the timed part, the arena is topped up again to 300 hazards and
// 400 shots (the new ones start, with their muzzle flash, inside the next timed step). The engine's step is
// timed against a raw Box2D world with the same bodies (same radii and masses) and sensors in the same run:
// the "ratio" counter is engine / raw. Run it on one core: `taskset -c 2 build/bench_hazards`.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "arena/ArenaLinks.h"
#include "arena/BaseAsteroid.h"
#include "battle/MatchContext.h"
#include "battle/Projectile.h"
#include "menu/RegisterGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Random.h"
#include "platform/core/Template.h"

namespace {

using namespace platform;

constexpr int kHazards = 300;
constexpr int kShots = 400;
constexpr float kHalfW = 10.f, kHalfH = 16.f;
constexpr float kStep = 0.02f;
const char* kShotTemplate = "Shots/BlueShot";

struct EngineArena {
    std::unique_ptr<Engine> engine;
    std::vector<std::string> hazardPaths;
    Rng rng{11};

    EngineArena() {
        menu::RegisterGameComponents();
        EngineConfig cfg;
        cfg.frameStep = kStep;
        cfg.fixedStep = kStep;
        engine = std::make_unique<Engine>(cfg);
        Engine& e = *engine;
        // The persistent managers: the catalogue, its effects and sounds, as in a match.
        e.Instantiate("Managers/Persistent");
        hazardPaths = e.Service<arena::ArenaLinks>().Catalogue().asteroidPrefabs;
        auto wall = [&](Vec2 at, Vec2 size) {
            Object* o = e.CreateObject("Wall");
            o->SetPosition({at.x, at.y, 0});
            o->AddComponent<BoxCollider2D>()->size = size;
        };
        wall({0, kHalfH + 0.5f}, {2 * kHalfW + 2, 1});
        wall({0, -kHalfH - 0.5f}, {2 * kHalfW + 2, 1});
        wall({kHalfW + 0.5f, 0}, {1, 2 * kHalfH + 2});
        wall({-kHalfW - 0.5f, 0}, {1, 2 * kHalfH + 2});
        TopUp();
    }
    Vec3 Anywhere() {
        return {rng.Range(-kHalfW + 0.7f, kHalfW - 0.7f), rng.Range(-kHalfH + 0.7f, kHalfH - 0.7f), 0};
    }
    /// Back to 300 hazards and 400 shots; extra fragments are removed.
    void TopUp() {
        Engine& e = *engine;
        auto hazards = e.FindAll<arena::BaseAsteroid>();
        for (std::size_t i = kHazards; i < hazards.size(); ++i) e.Destroy(hazards[i]->object());
        for (std::size_t i = hazards.size(); i < static_cast<std::size_t>(kHazards); ++i)
            e.Instantiate(rng.Pick(hazardPaths), Anywhere(), rng.Range(0.f, 360.f));
        // Shots wrap before they reach a wall, as in the raw world.
        auto live = e.FindAll<battle::Projectile>();
        for (battle::Projectile* p : live) {
            Vec3 at = p->object()->Position();
            if (std::abs(at.x) > kHalfW - 0.3f || std::abs(at.y) > kHalfH - 0.3f)
                p->object()->SetPosition({-at.x * 0.95f, -at.y * 0.95f, 0});
        }
        std::size_t shots = live.size();
        for (std::size_t i = shots; i < static_cast<std::size_t>(kShots); ++i) {
            Object* s = e.Instantiate(kShotTemplate, Anywhere(), rng.Range(0.f, 360.f));
            if (s) s->SetLayer(6 + static_cast<int>(i % 2));
        }
    }
    void Step() { engine->Tick(kStep); }
};

// ------------------------------------------------------------ the same bodies in raw Box2D

struct RawArena {
    b2World world{b2Vec2(0, 0)};
    explicit RawArena(EngineArena& from) {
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
        Engine& e = *from.engine;
        // The engine's arena after its first steps: every hazard moving, every shot flying.
        for (arena::BaseAsteroid* h : e.FindAll<arena::BaseAsteroid>()) {
            Object* o = h->object();
            auto* rb = o->GetComponent<Rigidbody2D>();
            auto* c = o->GetComponent<CircleCollider2D>();
            b2BodyDef d;
            d.type = b2_dynamicBody;
            d.position = {o->Position().x, o->Position().y};
            Vec2 v = rb ? rb->Velocity() : Vec2{};
            d.linearVelocity = {v.x, v.y};
            d.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&d);
            b2CircleShape circle;
            circle.m_radius = c ? c->radius : 0.3f;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = 1;
            b->CreateFixture(&fd);
            b2MassData md;
            b->GetMassData(&md);
            float m = rb ? rb->mass : 1;
            md.I *= m / md.mass;
            md.mass = m;
            b->SetMassData(&md);
        }
        for (battle::Projectile* p : e.FindAll<battle::Projectile>()) {
            Object* o = p->object();
            b2BodyDef d;
            d.type = b2_kinematicBody;
            d.position = {o->Position().x, o->Position().y};
            d.linearVelocity = {p->initialVelocity.x, p->initialVelocity.y};
            b2Body* b = world.CreateBody(&d);
            b2CircleShape circle;
            circle.m_radius = 0.09f;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.isSensor = true;
            b->CreateFixture(&fd);
            shots.push_back(b);
        }
    }
    std::vector<b2Body*> shots;
    void Step() {
        // Shots wrap at the walls so the raw world stays as busy as the topped-up engine one.
        for (b2Body* b : shots) {
            b2Vec2 p = b->GetPosition();
            if (std::abs(p.x) > kHalfW - 0.3f || std::abs(p.y) > kHalfH - 0.3f)
                b->SetTransform({-p.x * 0.95f, -p.y * 0.95f}, b->GetAngle());
        }
        world.Step(kStep, 8, 3);
    }
};

void BM_BusyArenaRealTemplatesRatio(benchmark::State& state) {
    EngineArena engineArena;
    for (int i = 0; i < 3; ++i) {
        engineArena.Step();
        engineArena.TopUp();
    }
    RawArena rawArena(engineArena);
    for (int i = 0; i < 50; ++i) {
        engineArena.Step();
        engineArena.TopUp();
        rawArena.Step();
    }
    using clock = std::chrono::steady_clock;
    Engine& e = *engineArena.engine;
    e.measurePhysics = true;
    const double physicsBefore = e.PhysicsSeconds();
    double engineS = 0, rawS = 0;
    long long steps = 0;
    std::size_t hazards = 0, shots = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            auto t0 = clock::now();
            engineArena.Step();
            auto t1 = clock::now();
            rawArena.Step();
            auto t2 = clock::now();
            engineS += std::chrono::duration<double>(t1 - t0).count();
            rawS += std::chrono::duration<double>(t2 - t1).count();
            hazards += engineArena.engine->FindAll<arena::BaseAsteroid>().size();
            shots += engineArena.engine->FindAll<battle::Projectile>().size();
            engineArena.TopUp();
            ++steps;
        }
    }
    const double n = static_cast<double>(steps);
    state.counters["engine_us_per_step"] = engineS / n * 1e6;
    state.counters["raw_us_per_step"] = rawS / n * 1e6;
    state.counters["ratio"] = rawS > 0 ? engineS / rawS : 0;
    // The engine's physics step alone, as in the raw world: the Box2D step, the engine's
    // trigger detection and contact dispatch, with the game's hit handlers that run in it.
    const double physicsS = e.PhysicsSeconds() - physicsBefore;
    state.counters["step_us"] = physicsS / n * 1e6;
    state.counters["step_ratio"] = rawS > 0 ? physicsS / rawS : 0;
    state.counters["hazards_after_step"] = static_cast<double>(hazards) / n;
    state.counters["shots_after_step"] = static_cast<double>(shots) / n;
}
BENCHMARK(BM_BusyArenaRealTemplatesRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
