// The online bot's run through the game's own wiring: its first scene tells the statistics
// that it is the bot, so the player's statistics file is neither read nor written there.
#include <gtest/gtest.h>

#include <filesystem>

#include "FlowTestSupport.h"
#include "platform/core/Storage.h"
#include "progress/StatManager.h"

using progress::StatManager;

namespace {

TEST(BotRun, TheBotsSceneKeepsThePlayersStatisticsFileUntouchedAndTheMenuDoesNot) {
    struct Case {
        const char* scene;
        bool bot;
    };
    for (const Case c : {Case{"OnlineBot", true}, Case{"Lobby", false}}) {
        auto e = flowtest::MakeGameEngine();
        const std::filesystem::path file = StatManager::FilePath();
        std::filesystem::remove(file);
        e->LoadSceneNow(c.scene);
        flowtest::Frames(*e, 2);
        StatManager* sm = StatManager::Instance.get();
        ASSERT_NE(sm, nullptr) << c.scene;
        EXPECT_EQ(sm->IsOnlineBotRun(), c.bot) << c.scene;
        sm->CountOnlineGame(true);
        EXPECT_EQ(std::filesystem::exists(file), !c.bot) << c.scene;
    }
}

}  // namespace
