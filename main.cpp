// spinshot: the game's one executable. See --help.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "flow/CommandLine.h"
#include "flow/TrainingManager.h"
#include "menu/RegisterGame.h"
#include "platform/app/Demo.h"
#include "platform/app/GameWindow.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/ResourceDir.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "spinshot/Version.h"

namespace {

// Sets up the engine, opens the window, loads the first scene and returns the window loop's result
// as the exit code. Exceptions pass through to main, which turns them into exit codes.
int Run(const flow::CommandLine& cl) {
    using namespace platform;
    const Options& opt = cl.run;
    RegisterDemoComponents(ComponentRegistry::Get());
    menu::RegisterGameComponents();

    EngineConfig cfg;
    cfg.headless = opt.headless;
    // Testing the flag and not the value lets an explicit seed of 0 count; without one, the
    // clock's tick count varies the seed between runs.
    cfg.seed = opt.seedGiven
                   ? opt.seed
                   : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    cfg.dataDir = opt.dataDir;
    cfg.verbose = opt.verbose;
    cfg.netSim = opt.netSim;
    // Declared before the window, so it is destroyed after it.
    Engine engine(cfg);
    flow::GameOptions game = cl.game;
    // Set on a local copy, so the parsed command line stays unchanged.
    game.windowed = !opt.headless;
    flow::GameOptions::Set(engine, game);
    menu::InstallGameServices(engine);
    LogInfo("spinshot " SPINSHOT_VERSION ", resources: " + engine.Templates().ResourceDir());
    // The window comes first so that the scene's components find the input and sound ready.
    GameWindow window(opt);
    // Each later choice applies only while the name is still empty: an explicit scene beats a
    // level, and a level beats the online bot. With both a level and onlineBot set, the result is
    // "FightTraining".
    std::string first = opt.scene;
    if (first.empty() && (!cl.game.level.empty() || !cl.game.levelFile.empty())) first = "FightTraining";
    // The online bot is the game in bot mode, which its own first scene switches on.
    if (first.empty() && cl.game.onlineBot) first = "OnlineBot";
    if (first.empty()) first = engine.Templates().Exists("Scenes/Lobby") ? "Lobby" : "EngineDemo";
    engine.LoadSceneNow(first);
    return window.Run(engine);
}

/// --list-levels: one line per campaign level, "ID<tab>name<tab>criterion", in map order.
int ListLevels(const platform::Options& opt) {
    try {
        const std::string data = opt.dataDir.empty() ? platform::DefaultDataDir() : opt.dataDir;
        // The whole list is built before the first line is printed, so a LevelError from this call
        // leaves no partial list on stdout.
        for (const progress::LevelRecord& rec : flow::AllCampaignLevels(platform::FindResourceDir(), data)) {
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
    flow::CommandLine cl;
    // A result here means the run ends now, with that value as the exit code.
    if (auto end =
            flow::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, std::cout, std::cerr))
        return *end;
    // Handled before Run, so listing needs no engine or window.
    if (cl.listLevels) return ListLevels(cl.run);
    // Data errors exit with 2 and other standard exceptions with 1; the specific handler must stay
    // first.
    try {
        return Run(cl);
    } catch (const platform::DataError& e) {
        platform::LogError(e.what());
        return 2;
    } catch (const std::exception& e) {
        platform::LogError(e.what());
        return 1;
    }
}
