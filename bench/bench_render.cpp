// Frame time of a full arena on the software renderer, offscreen: a few
// hundred sprites of about a dozen shapes from resources/Shapes, particles
// and text, sorted, batched and drawn, then read back like a screenshot.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/ParticleDraw.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/ShapeLibrary.h"
#include "platform/gfx/SplitMix.h"
#include "platform/gfx/TextureCache.h"

namespace {

using namespace platform;

// The shape pointer leads into the arena's ShapeLibrary, which has to outlive the sprite. Angles
// are in degrees, and a spin of zero also marks a sprite that flies straight in Frame.
struct Sprite {
    const Shape* shape;
    Float2 pos;
    float rot;
    float spin;
    float scale;
    int order;
};

struct Arena {
    std::unique_ptr<Renderer2D> renderer;
    ShapeLibrary shapes;
    std::vector<Sprite> sprites;
    const Shape* stars = nullptr;
    const Shape* planets[2] = {nullptr, nullptr};
    std::unique_ptr<ParticleSystem> burst;
    ParticleEffectDef burstDef;

    // Must succeed once before Frame, which uses the renderer, starfield and planets unchecked. A
    // second call would add its sprites to the first lot.
    bool Init(int count) {
        RendererOptions o;
        o.headless = true;
        std::string err;
        renderer = Renderer2D::Create(o, &err);
        if (!renderer) {
            std::fprintf(stderr, "renderer: %s\n", err.c_str());
            return false;
        }
        // Frame tiles and wraps from y = -8 to 8, so a change here needs the same change there.
        renderer->MainCamera().orthographicSize = 8.f;
        shapes.LoadFolder(std::string(SPINSHOT_RESOURCE_DIR) + "/Shapes");
        stars = shapes.Find("starfield_tile");
        // Template sizes and spins as a match has them: rocks and pickups
        // turn, shots fly straight, shields turn with their planet's gun.
        struct Kind {
            const char* name;
            float scale;
            float spin;  // degrees per second, either way
        };
        const Kind kinds[] = {{"asteroid_big", 1.6f, 40.f},
                              {"asteroid_small", 0.7f, 70.f},
                              {"shot_blue", 0.9f, 0.f},
                              {"shot_red", 0.9f, 0.f},
                              {"shot_pierce", 0.9f, 0.f},
                              {"mine", 1.0f, 30.f},
                              {"ufo", 2.2f, 0.f},
                              {"pickup_heal", 0.9f, 90.f},
                              {"pickup_double_shot", 0.9f, 90.f},
                              {"shield_normal", 1.3f, 120.f},
                              {"shield_reflect", 1.3f, 120.f},
                              {"spark", 0.6f, 0.f}};
        SplitMix rng(99);
        for (int i = 0; i < count; ++i) {
            // The 12 is the number of rows in kinds. With 150 sprites, twelve full rounds make 144
            // and the first six kinds get one more.
            const Kind& k = kinds[i % 12];
            const Shape* s = shapes.Find(k.name);
            if (!s) {
                std::fprintf(stderr, "missing shape %s\n", k.name);
                return false;
            }
            // The order i % 5 runs out of step with the kind i % 12, so each kind turns up in all
            // five orders and sorting and batching get mixed input. A zero spin may become -0
            // here, which still compares equal to 0 in Frame.
            sprites.push_back({s,
                               {rng.Range(-4.5f, 4.5f), rng.Range(-8.f, 8.f)},
                               rng.Range(0.f, 360.f),
                               k.spin * (rng.Unit() < 0.5f ? -1.f : 1.f),
                               k.scale,
                               i % 5});
        }
        planets[0] = shapes.Find("planet_terra");
        planets[1] = shapes.Find("planet_mars");
        burstDef.count = 60;
        burstDef.lifetimeMin = 0.5f;
        burstDef.lifetimeMax = 1.5f;
        burstDef.duration = 0.f;
        return stars && planets[0] && planets[1];
    }

    // Sprite positions follow from the frame number rather than building up, so a given frame
    // places them alike each time; in the scene itself, only the burst carries state from one call
    // to the next.
    void Frame(int frame) {
        Renderer2D& r = *renderer;
        r.BeginFrame({0.f, 0.f, 0.f, 1.f});
        const float hw = r.MainCamera().HalfWidth();
        // Tiles are 4 units wide and placed by their centres, hence the + 2. Four rows cover the
        // height; columns start at the left edge and the last may run past the right one.
        for (float y = -8.f; y < 8.f; y += 4.f)
            for (float x = -hw; x < hw; x += 4.f)
                r.DrawSprite(*stars, {x + 2.f, y + 2.f}, 0.f, {4.f, 4.f}, {1, 1, 1, 1}, -10);
        const float t = static_cast<float>(frame) / 60.f;
        r.DrawSprite(*planets[0], {0.f, -5.6f}, 0.f, {2.2f, 2.2f}, {1, 1, 1, 1}, 2);
        r.DrawSprite(*planets[1], {0.f, 5.6f}, 0.f, {2.2f, 2.2f}, {1, 1, 1, 1}, 2);
        for (const Sprite& s : sprites) {
            // Straight fliers move; everything keeps to the arena by wrapping.
            Float2 p = s.pos;
            // Shifts y into the range 0 to 16, adds 3 units a second, takes the remainder and
            // shifts back: y = 7 at t = 1 gives 18, then 2, then -6.
            if (s.spin == 0.f) p.y = std::fmod(p.y + 8.f + 3.f * t, 16.f) - 8.f;
            r.DrawSprite(*s.shape, p, s.rot + s.spin * t, {s.scale, s.scale}, {1, 1, 1, 1}, s.order);
        }
        // A finished burst is replaced at once so the particle load goes on; seeding by frame
        // number makes the same run of frames give the same particles.
        if (!burst || burst->Finished())
            burst = std::make_unique<ParticleSystem>(burstDef, static_cast<uint64_t>(frame));
        burst->Update(1.f / 60.f);
        if (const Shape* dot = shapes.Find("particle"))
            DrawParticles(r, *burst, *dot, {0.f, 0.f}, 0.f, 1.f, 6);
        TextStyle big;
        big.size = 0.7f;
        big.bold = true;
        // Ten different strings in turn, all of them already drawn during the 30 warm-up frames.
        r.DrawText(std::to_string(frame % 10) + " : 3", {0.f, 0.f}, 0.f, {1.f, 1.f}, big, 9);
        TextStyle ui;
        ui.size = 20.f;
        ui.align = TextAlign::Left;
        for (int i = 0; i < 4; ++i)
            r.DrawScreenText("Player " + std::to_string(i + 1), {12.f, 20.f + 28.f * i}, ui, 1);
        r.DrawScreenRoundedRect({350.f, 880.f, 170.f, 56.f}, 18.f, {0.1f, 0.45f, 0.9f, 1.f}, 3.f,
                                {1, 1, 1, 1}, 0);
        r.EndFrame();
    }
};

// One arena per sprite count, kept across the benchmark's repeated runs so
// that setting up (loading and rasterising shapes) is not timed.
Arena* SharedArena(int count) {
    // The map owns the arenas until the program ends; callers get a borrowed pointer.
    static std::map<int, std::unique_ptr<Arena>> arenas;
    auto& a = arenas[count];
    if (!a) {
        a = std::make_unique<Arena>();
        if (!a->Init(count)) return nullptr;
        for (int i = 0; i < 30; ++i) a->Frame(i);  // warm the texture caches
    }
    return a.get();
}

void BM_ArenaFrame(benchmark::State& state) {
    Arena* shared = SharedArena(static_cast<int>(state.range(0)));
    if (!shared) {
        state.SkipWithError("cannot set up the arena");
        return;
    }
    Arena& arena = *shared;
    // Warm-up drew frames 0 to 29. Each repeated run begins at 30 again, so the fliers take the
    // same paths.
    int frame = 30;
    // The renderer's count runs on across repeated runs, so the difference tells what was
    // rasterised during this timed loop.
    const int rasterisedBefore = arena.renderer->Textures().Rasterised();
    for (auto _ : state) {
        arena.Frame(frame++);
        arena.renderer->Present();
    }
    // Quads and batches are those of the last frame drawn, not an average.
    const FrameStats& st = arena.renderer->LastFrameStats();
    state.counters["quads"] = st.quads;
    state.counters["batches"] = st.batches;
    state.counters["rasterised"] = arena.renderer->Textures().Rasterised() - rasterisedBefore;
    state.counters["textures"] = static_cast<double>(arena.renderer->Textures().Count());
}
BENCHMARK(BM_ArenaFrame)->Arg(150)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Screenshot(benchmark::State& state) {
    Arena arena;
    if (!arena.Init(300)) {
        state.SkipWithError("cannot set up the arena");
        return;
    }
    // The frame is drawn before timing starts, so the loop measures ReadPixels alone.
    arena.Frame(0);
    for (auto _ : state) benchmark::DoNotOptimize(arena.renderer->ReadPixels());
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);

void BM_RasterizePlanet(benchmark::State& state) {
    ShapeLibrary lib;
    lib.LoadFolder(std::string(SPINSHOT_RESOURCE_DIR) + "/Shapes");
    const Shape* s = lib.Find("planet_terra");
    if (!s) {
        state.SkipWithError("planet_terra missing");
        return;
    }
    const int px = static_cast<int>(state.range(0));
    // Calls the rasteriser directly, past the renderer's texture cache, so each pass does the full
    // work. A side of 192 has nine times as many pixels as one of 64.
    for (auto _ : state) benchmark::DoNotOptimize(RasterizeShape(*s, px, px));
}
BENCHMARK(BM_RasterizePlanet)->Arg(64)->Arg(192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
