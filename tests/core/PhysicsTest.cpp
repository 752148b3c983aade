/*
 * Checks the 2D physics through what game code sees of it: enter and exit callbacks, ray hits,
 * layers, velocities and positions. Most scenes are built from circles that carry a probe counting
 * their contacts; the tests then run whole frames, in which the fixed physics steps of 0.02 s take
 * place, and compare the counts. Small local components stand in where a callback has to act, such
 * as switching off its own collider. The last test works out the overlapping pairs by itself and
 * compares them with what the callbacks reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace platform;
using test::TestProbe;

namespace {

// Makes a circle with a probe labelled by its name. The body type is used only when withBody is
// true; without a body the collider is a fixed one, whatever type is passed. The engine owns the
// object that is returned.
Object* Body(Engine& e, const char* name, Vec2 pos, RigidbodyType2D type, bool withBody, bool trigger,
             float radius = 0.5f) {
    Object* o = e.CreateObject(name);
    o->SetPosition(pos);
    if (withBody) o->AddComponent<Rigidbody2D>()->bodyType = type;
    auto* c = o->AddComponent<CircleCollider2D>();
    c->radius = radius;
    c->isTrigger = trigger;
    o->AddComponent<TestProbe>()->label = name;
    return o;
}

// One pairing of two colliders and whether it should report. A side's type matters only when its
// body flag is set.
struct PairCase {
    const char* name;
    bool aBody;
    RigidbodyType2D aType;
    bool aTrigger;
    bool bBody;
    RigidbodyType2D bType;
    bool bTrigger;
    bool expectTrigger;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
class TriggerPairs : public ::testing::TestWithParam<PairCase> {};

// A pair reports when at least one side is a trigger and at least one has a body. With radii of
// 0.5 the circles touch below a distance of 1: they start 3 apart, overlap at 0.6 and part again
// at 5. Two frames run after each move, so a contact reported again while it lasts would make the
// count 2.
TEST_P(TriggerPairs, ReportWhenOneSideHasABody) {
    auto c = GetParam();
    auto e = test::MakeEngine();
    Object* a = Body(*e, "A", {0, 0}, c.aType, c.aBody, c.aTrigger);
    Object* b = Body(*e, "B", {3, 0}, c.bType, c.bBody, c.bTrigger);
    test::Frames(*e, 2);
    b->SetPosition({0.6f, 0});  // moved by game code into overlap
    test::Frames(*e, 2);
    auto* pa = a->GetComponent<TestProbe>();
    auto* pb = b->GetComponent<TestProbe>();
    EXPECT_EQ(pa->triggerEnters, c.expectTrigger ? 1 : 0);
    EXPECT_EQ(pb->triggerEnters, c.expectTrigger ? 1 : 0);
    b->SetPosition({5, 0});
    test::Frames(*e, 2);
    EXPECT_EQ(pa->triggerExits, c.expectTrigger ? 1 : 0);
}

using T = RigidbodyType2D;
// The first four pairings meet both conditions. TwoFixedTriggers lacks a body and TwoSolids lacks
// a trigger, so these two must stay silent.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerPairs,
    ::testing::Values(
        PairCase{"KinematicTriggerVsStatic", true, T::Kinematic, true, false, T::Static, false, true},
        PairCase{"KinematicVsKinematicTriggers", true, T::Kinematic, true, true, T::Kinematic, true, true},
        PairCase{"DynamicTriggerVsStaticTrigger", true, T::Dynamic, true, false, T::Static, true, true},
        PairCase{"StaticTriggerVsDynamicSolid", false, T::Static, true, true, T::Dynamic, false, true},
        PairCase{"TwoFixedTriggers", false, T::Static, true, false, T::Static, true, false},
        PairCase{"TwoSolids", true, T::Kinematic, false, false, T::Static, false, false}),
    [](const auto& pinfo) { return std::string(pinfo.param.name); });

// The overlap lasts only while the shot is within 0.125 of the shield's middle (0.1 of radius and
// 0.025 of half thickness). In steps of 0.8 from -3 the shot stands at -0.6 and then at 0.2,
// missing it both times, so a test of the end positions alone would see nothing. The path between
// them has to be checked.
TEST(Physics, FastShotCannotJumpAThinShield) {
    auto e = test::MakeEngine();
    Object* shield = e->CreateObject("Shield");
    auto* box = shield->AddComponent<BoxCollider2D>();
    box->size = {3, 0.05f};
    shield->AddComponent<TestProbe>();
    Object* shot = Body(*e, "Shot", {0, -3}, RigidbodyType2D::Kinematic, true, true, 0.1f);
    test::Frames(*e, 1);
    shot->GetComponent<Rigidbody2D>()->SetVelocity({0, 40});  // 0.8 units per step
    // A quarter of a second, about 12 steps, which is ample to pass the shield and go well beyond
    // it.
    test::Frames(*e, 15);
    EXPECT_EQ(shot->GetComponent<TestProbe>()->triggerEnters, 1);
    EXPECT_GT(shot->Position().y, 1.0f) << "the shot flew on past the shield";
}

TEST(Physics, SwitchedOffColliderStopsContactsUntilSwitchedOn) {
    struct Stopper : Component {
        int hits = 0;
        void OnTriggerEnter2D(Collider2D&) override {
            ++hits;
            // Takes effect at once, in the middle of the step's reports: the second wall's contact
            // must be dropped although it was there when the step began.
            object()->GetComponent<Collider2D>()->SetEnabled(false);  // no further contacts
        }
    };
    auto e = test::MakeEngine();
    Object* shot = Body(*e, "Shot", {0, 0}, RigidbodyType2D::Kinematic, true, true, 0.3f);
    auto* stop = shot->AddComponent<Stopper>();
    // Both walls overlap the shot from the start, so their contacts fall in the same step.
    Body(*e, "W1", {0.2f, 0}, RigidbodyType2D::Static, false, false);
    Body(*e, "W2", {-0.2f, 0}, RigidbodyType2D::Static, false, false);
    test::Frames(*e, 3);
    EXPECT_EQ(stop->hits, 1) << "two contacts in one step, but the first switched the collider off";
    // Switching on makes the overlaps count as new ones. Again the first report switches the
    // collider off, so the total goes up by one, not two.
    shot->GetComponent<Collider2D>()->SetEnabled(true);
    test::Frames(*e, 3);
    EXPECT_EQ(stop->hits, 2);
}

// Colliders that go leave holes in the engine's list, closed when they are half of it: the
// rest, and those switched off and on again afterwards, report as before.
TEST(Physics, CollidersGoneInBulkLeaveTheRestReporting) {
    // Walls stand 2 apart with a radius of 0.5, so a shot of radius 0.3 placed on one wall cannot
    // reach the next.
    auto e = test::MakeEngine();
    std::vector<Object*> walls;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "W" + std::to_string(i);
        walls.push_back(
            Body(*e, name.c_str(), {2.0f * static_cast<float>(i), 0}, RigidbodyType2D::Static, false, false));
    }
    test::Frames(*e, 2);
    // Keeps walls 0, 4, 8, 12 and 16. The 15 that go are more than half of the list, enough to
    // have the holes closed.
    for (int i = 0; i < 20; ++i)
        if (i % 4 != 0) e->Destroy(walls[static_cast<std::size_t>(i)]);
    test::Frames(*e, 1);
    EXPECT_EQ(e->physics().ColliderCount(), 5u);
    // Off and on with no frame between, after the list was closed up: the wall must still be found
    // at its new place in it.
    walls[4]->GetComponent<Collider2D>()->SetEnabled(false);
    walls[4]->GetComponent<Collider2D>()->SetEnabled(true);
    std::vector<TestProbe*> shots;
    // Ten shots at the even places, five on walls that are left and five where a wall was
    // destroyed.
    for (int i = 0; i < 20; i += 2)
        shots.push_back(
            Body(*e, "S", {2.0f * static_cast<float>(i), 0}, RigidbodyType2D::Kinematic, true, true, 0.3f)
                ->GetComponent<TestProbe>());
    test::Frames(*e, 3);
    for (std::size_t k = 0; k < shots.size(); ++k) {
        // Shot k was placed at wall 2k: shot 2 is at wall 4, which stands, and shot 3 at wall 6,
        // which is gone.
        const int at = static_cast<int>(2 * k);
        EXPECT_EQ(shots[k]->triggerEnters, at % 4 == 0 ? 1 : 0) << "shot at wall " << at;
        // The check for an empty list keeps a failed count from turning into a read past its end.
        if (at % 4 == 0 && !shots[k]->touched.empty()) {
            EXPECT_EQ(shots[k]->touched[0], "W" + std::to_string(at));
        }
    }
    // Five walls and ten shots.
    EXPECT_EQ(e->physics().ColliderCount(), 15u);
}

TEST(Physics, BothSidesHearAContactWhateverTheFirstDoesToItsCollider) {
    // Two shots meet; whichever hears first switches its own collider off, or its whole
    // object goes. The other must still hear the contact in that step.
    enum class Reaction { SwitchOff, Destroy };
    // The counts live outside the objects: a destroyed shot's object is gone after the frame.
    struct Shot : Component {
        Reaction reaction = Reaction::SwitchOff;
        // Points at a counter of the test, and must be set before the first contact, as the
        // callback writes through it unchecked.
        int* hits = nullptr;
        void OnTriggerEnter2D(Collider2D&) override {
            ++*hits;
            if (reaction == Reaction::SwitchOff)
                object()->GetComponent<Collider2D>()->SetEnabled(false);
            else
                engine().Destroy(object());
        }
    };
    for (Reaction r : {Reaction::SwitchOff, Reaction::Destroy}) {
        auto e = test::MakeEngine();
        Object* left = Body(*e, "Left", {-1, 0}, RigidbodyType2D::Kinematic, true, true, 0.1f);
        Object* right = Body(*e, "Right", {1, 0}, RigidbodyType2D::Kinematic, true, true, 0.1f);
        int leftHits = 0, rightHits = 0;
        auto* l = left->AddComponent<Shot>();
        auto* rs = right->AddComponent<Shot>();
        l->reaction = rs->reaction = r;
        l->hits = &leftHits;
        rs->hits = &rightHits;
        test::Frames(*e, 1);
        // The gap of 1.8 closes at 20 units a second, so they meet after about 0.09 s, far within
        // the 30 frames allowed.
        left->GetComponent<Rigidbody2D>()->SetVelocity({10, 0});
        right->GetComponent<Rigidbody2D>()->SetVelocity({-10, 0});
        // Stops at the frame of the first hit. From here on only the counters are read, since with
        // Destroy both objects may be gone.
        for (int i = 0; i < 30 && leftHits + rightHits == 0; ++i) test::Frames(*e, 1);
        test::Frames(*e, 3);  // no second report after the first step
        const int reaction = static_cast<int>(r);
        EXPECT_EQ(leftHits, 1) << "reaction " << reaction;
        EXPECT_EQ(rightHits, 1) << "reaction " << reaction;
    }
}

TEST(Physics, LayerMatrixAndMasks) {
    auto e = test::MakeEngine();
    Physics& ph = e->physics();
    EXPECT_EQ(ph.NameToLayer("tapZone"), 11);
    // A name that is no layer adds nothing to the mask.
    EXPECT_EQ(ph.GetMask({"player1", "player2", "nope"}), (1u << 6) | (1u << 7));
    EXPECT_FALSE(ph.LayersCollide(6, 6));
    EXPECT_TRUE(ph.LayersCollide(6, 7));
    EXPECT_FALSE(ph.LayersCollide(11, 6));

    // The two overlap from the start, 0.5 apart with radii of 0.5, so only the layers decide
    // whether they report.
    Object* a = Body(*e, "A", {0, 0}, RigidbodyType2D::Kinematic, true, true);
    Object* b = Body(*e, "B", {0.5f, 0}, RigidbodyType2D::Static, false, false);
    a->SetLayer(6);
    b->SetLayer(6);
    test::Frames(*e, 2);
    EXPECT_EQ(a->GetComponent<TestProbe>()->triggerEnters, 0);
    // Nothing has moved: the change of layer alone must bring the contact about.
    b->SetLayer(7);
    test::Frames(*e, 2);
    EXPECT_EQ(a->GetComponent<TestProbe>()->triggerEnters, 1);
}

TEST(Physics, RayCastsByDistanceIncludingTheStartInside) {
    auto e = test::MakeEngine();
    // Made in the reverse order of distance, so a result in creation order would fail. Near and
    // Zone are triggers, which rays hit as well.
    Body(*e, "Far", {6, 0}, RigidbodyType2D::Static, false, false);
    Body(*e, "Near", {3, 0}, RigidbodyType2D::Static, false, true);
    Object* zone = Body(*e, "Zone", {0, 0}, RigidbodyType2D::Static, false, true);
    zone->SetLayer(11);
    auto all = e->physics().RaycastAll({0, 0}, {1, 0}, 20);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].object->name, "Zone");
    EXPECT_FLOAT_EQ(all[0].distance, 0);
    EXPECT_EQ(all[1].object->name, "Near");
    // The distance is to the surface: a centre at 3 less a radius of 0.5.
    EXPECT_NEAR(all[1].distance, 2.5f, 1e-4);
    EXPECT_EQ(all[2].object->name, "Far");
    // A zero-length ray is a point query; masks pick layers.
    auto tap = e->physics().Raycast({0.1f, 0.1f}, {0, 0}, 20, 1u << 11);
    // Must stop here on a miss, as the next line reads the object that was hit.
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap.object->name, "Zone");
    EXPECT_FALSE(e->physics().Raycast({0.1f, 0.1f}, {0, 0}, 20, 1u << 6));
}

TEST(Physics, ForceModeGivesOneStepOfAcceleration) {
    auto e = test::MakeEngine();
    Object* o = Body(*e, "M", {0, 0}, RigidbodyType2D::Dynamic, true, false);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->mass = 2;
    // The mass is written straight into the field, so the physics is told of it before the force
    // is applied.
    e->physics().BodyChanged(o);
    rb->AddForce({10, 0});  // dv = F * 0.02 / m = 0.1
    // Three frames hold more than one step. The speed still ends at 0.1, so the force must be used
    // up in the first step and not applied again.
    test::Frames(*e, 3);
    EXPECT_NEAR(rb->Velocity().x, 0.1f, 1e-4);
    // An impulse changes the velocity at once, with no frame in between: 4 / 2 = 2.
    rb->AddForce({0, 4}, ForceMode2D::Impulse);  // dv = J / m = 2
    EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-4);
    EXPECT_GT(o->Position().x, 0.0f) << "the body's motion reaches the transform";
}

TEST(Physics, SolidBodiesPushEachOther) {
    auto e = test::MakeEngine();
    Object* a = Body(*e, "A", {0, 0}, RigidbodyType2D::Dynamic, true, false);
    Object* b = Body(*e, "B", {2, 0}, RigidbodyType2D::Dynamic, true, false);
    test::Frames(*e, 1);
    a->GetComponent<Rigidbody2D>()->SetVelocity({5, 0});
    // The gap of 1 closes in about 0.2 s at 5 units a second, which leaves time for the push to
    // show in B's velocity. The contact must be reported once, however long the two stay together.
    e->RunFor(1.0);
    EXPECT_GT(b->GetComponent<Rigidbody2D>()->Velocity().x, 0.5f);
    EXPECT_EQ(a->GetComponent<TestProbe>()->collisions, 1);
}

// A crowd of colliders: after every step the trigger contacts each object has heard of
// (enters less exits) are exactly the pairs that overlap, whichever part of the arena and
// whichever strip of the broad phase they fall in. Hundreds that move take the sweep; a
// few dozen, half of them fixed, take the direct scan of the pairs with a moving side.
struct CrowdCase {
    // The area runs from -halfW to halfW and from -halfH to halfH; with the count it sets how
    // crowded the scene is.
    const char* name;
    int count;
    float halfW, halfH;
};
void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }
class Crowd : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(Crowd, ReportsExactlyTheOverlappingPairs) {
    // Holds what the object believes it is touching. An exit that is missed leaves a stale entry,
    // and a missed enter leaves a gap, so both show when the sets are compared.
    struct Tracker : Component {
        std::set<const Object*> touching;
        void OnTriggerEnter2D(Collider2D& other) override { touching.insert(other.object()); }
        void OnTriggerExit2D(Collider2D& other) override { touching.erase(other.object()); }
    };
    const CrowdCase& param = GetParam();
    auto e = test::MakeEngine();
    // A fixed seed gives the same crowd in each run. Draws inside braces are made from left to
    // right, so their order is fixed too.
    Rng rng(11);
    // The test's own record of a collider, so that the expected pairs do not rest on the engine's
    // bookkeeping. The object pointers stay good because nothing is destroyed during the test.
    struct Item {
        Object* o;
        float radius;
        bool trigger, bodied;
    };
    std::vector<Item> items;
    for (int i = 0; i < param.count; ++i) {
        Object* o = e->CreateObject("Item");
        o->SetPosition({rng.Range(-param.halfW, param.halfW), rng.Range(-param.halfH, param.halfH), 0});
        const int kind = i % 4;  // moving trigger, moving solid, fixed solid, fixed trigger
        Item it{o, rng.Range(0.1f, 0.45f), kind == 0 || kind == 3, kind < 2};
        if (it.bodied) {
            auto* rb = o->AddComponent<Rigidbody2D>();
            rb->bodyType = RigidbodyType2D::Kinematic;
            // Slow drift, at most 0.3 units a second on each axis, so that pairs meet and part
            // during the run while the crowd stays together.
            rb->SetVelocity({rng.Range(-0.3f, 0.3f), rng.Range(-0.3f, 0.3f)});
        }
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = it.radius;
        c->isTrigger = it.trigger;
        o->AddComponent<Tracker>();
        items.push_back(it);
    }
    int checked = 0, contacts = 0;
    for (int step = 0; step < 60; ++step) {
        e->Tick(e->Config().frameStep);
        // Compares after steps 5, 11 and so on up to 59, ten rounds in all; looking at all pairs
        // after every step would cost far more.
        if (step % 6 != 5) continue;
        for (const Item& a : items) {
            std::set<const Object*> expected;
            bool unclear = false;
            for (const Item& b : items) {
                // The same rule as for single pairs: one side a trigger, one side with a body. Two
                // solids or two fixed colliders are never expected.
                if (&a == &b || !(a.trigger || b.trigger) || !(a.bodied || b.bodied)) continue;
                const float gap =
                    Vec2::Distance(a.o->Position().xy(), b.o->Position().xy()) - a.radius - b.radius;
                unclear = unclear || std::fabs(gap) < 1e-4f;  // too close to call in floats
                if (gap < 0) expected.insert(b.o);
            }
            // One doubtful neighbour makes the whole expected set uncertain, so the item is left
            // out of this round.
            if (unclear) continue;
            EXPECT_EQ(a.o->GetComponent<Tracker>()->touching, expected) << "step " << step;
            // A pair is counted from both of its sides.
            contacts += static_cast<int>(expected.size());
            ++checked;
        }
    }
    // Ten rounds could give ten checks per item; more than half must have been clear enough to
    // compare, for 48 items over 240 of 480. Otherwise the test could pass by skipping.
    EXPECT_GT(checked, param.count * 5);
    EXPECT_GT(contacts, param.count / 2);  // crowded enough to mean something
}

INSTANTIATE_TEST_SUITE_P(Physics, Crowd,
                         ::testing::Values(CrowdCase{"HundredsMoving", 420, 9, 15},
                                           CrowdCase{"AFewDozenHalfFixed", 48, 3, 4}),
                         [](const auto& pinfo) { return std::string(pinfo.param.name); });

}  // namespace
