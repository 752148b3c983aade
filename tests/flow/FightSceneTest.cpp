// The online scene's arena data: "Fight" carries the local scenes' hazard scheduler and
// boundary, plus the bonus and UFO spawners that only the online clock wakes, and all of it
// loads without a data error.
#include <gtest/gtest.h>

#include "FlowTestSupport.h"
#include "arena/AsteroidManager.h"
#include "arena/CSpawner.h"
#include "arena/Shreder.h"
#include "platform/net/NetworkView.h"

TEST(FightScene, CarriesTheWholeArenaWithSleepingSpawnersAndNoDataErrors) {
    auto e = flowtest::MakeGameEngine(5);
    testing::internal::CaptureStderr();
    e->LoadSceneNow("Fight");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("error"), std::string::npos) << err;
    arena::AsteroidManager* am = arena::AsteroidManager::Instance();
    ASSERT_NE(am, nullptr);
    // A network object of the scene, so that the asteroid-attack call reaches it online.
    auto* view = am->object()->GetComponent<platform::net::NetworkView>();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->sceneId, 0);
    EXPECT_GE(am->asteroidSpawns.size(), 10u);
    EXPECT_GE(am->cometSpawns.size(), 4u);
    EXPECT_FALSE(am->asteroidPrefabs1.empty());
    EXPECT_EQ(e->FindAll<arena::Shreder>().size(), 4u);
    ASSERT_EQ(am->bonusSpawners.size(), 2u);
    ASSERT_EQ(am->ufoSpawners.size(), 1u);
    for (auto* list : {&am->bonusSpawners, &am->ufoSpawners})
        for (auto& s : *list) {
            ASSERT_TRUE(s);
            EXPECT_FALSE(s->ActiveSelf()) << s->name << " must sleep until the online clock wakes it";
            auto* c = s->GetComponent<arena::CSpawner>();
            ASSERT_NE(c, nullptr) << s->name;
            EXPECT_TRUE(c->CheckData()) << s->name;
        }
    EXPECT_TRUE(am->bonusSpawners[0]->GetComponent<arena::CSpawner>()->setNormalAsteroidSpeed);
    EXPECT_TRUE(am->ufoSpawners[0]->GetComponent<arena::CSpawner>()->ufoAttackPlayer);
}
