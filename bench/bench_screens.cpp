// Frame times across the screens a new player goes through, in a window on SDL's software
// renderer (the offscreen video driver without a display): the main menu, PLAY, VS COMPUTER,
// FIGHT! (the scene "Fight2AI" loads), the match (the computer plays; its opponent loses its
// last life after a few seconds), the result screen after the scene change back to "Lobby",
// MENU, SKINS & SKILLS, SKILLS, BACK, PLAY, CAMPAIGN, the first campaign's map, its first
// level (played and won the same way), the campaign result, MENU, and a two-player match from
// SPLIT SCREEN and both READY buttons to its result. A scripted press comes a second after the
// screen before it opened, as a player's would.
//
// For each change the counters give the frames over 33 ms from the press to a second after the
// next screen showed (`long_<n>`) and the longest of them (`worst_<n>_ms`); `long_total` sums
// the long frames of all changes. SPINSHOT_BENCH_SLOW=1 prints every frame over 33 ms.
//
// Run: `SDL_RENDER_DRIVER=software taskset -c 2 build/bench_screens`.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "battle/BattlePlanet.h"
#include "flow/GameOptions.h"
#include "menu/CampaignLevel.h"
#include "menu/RegisterGame.h"
#include "platform/app/Demo.h"
#include "platform/app/GameWindow.h"
#include "platform/core/Engine.h"
#include "platform/core/Options.h"
#include "platform/core/Registry.h"
#include "platform/ui/Button.h"

namespace {

using namespace platform;
using clock_type = std::chrono::steady_clock;

struct Step {
    const char* name;
    // Acts once a second has passed since the last step's screen showed; false: try again
    // next frame (the screen is not there yet).
    std::function<bool(Engine&)> act;
};

Object* FindPath(Engine& e, const std::string& path) {
    auto slash = path.find('/');
    Object* root = e.FindObject(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->Find(path.substr(slash + 1));
}

// Presses a menu button the way a tap would, once it is on screen.
std::function<bool(Engine&)> Press(std::string path) {
    return [path](Engine& e) {
        Object* o = FindPath(e, path);
        if (!o || !o->ActiveInHierarchy()) return false;
        Button* b = o->GetComponent<Button>();
        if (!b || !b->interactable) return false;
        b->Click();
        return true;
    };
}

// In a match scene, the planet of `seat` (or the computer's, seat 0) loses its last life: the
// match ends as it would after a few minutes.
std::function<bool(Engine&)> EndMatch(std::string scene, int seat = 0) {
    return [scene, seat](Engine& e) {
        if (e.SceneName() != scene) return false;
        for (battle::BattlePlanet* p : e.FindAll<battle::BattlePlanet>()) {
            if (seat ? p->localSeat != seat : !p->isBot) continue;
            p->health.curHealth = 1;
            p->HitPlanet(p->health.maxHealthPoints);
            return true;
        }
        return false;
    };
}

// Taps the first open level of the campaign map on screen.
bool FirstLevel(Engine& e) {
    menu::CampaignMap* map = e.FindFirst<menu::CampaignMap>();
    if (!map) return false;
    for (auto& r : map->Levels())
        if (menu::CampaignLevel* l = r.get())
            if (Button* b = l->myButton.get(); b && b->interactable && b->object()->ActiveInHierarchy()) {
                b->Click();
                return true;
            }
    return false;
}

// Waits until a scene is loaded and has run a frame.
std::function<bool(Engine&)> InScene(std::string scene) {
    return [scene](Engine& e) { return e.SceneName() == scene; };
}

void BM_ScreenChanges(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::getenv("SDL_RENDER_DRIVER")) setenv("SDL_RENDER_DRIVER", "software", 1);
    const bool printSlow = std::getenv("SPINSHOT_BENCH_SLOW") != nullptr;
    const std::vector<Step> steps = {
        {"play", Press("Menu/ModeSelect/Play")},
        {"computer", Press("Menu/LocalModes/Computer")},
        {"fight", Press("Menu/AI2/Fight")},
        {"in_match", InScene("Fight2AI")},
        {"match_end", EndMatch("Fight2AI")},
        {"result", InScene("Lobby")},
        {"menu", Press("Menu/Result/Menu")},
        {"shop", Press("Menu/ModeSelect/Shop")},
        {"skills", Press("Menu/SkinSelect/SkillsTab")},
        {"back", Press("Menu/AbilitySelect/Back")},
        {"play2", Press("Menu/ModeSelect/Play")},
        {"campaign", Press("Menu/LocalModes/Campaign")},
        {"campaign1", Press("Menu/CampaignsSelect/Campaign1")},
        {"map", Press("Menu/CampaignsSelect/CampaignPopup/Start")},
        {"level", FirstLevel},
        {"level_play", Press("Menu/LevelPopup/Play")},
        {"in_level", InScene("FightTraining")},
        {"level_end", EndMatch("FightTraining")},
        {"level_result", InScene("Lobby")},
        {"menu2", Press("Menu/CampaignResult/Menu")},
        {"play3", Press("Menu/ModeSelect/Play")},
        {"split", Press("Menu/LocalModes/Split")},
        {"two", Press("Menu/SplitModes/Two")},
        {"ready1", Press("Menu/Split2/Ready1")},
        {"ready2", Press("Split2Top/Ready2")},
        {"in_two", InScene("Fight2Local")},
        {"two_end", EndMatch("Fight2Local", 2)},
        {"two_result", InScene("Lobby")},
        {"done", [](Engine&) { return true; }},
    };
    std::string renderer;
    std::vector<int> longFrames(steps.size(), 0);
    std::vector<double> worst(steps.size(), 0);
    for (auto _ : state) {
        std::fill(longFrames.begin(), longFrames.end(), 0);
        std::fill(worst.begin(), worst.end(), 0.0);
        Options opt;
        opt.dataDir = (std::filesystem::temp_directory_path() /
                       ("spinshot-bench-screens-" + std::to_string(::getpid())))
                          .string();
        std::filesystem::remove_all(opt.dataDir);
        std::filesystem::create_directories(opt.dataDir);
        opt.scene = "Lobby";
        opt.sizeGiven = true;
        opt.maxSeconds = 180;
        RegisterDemoComponents(ComponentRegistry::Get());
        menu::RegisterGameComponents();
        EngineConfig cfg;
        cfg.headless = false;
        cfg.seed = 5;
        cfg.dataDir = opt.dataDir;
        Engine engine(cfg);
        flow::GameOptions game;
        game.autoplay = true;
        flow::GameOptions::Set(engine, game);
        menu::InstallGameServices(engine);
        GameWindow window(opt);
        engine.LoadSceneNow("Lobby");
        std::size_t step = 0;
        // A step's frames are counted from its press until a second after the next step's
        // screen showed, i.e. until the next press.
        std::size_t counting = steps.size();
        auto last = clock_type::now();
        auto ready = last + std::chrono::seconds(2);  // the first press: two seconds in
        window.frameShown = [&](Engine& e) {
            auto now = clock_type::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            if (counting < steps.size() && ms > 33) {
                ++longFrames[counting];
                worst[counting] = std::max(worst[counting], ms);
                if (printSlow)
                    std::fprintf(stderr, "%-9s %6.1f ms (drawing %5.1f ms) in %s\n", steps[counting].name, ms,
                                 window.LastDrawMs(), e.SceneName().c_str());
            }
            if (step >= steps.size() || now < ready) return;
            if (!steps[step].act(e)) return;
            counting = step;
            ++step;
            ready = now + std::chrono::seconds(1);
            if (step == steps.size()) e.quitRequested = true;
        };
        window.Run(engine);
        renderer = window.RendererName();
        if (step < steps.size()) {
            state.SkipWithError(
                (std::string("the script stopped before \"") + steps[step].name + "\"").c_str());
            std::filesystem::remove_all(opt.dataDir);
            return;
        }
        std::filesystem::remove_all(opt.dataDir);
    }
    int total = 0;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        state.counters[std::string("long_") + steps[i].name] = longFrames[i];
        state.counters[std::string("worst_") + steps[i].name + "_ms"] = worst[i];
        total += longFrames[i];
    }
    state.counters["long_total"] = total;
    state.SetLabel(renderer);
}
BENCHMARK(BM_ScreenChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
