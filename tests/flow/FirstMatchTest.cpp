// What a new player's first matches teach: how each seat a person plays fires, written beside
// its planet until its first shots, and only while the player is new.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FlowTestSupport.h"
#include "battle/BattlePlanet.h"
#include "battle/FireHint.h"
#include "flow/GameManagerLocal2.h"
#include "flow/GameOptions.h"
#include "platform/core/Options.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

using battle::BattlePlanet;
using battle::FireHint;

namespace {

// A snapshot of the hints alive at one moment. The pointers are not owned and a hint can vanish
// during a frame, so take a new snapshot after running frames.
struct Hints {
    std::vector<FireHint*> all;
    // Returns null when the planet has no hint, which Words turns into an empty string.
    const FireHint* Of(const BattlePlanet* p) const {
        for (FireHint* h : all)
            if (h->planet.get() == p) return h;
        return nullptr;
    }
};

Hints Shown(platform::Engine& e) { return {e.FindAll<FireHint>()}; }

// A missing hint and a hint without a label both give "", the value the tables use for a seat that
// must show nothing.
std::string Words(const FireHint* h) { return h && h->label ? h->label->text : ""; }

// Installs an input with the default keys as the current one for as long as this object lives,
// because the hints name the keys. Declare it before the engine: locals are destroyed in reverse
// order, so the engine then goes first while its input still exists.
struct WithKeys {
    platform::Input in;
    WithKeys() {
        in.SetKeyBindings(platform::KeyBindings::Defaults());
        platform::SetCurrentInput(&in);
    }
    // Clears the global pointer, which would otherwise point at a destroyed input in the next
    // test.
    ~WithKeys() { platform::SetCurrentInput(nullptr); }
};

TEST(FireHint, ANewPlayersFirstMatchSaysHowEachPersonsSeatFires) {
    struct Case {
        const char* scene;
        int gamesPlayed;
        std::vector<std::string> words;  // per planet in player order; empty: no hint
    };
    // In the scene against the computer the second seat expects no words, since nobody plays it by
    // hand. The last row differs from the first only in one game played, which is enough to
    // silence the hint.
    const Case cases[] = {
        {"Fight2AI", 0, {"TAP THE SCREEN OR PRESS SPACE\nWHEN YOUR GUN POINTS AT THE FOE", ""}},
        {"Fight2Local",
         0,
         {"TAP YOUR SIDE OR PRESS SPACE\nWHEN YOUR GUN POINTS AT THE FOE",
          "TAP YOUR SIDE OR PRESS UP\nWHEN YOUR GUN POINTS AT THE FOE"}},
        {"Fight4Local",
         0,
         {"TAP YOUR CORNER\nOR PRESS SPACE", "TAP YOUR CORNER\nOR PRESS UP", "TAP YOUR CORNER\nOR PRESS Q",
          "TAP YOUR CORNER\nOR PRESS O"}},
        {"Fight2AI", 1, {"", ""}},
    };
    for (const Case& c : cases) {
        WithKeys keys;
        auto e = flowtest::MakeGameEngine();
        e->LoadSceneNow(c.scene);
        // Set after the scene is loaded, when the manager exists, and before the first frames, in
        // which the hints appear.
        progress::StatManager::Instance->gamesPlayed = c.gamesPlayed;
        flowtest::Frames(*e, 2);
        const auto planets = flow::GameManagerLocal2::Instance->Planets();
        // Must hold before the loop, which uses the same index for the planets and the expected
        // words.
        ASSERT_EQ(planets.size(), c.words.size()) << c.scene;
        const Hints h = Shown(*e);
        for (std::size_t i = 0; i < planets.size(); ++i) {
            EXPECT_EQ(Words(h.Of(planets[i])), c.words[i]) << c.scene << " player " << i + 1;
            if (const FireHint* hint = h.Of(planets[i])) {
                // Toward the arena from its planet, upright for that planet's player.
                const platform::Vec2 off =
                    hint->object()->Position().xy() - planets[i]->object()->Position().xy();
                // The seat's own "up" in world terms. The dot product below measures how far the
                // hint lies along it: for a seat turned by 180 degrees up is (0, -1), so an offset
                // of (0, -2) gives 2 and passes the limit of 1.5.
                const platform::Vec2 up = platform::Vec2{0, 1}.Rotated(planets[i]->SeatRotation());
                EXPECT_GT(off.x * up.x + off.y * up.y, 1.5f) << c.scene << " player " << i + 1;
                EXPECT_NEAR(hint->object()->Rotation(), planets[i]->SeatRotation(), 1e-3);
            }
        }
    }
}

TEST(FireHint, FadesAfterThePlanetsFirstTwoShotsAndNotBefore) {
    WithKeys keys;
    auto e = flowtest::MakeGameEngine();
    e->LoadSceneNow("Fight2AI");
    flowtest::Frames(*e, 2);
    BattlePlanet* p = flow::GameManagerLocal2::Instance->Planets()[0];
    ASSERT_NE(Shown(*e).Of(p), nullptr);
    // Time without a shot passes first; the check after the first shot then shows that neither
    // waiting nor one shot removes the hint.
    flowtest::Frames(*e, 40);
    p->Fire(0);
    // Shots counts what is left, so a value below the maximum proves that the call really fired.
    ASSERT_LT(p->Shots(), BattlePlanet::kMaxShots);
    flowtest::Frames(*e, 40);
    ASSERT_NE(Shown(*e).Of(p), nullptr) << "one shot is not yet the timing learnt";
    p->Fire(0);
    // A fresh snapshot is taken on each frame, for at most one second of game time.
    EXPECT_TRUE(flowtest::RunUntil(
        *e, [&] { return Shown(*e).all.empty(); }, 1.0))
        << "gone within its fade after the second shot";
}

TEST(FireHint, TheCampaignSaysItUntilAFirstLevelIsWon) {
    for (bool won : {false, true}) {
        WithKeys keys;
        auto e = flowtest::MakeGameEngine();
        e->LoadSceneNow("FightTraining");
        // Five games would silence the hint in an ordinary local match. Here it must still show,
        // because the campaign goes by completed levels instead.
        progress::StatManager::Instance->gamesPlayed = 5;
        if (won) progress::SaveManager::Instance->completedCampaignLevels = {"c1_first_contact"};
        flow::GameOptions o;
        o.level = "c1_first_contact";
        // The level must be chosen before the first frames, which set the match up; the options
        // are put back to their defaults once that is done.
        flow::GameOptions::Set(*e, o);
        flowtest::Frames(*e, 2);
        flow::GameOptions::Set(*e, {});
        const Hints h = Shown(*e);
        if (won) {
            EXPECT_TRUE(h.all.empty());
            continue;
        }
        // One hint only: the campaign has a single seat played by a person, and the checks below
        // make sure the hint belongs to it.
        ASSERT_EQ(h.all.size(), 1u);
        ASSERT_NE(h.all[0]->planet.get(), nullptr);
        EXPECT_TRUE(h.all[0]->planet->isCampaignPlayer);
        EXPECT_EQ(Words(h.all[0]), "TAP THE SCREEN OR PRESS SPACE\nWHEN YOUR GUN POINTS AT THE FOE");
    }
}

}  // namespace
