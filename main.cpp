// spinshot: the game's one executable. See --help.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "flow/TrainingManager.h"
#include "menu/RegisterGame.h"
#include "platform/app/Demo.h"
#include "platform/app/GameWindow.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Options.h"
#include "platform/core/Registry.h"
#include "platform/core/ResourceDir.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"

namespace {

// Turns the parsed options into a running game: main parses them, answers the help and level-list
// requests without creating an engine, and otherwise comes here. The data folder, the current
// options and the component registrations are set before the engine exists, and the services are
// installed before the scene loads, since the scene's components may need them. The engine is
// declared before the window, so the window is destroyed first on return. Exit code 2 stands for
// bad arguments or bad data, 1 for other exceptions, and otherwise the window's own result is
// returned.
int Run(const platform::Options& opt) {
    using namespace platform;
    SetVerbose(opt.verbose);
    SetDataDir(opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir);
    SetCurrentOptions(opt);
    RegisterDemoComponents(ComponentRegistry::Get());
    menu::RegisterGameComponents();

    EngineConfig cfg;
    cfg.headless = opt.headless;
    // Without a given seed the clock's tick count is used, so runs differ; a given seed, even
    // zero, is taken as it is.
    cfg.seed = opt.seedGiven
                   ? opt.seed
                   : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Engine engine(cfg);
    menu::InstallGameServices(engine);
    LogInfo("resources: " + engine.Templates().ResourceDir());
    // The window comes first so that the scene's components find the input and sound ready.
    GameWindow window(opt);
    // An explicit scene wins over a level option, which wins over bot mode. For example, a scene
    // given together with a level file still opens that scene.
    std::string first = opt.scene;
    if (first.empty() && (!opt.level.empty() || !opt.levelFile.empty())) first = "FightTraining";
    // The online bot is the game in bot mode, which its own first scene switches on.
    if (first.empty() && opt.onlineBot) first = "OnlineBot";
    // With nothing asked for, the lobby opens if its scene template exists, else the engine's demo
    // scene.
    if (first.empty()) first = engine.Templates().Exists("Scenes/Lobby") ? "Lobby" : "EngineDemo";
    engine.LoadSceneNow(first);
    return window.Run(engine);
}

/// --list-levels: one line per campaign level, "ID<tab>name<tab>criterion", in map order.
int ListLevels(const platform::Options& opt) {
    // This path never reaches Run, so the data folder has to be set here before levels are loaded.
    platform::SetDataDir(opt.dataDir.empty() ? platform::DefaultDataDir() : opt.dataDir);
    try {
        for (const progress::LevelRecord& rec : flow::AllCampaignLevels(platform::FindResourceDir())) {
            const auto& l = rec._levelDescription;
            std::printf("%s\t%s\t%s\n", l.id.c_str(), l.name.c_str(), progress::CriteriaName(l.criteria));
        }
    } catch (const progress::LevelError& e) {
        platform::LogError(e.what());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    platform::Options opt;
    std::string error;
    if (!platform::ParseOptions(args, opt, error)) {
        std::fprintf(stderr, "spinshot: %s\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(platform::UsageText().c_str(), stdout);
        return 0;
    }
    if (opt.listLevels) return ListLevels(opt);
    // Windowed is always derived from headless, overwriting whatever the parser left in it.
    opt.windowed = !opt.headless;
    try {
        return Run(opt);
    } catch (const platform::DataError& e) {
        platform::LogError(e.what());
        return 2;
    } catch (const std::exception& e) {
        platform::LogError(e.what());
        return 1;
    }
}
