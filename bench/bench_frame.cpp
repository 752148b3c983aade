// Drawing the game on SDL's software renderer at 540x960.
//
// BM_BusyArenaFrame: "Fight4Local" played by the computer with 300 extra
// turning rocks in the arena, drawn the way the window draws a frame (camera,
// world, interface, sort and submit) and read back like a screenshot. Each
// frame is timed on its own; the counters give the median, p99 and worst.
//
// BM_StartToLobby: from creating the engine to the first frame of "Lobby"
// shown by the window (first_ms; a window's frame does not wait for a picture
// still being made), and to the first frame that left none out (whole_ms).
//
// Run on one core: `taskset -c 2 build/bench_frame`. Without a display the
// offscreen video driver is used; under a virtual X server the real window.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "flow/GameManagerLocal2.h"
#include "flow/GameOptions.h"
#include "menu/RegisterGame.h"
#include "platform/app/Demo.h"
#include "platform/app/GameWindow.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Options.h"
#include "platform/core/Random.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/ViewResources.h"
#include "platform/view/WorldPainter.h"

namespace {

using namespace platform;

struct Spin : Component {
    float speed = 0;
    void Update() override { object()->Rotate(speed * static_cast<float>(engine().DeltaTime())); }
};

std::string FreshDataDir(const char* what) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("spinshot-bench-") + what + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void SetUpGame() {
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterDemoComponents(ComponentRegistry::Get());
    menu::RegisterGameComponents();
}
// The game's options of a benchmark's run: the computer plays.
void Autoplay(Engine& engine) {
    flow::GameOptions game;
    game.autoplay = true;
    flow::GameOptions::Set(engine, game);
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The whole process's processor time (every thread's), user and system.
double ProcessCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-3);
}

// Resident memory in MB (from /proc; 0 where there is none).
double ResidentMB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20)
                    : 0;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
    return v[i];
}

void BM_BusyArenaFrame(benchmark::State& state) {
    SetUpGame();
    EngineConfig cfg;
    cfg.seed = 3;
    cfg.dataDir = FreshDataDir("frame");
    Engine engine(cfg);
    Autoplay(engine);
    menu::InstallGameServices(engine);
    RendererOptions ro;
    ro.headless = true;
    std::string err;
    auto renderer = Renderer2D::Create(ro, &err);
    if (!renderer) {
        state.SkipWithError(("cannot open the renderer: " + err).c_str());
        return;
    }
    UiSystem ui(&ViewResources::Get(engine).Shapes());
    engine.LoadSceneNow("Fight4Local");
    const char* rocks[] = {"asteroid_big", "asteroid_small",     "mine",
                           "pickup_heal",  "pickup_double_shot", "ufo"};
    Rng rng(11);
    for (int i = 0; i < 300; ++i) {
        Object* o = engine.CreateObject("Rock");
        o->SetPosition({rng.Range(-4.8f, 4.8f), rng.Range(-8.5f, 8.5f), 0});
        o->SetRotation(rng.Range(0.f, 360.f));
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = rocks[i % 6];
        float s = i % 6 == 0 ? 1.2f : 0.7f;
        sr->size = {s, s};
        sr->sortingOrder = 5;
        o->AddComponent<Spin>()->speed = rng.Range(-90.f, 90.f);
    }
    auto frame = [&] {
        SyncCamera(engine, *renderer);
        ui.Layout(engine, renderer->OutputWidth(), renderer->OutputHeight());
        engine.Tick(engine.Config().frameStep);
        SyncCamera(engine, *renderer);
        Camera* cam = Camera::Main(engine);
        Color bg = cam ? cam->background : Color{0.02f, 0.02f, 0.06f, 1};
        renderer->BeginFrame({bg.r, bg.g, bg.b, 1});
        PaintWorld(engine, *renderer);
        ui.Draw(engine, *renderer);
        renderer->EndFrame();
        benchmark::DoNotOptimize(renderer->ReadPixels());
        renderer->Present();
    };
    // Into the match (planets placed, guns turning, shots flying), caches warm.
    for (int i = 0; i < 240; ++i) frame();
    std::vector<double> ms, cpu;
    const int rasterisedBefore = renderer->Textures().Rasterised();
    const int transformedBefore = renderer->Textures().Transformed();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuMs();
        frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(ThreadCpuMs() - c0);
        if (std::getenv("SPINSHOT_BENCH_SLOW") && cpu.back() > 20)
            std::fprintf(stderr, "frame %zu: %.1f ms, %d quads, %d turned, %d rasterised, %.1f MB\n",
                         cpu.size(), cpu.back(), renderer->LastFrameStats().quads,
                         renderer->Textures().Transformed(), renderer->Textures().Rasterised(),
                         static_cast<double>(renderer->Textures().Bytes()) / (1 << 20));
    }
    const FrameStats& st = renderer->LastFrameStats();
    state.counters["p50_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["max_ms"] = Percentile(ms, 1.0);
    // The same on this thread's processor time: what the frame costs, without the waits of a
    // machine shared with other programs.
    state.counters["cpu_p50_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
    state.counters["quads"] = st.quads;
    state.counters["batches"] = st.batches;
    state.counters["culled"] = st.culled;
    state.counters["rasterised"] = renderer->Textures().Rasterised() - rasterisedBefore;
    state.counters["turned"] = renderer->Textures().Transformed() - transformedBefore;
    state.counters["texture_MB"] = static_cast<double>(renderer->Textures().Bytes()) / (1 << 20);
    std::filesystem::remove_all(engine.Config().dataDir);
}
BENCHMARK(BM_BusyArenaFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

// "Fight4Local" played by the computer in a real window at the 60 frames a second cap, for 20
// game seconds (SPINSHOT_WINDOW_SECONDS sets another length; the round lasts as long): frames
// per second, the share of frame intervals over 1/60 s (plus 1 ms of timer slack), the
// process's processor time (all its threads) per game second and its resident memory, every
// 10 game seconds on stderr and first, last and highest as counters. Meant for a display (a
// virtual X server: `xvfb-run -s "-screen 0 1080x1920x24"`); without one it runs on the
// offscreen driver.
void BM_WindowedFight4Local(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const char* lengthText = std::getenv("SPINSHOT_WINDOW_SECONDS");
    const double length = lengthText ? std::max(1.0, std::atof(lengthText)) : 20.0;
    std::vector<double> gaps, draws, rss;
    double cpuFrom = 0, cpuTo = 0, timeFrom = 0, timeTo = 0;
    std::string renderer;
    for (auto _ : state) {
        Options opt;
        opt.dataDir = FreshDataDir("window");
        opt.scene = "Fight4Local";
        opt.maxSeconds = length;
        SetUpGame();
        EngineConfig cfg;
        cfg.headless = false;
        cfg.seed = 4;
        cfg.dataDir = opt.dataDir;
        Engine engine(cfg);
        Autoplay(engine);
        GameWindow window(opt);
        engine.LoadSceneNow("Fight4Local");
        if (auto* match = flow::GameManagerLocal2::Instance.get())
            match->roundTime = static_cast<float>(length) + 5;
        auto last = std::chrono::steady_clock::now();
        int frames = 0;
        double nextSample = 10;
        window.frameShown = [&](Engine& e) {
            auto now = std::chrono::steady_clock::now();
            if (++frames > 60) {
                gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
                draws.push_back(window.LastDrawMs());
            }
            last = now;
            // Counted from the end of the first second (start-up and the first pictures left out).
            if (frames == 60) {
                cpuFrom = ProcessCpuMs();
                timeFrom = e.Time();
            }
            if (e.Time() >= nextSample) {
                nextSample += 10;
                rss.push_back(ResidentMB());
                Renderer2D* r = window.WindowRenderer();
                std::fprintf(stderr, "window t=%.0f s rss=%.1f MB (textures %.1f MB) cpu=%.0f ms\n", e.Time(),
                             rss.back(), r ? static_cast<double>(r->Textures().Bytes()) / (1 << 20) : 0.0,
                             ProcessCpuMs());
            }
            cpuTo = ProcessCpuMs();
            timeTo = e.Time();
        };
        window.Run(engine);
        renderer = window.RendererName();
        std::filesystem::remove_all(opt.dataDir);
    }
    double total = 0;
    int slow = 0;
    for (double g : gaps) {
        total += g;
        if (g > 1000.0 / 60.0 + 1.0) ++slow;
    }
    state.counters["fps"] = total > 0 ? 1000.0 * static_cast<double>(gaps.size()) / total : 0;
    state.counters["slow_share"] =
        gaps.empty() ? 0 : static_cast<double>(slow) / static_cast<double>(gaps.size());
    state.counters["p99_gap_ms"] = Percentile(gaps, 0.99);
    state.counters["draw_p50_ms"] = Percentile(draws, 0.5);
    state.counters["draw_p99_ms"] = Percentile(draws, 0.99);
    state.counters["cpu_ms_per_game_s"] = timeTo > timeFrom ? (cpuTo - cpuFrom) / (timeTo - timeFrom) : 0;
    state.counters["rss_first_MB"] = rss.empty() ? 0 : rss.front();
    state.counters["rss_last_MB"] = rss.empty() ? 0 : rss.back();
    state.counters["rss_max_MB"] = rss.empty() ? 0 : *std::max_element(rss.begin(), rss.end());
    state.SetLabel(renderer);
}
BENCHMARK(BM_WindowedFight4Local)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartToLobby(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::vector<double> ms, whole;
    for (auto _ : state) {
        Options opt;
        opt.dataDir = FreshDataDir("start");
        opt.scene = "Lobby";
        auto t0 = std::chrono::steady_clock::now();
        SetUpGame();
        EngineConfig cfg;
        cfg.headless = false;
        cfg.seed = 1;
        cfg.dataDir = opt.dataDir;
        Engine engine(cfg);
        menu::InstallGameServices(engine);
        GameWindow window(opt);
        engine.LoadSceneNow("Lobby");
        int frames = 0, leftOut = 0;
        window.frameShown = [&](Engine& e) {
            const double now =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (++frames == 1) ms.push_back(now);
            // The first frame that left out no picture still being made: the whole Lobby.
            const int deferred = window.WindowRenderer() ? window.WindowRenderer()->Textures().Deferred() : 0;
            if (deferred == leftOut || frames >= 600) {
                whole.push_back(now);
                e.quitRequested = true;
            }
            leftOut = deferred;
        };
        window.Run(engine);
        std::filesystem::remove_all(opt.dataDir);
    }
    state.counters["first_ms"] = ms.empty() ? 0 : ms.front();
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["whole_first_ms"] = whole.empty() ? 0 : whole.front();
    state.counters["whole_median_ms"] = Percentile(whole, 0.5);
}
BENCHMARK(BM_StartToLobby)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
