/*
 * Runs particle effects from parsed JSON to moving particles and checks the numbers. A definition,
 * often altered in a few fields, goes with a seed into a ParticleSystem, which is stepped by
 * Update and then asked for positions, colours, scale and whether it has finished. Time passes
 * only through the steps given to Update, so the expected values can be worked out by hand. The
 * last test feeds bad definitions to the parser and checks the error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/gfx/JsonRead.h"
#include "platform/gfx/ParticleEffect.h"

namespace platform {
namespace {

// The JSON sets no emission time, and the first test finds 30 particles before the first Update.
// Tests that need another timing or flight change fields of the returned copy.
ParticleEffectDef Burst() {
    return ParseParticleEffect(nlohmann::json::parse(R"({"name":"burst","count":30,"lifetime":[0.4,0.8],
        "speed":[2,4],"startColor":[1,1,1,1],"startScale":1,"endScale":0,"duration":1})"),
                               "burst.json");
}

TEST(ParticleSystem, BurstMovesFadesAndDiesAfterItsLifetime) {
    ParticleSystem ps(Burst(), 42u);
    ASSERT_EQ(ps.Particles().size(), 30u);
    ps.Update(0.1f);
    ASSERT_EQ(ps.Particles().size(), 30u);
    for (const Particle& p : ps.Particles()) {
        const float dist = std::hypot(p.position.x, p.position.y);
        // After 0.1 s at a speed of 2 to 4 a particle is 0.2 to 0.4 from the origin.
        EXPECT_GE(dist, 0.2f - 1e-4f);
        EXPECT_LE(dist, 0.4f + 1e-4f);
        // Scale falls evenly from 1 to 0 over the particle's own lifetime, so one that lives 0.4 s
        // stands at 0.75 here.
        EXPECT_NEAR(ps.ScaleOf(p), 1.f - 0.1f / p.lifetime, 1e-4f);
        EXPECT_LT(ps.ColorOf(p).a, 1.f);
    }
    // Just before the longest lifetime some may live; after it none do.
    for (int i = 0; i < 6; ++i) ps.Update(0.1f);
    EXPECT_FALSE(ps.Finished());
    // 0.81 s is past the longest lifetime, 0.8, but before the duration, 1, so the effect ends
    // here because no particles are left.
    ps.Update(0.11f);
    EXPECT_TRUE(ps.Particles().empty());
    EXPECT_TRUE(ps.Finished());
}

TEST(ParticleSystem, EffectIsFinishedAfterItsDurationEvenWhileEmitting) {
    ParticleEffectDef d = Burst();
    d.emitDuration = 5.f;
    d.duration = 2.f;
    // Lives of 10 s outlast the test, so the count shows emission alone and the end must come from
    // the duration.
    d.lifetimeMin = d.lifetimeMax = 10.f;
    ParticleSystem ps(d, 1u);
    EXPECT_TRUE(ps.Particles().empty()) << "continuous emission starts empty";
    for (int i = 0; i < 10; ++i) ps.Update(0.1f);  // 1 s: 30 * 1 / 5 = 6 emitted so far
    EXPECT_FALSE(ps.Finished());
    EXPECT_EQ(ps.Particles().size(), 6u);
    for (int i = 0; i < 9; ++i) ps.Update(0.1f);
    EXPECT_FALSE(ps.Finished());
    // Goes from 1.9 s to 2.05 s, past the duration of 2 with room for rounding in the summed
    // steps.
    ps.Update(0.15f);
    EXPECT_TRUE(ps.Finished());
}

TEST(ParticleSystem, HueRecoloursBothEndsKeepingTheWhiteCoreAndAlpha) {
    // A blue explosion: white-hot at the start, blue and see-through at the end.
    ParticleEffectDef d = Burst();
    d.startColor = {0.9f, 0.97f, 1.f, 1.f};
    d.endColor = {0.2f, 0.5f, 1.f, 0.5f};
    // Without the fade, the alpha at the end is that of endColor, 0.5. The fixed lifetime below
    // makes age 1 the end of life.
    d.fade = false;
    d.lifetimeMin = d.lifetimeMax = 1.f;
    ParticleSystem ps(d, 3u);
    // The new hue keeps each colour's brightest and darkest values. The start spans 0.9 to 1, so
    // orange's green of 0.5 lands halfway, at 0.95; the end spans 0.2 to 1, so it lands at 0.6.
    ps.SetHue({1.f, 0.5f, 0.f, 1.f});  // orange
    Particle p = ps.Particles()[0];
    p.age = 0;
    const Rgba start = ps.ColorOf(p);
    EXPECT_NEAR(start.r, 1.f, 1e-4f);
    EXPECT_NEAR(start.g, 0.95f, 1e-4f) << "the core stays nearly white";
    EXPECT_NEAR(start.b, 0.9f, 1e-4f);
    p.age = 1;
    const Rgba end = ps.ColorOf(p);
    EXPECT_NEAR(end.r, 1.f, 1e-4f);
    EXPECT_NEAR(end.g, 0.6f, 1e-4f);
    EXPECT_NEAR(end.b, 0.2f, 1e-4f) << "the blue fade turned orange";
    EXPECT_NEAR(end.a, 0.5f, 1e-4f);
}

TEST(ParticleSystem, SeedReproducesAndStartColourApplies) {
    ParticleSystem a(Burst(), 7u), b(Burst(), 7u), c(Burst(), 8u);
    a.SetStartColor({1.f, 0.f, 0.f, 1.f});
    a.Update(0.2f);
    b.Update(0.2f);
    c.Update(0.2f);
    ASSERT_EQ(a.Particles().size(), b.Particles().size());
    bool differs = false;
    for (size_t i = 0; i < a.Particles().size(); ++i) {
        EXPECT_FLOAT_EQ(a.Particles()[i].position.x, b.Particles()[i].position.x);
        // Nothing has died at 0.2 s, as the shortest life is 0.4, so the same index exists in all
        // three systems.
        differs |= a.Particles()[i].position.x != c.Particles()[i].position.x;
    }
    EXPECT_TRUE(differs) << "another seed gives another burst";
    const Rgba col = a.ColorOf(a.Particles()[0]);
    EXPECT_FLOAT_EQ(col.r, 1.f);
    EXPECT_FLOAT_EQ(col.g, 0.f) << "a one-colour effect keeps the new colour over its life";
}

TEST(ParticleSystem, GravityAndSpreadShapeTheFlight) {
    ParticleEffectDef d = Burst();
    d.spread = 0.f;
    d.direction = 90.f;
    d.speedMin = d.speedMax = 2.f;
    d.gravity = 4.f;
    ParticleSystem ps(d, 3u);
    for (int i = 0; i < 5; ++i) ps.Update(0.05f);  // 0.25 s
    for (const Particle& p : ps.Particles()) {
        EXPECT_NEAR(p.position.x, 0.f, 1e-4f);
        // Positive gravity pulls down: 2 - 4 * 0.25 leaves an upward speed of 1.
        EXPECT_NEAR(p.velocity.y, 2.f - 4.f * 0.25f, 1e-4f);
        EXPECT_GT(p.position.y, 0.f);
    }
}

TEST(ParseParticleEffect, ErrorsNameTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    const Case cases[] = {
        {R"({"count":-1})", "fx.json: count: must be between"},
        {R"({"speed":[3,1]})", "fx.json: speed: max must not be below min"},
        {R"({"lifetime":0})", "fx.json: lifetime: must be greater than 0"},
        {R"({"startColor":"red"})", "fx.json: startColor: expected a colour"},
        {R"({"spread":400})", "fx.json: spread: must lie between"},
        {R"({"colour":[1,1,1]})", "fx.json: colour: unknown field"},
    };
    for (const Case& c : cases) {
        try {
            ParseParticleEffect(nlohmann::json::parse(c.json), "fx.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const DataError& e) {
            // The expected text is a part of the message, so the wording after it may change.
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace platform
