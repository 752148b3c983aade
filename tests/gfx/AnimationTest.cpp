/*
 * Checks keyframed animation clips read from JSON: the pose at a given time, when a clip is
 * finished, and how bad input is reported. The first three tests each parse the same text into a
 * set and look clips up by name. Two of them sample clips directly, while the third drives a
 * player through small time steps. The player is given the set's address, so the set has to
 * outlive it. The last test parses one broken set per case and looks for the field's path in the
 * error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/gfx/AnimationClip.h"
#include "platform/gfx/JsonRead.h"

namespace platform {
namespace {

// Each track is a list of [time, value] keys. A scale value may be one number for both axes or an
// [x, y] pair, and both forms appear here.
const char* kSet = R"({"clips":[
  {"name":"Hit","length":0.4,"scale":[[0,1],[0.1,1.4],[0.4,1]],"rotation":[[0,0],[0.4,90]]},
  {"name":"Off","opacity":[[0,1],[0.5,0]],"scale":[[0,[1,1]],[0.5,[0.5,2]]]},
  {"name":"Shake","loop":true,"length":0.2,"position":[[0,[0,0]],[0.05,[0.1,0]],[0.15,[-0.1,0]],[0.2,[0,0]]]}
]})";

TEST(AnimationClip, OneShotInterpolatesAndHoldsItsEndPose) {
    const auto set = ParseAnimationSet(nlohmann::json::parse(kSet), "anim.json");
    const AnimationClip& hit = set.at("Hit");
    // Halfway from 1 at 0 to 1.4 at 0.1 gives 1.2; 0.25 is likewise halfway back down to 1 at 0.4.
    EXPECT_NEAR(hit.Sample(0.05f).scale.x, 1.2f, 1e-5f);
    EXPECT_NEAR(hit.Sample(0.25f).scale.y, 1.2f, 1e-5f);
    EXPECT_NEAR(hit.Sample(0.2f).rotation, 45.f, 1e-4f);
    // Ends exactly on the last keys and stays there.
    for (float t : {0.4f, 0.41f, 5.f}) {
        EXPECT_FLOAT_EQ(hit.Sample(t).scale.x, 1.f) << t;
        EXPECT_FLOAT_EQ(hit.Sample(t).rotation, 90.f) << t;
        EXPECT_TRUE(hit.FinishedAt(t));
    }
    EXPECT_FALSE(hit.FinishedAt(0.39f));

    const AnimationClip& off = set.at("Off");
    EXPECT_FLOAT_EQ(off.length, 0.5f) << "length defaults to the last keyframe";
    EXPECT_FLOAT_EQ(off.Sample(1.f).opacity, 0.f);
    EXPECT_FLOAT_EQ(off.Sample(1.f).scale.y, 2.f);
    EXPECT_FLOAT_EQ(off.Sample(0.f).offset.x, 0.f) << "missing track gives the identity";
}

TEST(AnimationClip, LoopWrapsAndNeverFinishes) {
    const auto set = ParseAnimationSet(nlohmann::json::parse(kSet), "anim.json");
    const AnimationClip& shake = set.at("Shake");
    EXPECT_NEAR(shake.Sample(0.05f).offset.x, 0.1f, 1e-5f);
    EXPECT_NEAR(shake.Sample(0.25f).offset.x, 0.1f, 1e-5f);
    // 2.1 wraps to 0.1 in a 0.2 loop, midway between the keys at 0.1 and -0.1, hence 0.
    EXPECT_NEAR(shake.Sample(2.0f + 0.1f).offset.x, 0.f, 1e-4f);
    EXPECT_FALSE(shake.FinishedAt(100.f));
}

TEST(AnimationPlayer, PlaysStatesByName) {
    const auto set = ParseAnimationSet(nlohmann::json::parse(kSet), "anim.json");
    AnimationPlayer player(&set);
    EXPECT_FALSE(player.Play("Explosion"));
    EXPECT_EQ(player.Current(), nullptr);
    ASSERT_TRUE(player.Play("Off"));
    // Ten steps make 0.2 seconds, so opacity is 1 - 0.2 / 0.5 = 0.6. Twenty more reach 0.6
    // seconds, past the end at 0.5.
    for (int i = 0; i < 10; ++i) player.Update(0.02f);
    EXPECT_TRUE(player.Playing());
    EXPECT_NEAR(player.Pose().opacity, 0.6f, 1e-4f);
    for (int i = 0; i < 20; ++i) player.Update(0.02f);
    EXPECT_FALSE(player.Playing());
    EXPECT_FLOAT_EQ(player.Pose().opacity, 0.f);
    ASSERT_TRUE(player.Play("Off"));
    EXPECT_FLOAT_EQ(player.Pose().opacity, 1.f) << "playing again restarts";
}

TEST(AnimationClip, ErrorsNameTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    const Case cases[] = {
        {R"({"clips":[{"loop":true}]})", "a.json: clips[0].name: missing"},
        {R"({"clips":[{"name":"A","scale":[[0,1],[0,2]]}]})",
         "clips[0].scale[1]: times must be strictly ascending"},
        {R"({"clips":[{"name":"A","rotation":[[0,[1,2]]]}]})",
         "clips[0].rotation[0]: value must be a number"},
        {R"({"clips":[{"name":"A","loop":true}]})", "clips[0].length: a looping clip"},
        {R"({"clips":[{"name":"A"},{"name":"A"}]})", "clips[1].name: duplicate"},
        {R"({"clips":[{"name":"A","alpha":[]}]})", "clips[0].alpha: unknown field"},
    };
    for (const Case& c : cases) {
        try {
            ParseAnimationSet(nlohmann::json::parse(c.json), "a.json");
            // Reached only when the parser throws nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace platform
