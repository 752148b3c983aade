/*
 * Runs the view components in an engine with no window or renderer, then reads back the
 * transforms, opacities and particle state they leave behind. Each test builds its own engine,
 * names a clip set or effect by resource path or sets the motion fields, and advances time with
 * RunFor or Tick before checking. Animator and AmbientMotion fade through separate sprite fields,
 * animationOpacity and viewOpacity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/gfx/ParticleEffect.h"
#include "platform/view/AmbientMotion.h"
#include "platform/view/Animator.h"
#include "platform/view/ParticleEmitter.h"
#include "platform/view/RegisterView.h"
#include "platform/view/SpriteRenderer.h"

using namespace platform;

namespace {

// Every test calls this, so registering the same component types again in one process has to stay
// harmless.
std::unique_ptr<Engine> MakeEngine() {
    RegisterViewComponents(ComponentRegistry::Get());
    EngineConfig cfg;
    cfg.resourceDir = SPINSHOT_TEST_DATA "/view";
    return std::make_unique<Engine>(cfg);
}

TEST(Animator, OneShotStatesEndWhereTheirTracksEnd) {
    auto e = MakeEngine();
    Object* o = e->CreateObject("Planet");
    // The rest place is off the origin, so a return to rest (x = 1) can be told from a reset to 0.
    o->SetLocalPosition({1, 2, 0});
    auto* sprite = o->AddComponent<SpriteRenderer>();
    auto* a = o->AddComponent<Animator>();
    a->clips = "Animations/Test";
    a->Play("Shake");
    EXPECT_EQ(a->CurrentState(), "Shake");
    e->RunFor(0.25);
    EXPECT_GT(o->LocalPosition().x, 1.1f) << "half way the shake is at its offset";
    // 0.25 + 0.4 = 0.65 s after Play, by which time Shake has to be over.
    e->RunFor(0.4);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_NEAR(o->LocalPosition().x, 1, 1e-4) << "a shake ends at the rest placement";
    a->Play("Explosion");
    e->RunFor(0.6);
    EXPECT_NEAR(o->LocalScale().x, 0, 1e-4) << "a one-shot state holds its end pose";
    EXPECT_NEAR(sprite->animationOpacity, 0, 1e-4);
    a->Play("Spin");
    e->RunFor(3.0);
    EXPECT_TRUE(a->IsPlaying()) << "looping states never end";
    a->Play("NoSuchState");  // ignored with a warning
    EXPECT_EQ(a->CurrentState(), "Spin");
}

// The renderers a state fades are those of the subtree now: a part added or removed while a
// state holds its pose is followed.
TEST(Animator, FadesTheRenderersItsSubtreeHasNow) {
    auto e = MakeEngine();
    Object* o = e->CreateObject("Planet");
    o->AddComponent<SpriteRenderer>();
    auto* a = o->AddComponent<Animator>();
    a->clips = "Animations/Test";
    a->Play("Explosion");
    e->RunFor(0.6);
    Object* gone = e->CreateObject("Spark", o);
    gone->AddComponent<SpriteRenderer>();
    // Badge sits two levels down, under Holder, so looking at direct children alone would miss it.
    Object* later = e->CreateObject("Badge", e->CreateObject("Holder", o));
    auto* sprite = later->AddComponent<SpriteRenderer>();
    e->RunFor(0.1);
    EXPECT_NEAR(sprite->animationOpacity, 0, 1e-4) << "a renderer added below is faded too";
    e->Destroy(gone);
    // Set back to 1 so that the 0 below proves the held pose is written again after a sibling
    // renderer was destroyed.
    sprite->animationOpacity = 1;
    e->RunFor(0.1);
    EXPECT_NEAR(sprite->animationOpacity, 0, 1e-4);
}

TEST(ParticleEmitter, PlaysInScaledTimeAndRemovesItself) {
    auto e = MakeEngine();
    Object* o = e->CreateObject("Burst");
    auto* pe = o->AddComponent<ParticleEmitter>();
    pe->effect = "Particles/Burst";
    pe->Play();
    ASSERT_NE(pe->System(), nullptr);
    // The Ref turns false once the object is destroyed; the raw pointers o and pe must not be used
    // after that.
    Ref<Object> r = o->ref();
    e->timeScale = 0;
    e->RunFor(0.1);
    for (int i = 0; i < 120; ++i) e->Tick(e->Config().frameStep);
    EXPECT_TRUE(r) << "a paused game holds its effects";
    e->timeScale = 1;
    e->RunFor(1.0);
    EXPECT_FALSE(r);

    Object* bad = e->CreateObject("Bad");
    auto* pb = bad->AddComponent<ParticleEmitter>();
    pb->effect = "Particles/Missing";
    pb->Play();
    EXPECT_EQ(pb->System(), nullptr) << "a missing effect is reported and skipped";
}

TEST(ParticleEmitter, KeepsItsOwnClockAndCatchesUpWhenLookedAt) {
    auto e = MakeEngine();
    Object* o = e->CreateObject("Sparks");
    auto* pe = o->AddComponent<ParticleEmitter>();
    pe->effect = "Particles/Burst";
    pe->destroyWhenDone = false;
    pe->Play();
    e->RunFor(0.1);
    o->SetActive(false);
    e->RunFor(1.0);  // an inactive object holds its effect
    o->SetActive(true);
    e->RunFor(0.05);
    const ParticleSystem* sys = pe->System();
    ASSERT_NE(sys, nullptr);
    // 0.1 s before the pause plus 0.05 s after it; counting the inactive second would give 1.15.
    EXPECT_NEAR(sys->Time(), 0.15, 0.02);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(sys->Particles().empty());
    for (const Particle& p : sys->Particles()) EXPECT_NEAR(p.age, 0.15, 0.02);
    EXPECT_FALSE(pe->Finished());
    e->RunFor(0.4);
    EXPECT_TRUE(pe->Finished());
    EXPECT_TRUE(pe->System()->Particles().empty());
    EXPECT_TRUE(o->ref()) << "without destroyWhenDone the object stays";
}
}  // namespace

namespace {

TEST(AmbientMotion, SceneryTurnsDriftsAroundItsPlaceAndTwinklesWithoutLeavingIt) {
    auto e = MakeEngine();
    Object* o = e->CreateObject("Moon");
    o->SetLocalPosition({2, 3, 0});
    auto* sprite = o->AddComponent<SpriteRenderer>();
    auto* m = o->AddComponent<AmbientMotion>();
    m->spin = 10;
    m->drift = {1, 1};
    m->driftPeriod = 8;
    m->twinkle = 0.5f;
    m->twinklePeriod = 2;
    // Each extreme starts at the opposite end of the range, so the first samples replace it.
    float lowest = 1, highest = 0, farthest = 0;
    Vec3 previous = o->LocalPosition();
    bool moved = false;
    // 480 steps of 1/60 s make 8 s: one drift period and four twinkle periods.
    for (int i = 0; i < 60 * 8; ++i) {
        e->RunFor(1.0 / 60);
        lowest = std::min(lowest, sprite->viewOpacity);
        highest = std::max(highest, sprite->viewOpacity);
        const Vec3 p = o->LocalPosition();
        farthest = std::max(farthest, std::hypot(p.x - 2, p.y - 3));
        moved = moved || p.x != previous.x;
        previous = p;
    }
    EXPECT_TRUE(moved);
    // A drift of 1 on both axes reaches at most hypot(1, 1), about 1.41.
    EXPECT_LE(farthest, 1.5f) << "drift stays around the rest place";
    EXPECT_NEAR(lowest, 0.5f, 0.05f);
    EXPECT_NEAR(highest, 1.0f, 0.05f);
    // About 80 degrees after 8 s. A run ending near a full turn could compare 359.9 with 0.1 and
    // fail.
    EXPECT_NEAR(WrapAngle360(o->LocalRotation()), WrapAngle360(static_cast<float>(e->RealTime() * 10)), 1.0f);
}

}  // namespace
