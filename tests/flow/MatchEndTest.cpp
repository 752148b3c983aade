// The end of local matches: winner rules, crowns, awards, the result and the way back to
// "Lobby"; slow motion; the four-player clock and the pause overlay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "FlowTestSupport.h"
#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/Shield.h"
#include "battle/TapZone.h"
#include "battle/UfoRoute.h"
#include "flow/F2lScreenUI.h"
#include "flow/GameManagerLocal2.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "platform/core/Camera.h"
#include "platform/core/Installed.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/InputEvent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "progress/SaveLinks.h"
#include "progress/SaveManager.h"

using battle::BattlePlanet;
using flow::GameManagerLocal2;
using flow::NetworkManager;
using progress::SaveLinks;
using progress::StartScreen;

namespace {

/// Records what the match flow hands to saving and statistics.
struct SaveSpy {
    std::vector<int> crystals;
    std::vector<progress::LocalGameCount> games;
    std::vector<StartScreen> screens;
    std::vector<int> unlocked;
    // The planets the player already has. Planet 1 is in the list from the start, so beating it
    // unlocks nothing.
    std::vector<int> owned{1};
    std::string writes;  // in order: 's' a save of the progress, 't' of the statistics
    // Puts both recorders in place of the engine's saving and statistics. They write through a
    // reference to this object, so it must not be moved or copied while a match uses it.
    explicit SaveSpy(platform::Engine& e) {
        platform::StandIn<progress::SaveData>(e, std::make_shared<Save>(*this));
        platform::StandIn<progress::Statistics>(e, std::make_shared<Stats>(*this));
    }

  private:
    struct Save final : progress::SaveData {
        explicit Save(SaveSpy& s) : spy(s) {}
        // Adding crystals counts as a save of its own, which is why it also leaves an 's'.
        void AddAndSaveCrystals(int n) override {
            spy.crystals.push_back(n);
            spy.writes += 's';
        }
        void SaveProgress() override { spy.writes += 's'; }
        // Recorded and kept: the menu opens the screen the match left behind, and must not
        // open one that an earlier test left there.
        void SetStartScreen(StartScreen s) override {
            spy.screens.push_back(s);
            progress::SaveData::SetStartScreen(s);
        }
        // Leaves no mark in writes and does not extend owned; only calls that save add an 's'.
        void UnlockPlanet(int id) override { spy.unlocked.push_back(id); }
        std::vector<int> AvailablePlanets() const override { return spy.owned; }
        SaveSpy& spy;
    };
    struct Stats final : progress::Statistics {
        explicit Stats(SaveSpy& s) : spy(s) {}
        // The 't' goes into the same string as the saves, which is what lets a test check the
        // order across the two services.
        void CountLocalGame(const progress::LocalGameCount& c) override {
            spy.games.push_back(c);
            spy.writes += 't';
        }
        SaveSpy& spy;
    };
};

/// Loads a match scene and runs its first frame (the set-up).
struct Match {
    // The constructor only builds the engine. Spies, stored settings and options go in between it
    // and Start, so that the set-up of the match already finds them.
    std::unique_ptr<platform::Engine> e;
    explicit Match(const std::string& scene, std::uint64_t seed = 1) : e(flowtest::MakeGameEngine(seed)) {}
    void Start(const std::string& scene) {
        e->LoadSceneNow(scene);
        flowtest::Frames(*e, 2);
    }
    // Valid only while a match scene is loaded: the manager goes away with its scene, and this
    // would then dereference null.
    GameManagerLocal2& gm() { return *GameManagerLocal2::Instance.get(); }
    // Unlike the match manager, this one can still be asked for the result after the return to
    // "Lobby".
    NetworkManager& nm() { return *NetworkManager::Instance.get(); }
    // Players count from 1 and the list from 0, so player 1 is element 0. The index is not checked
    // here.
    BattlePlanet& planet(int player) { return *gm().Planets()[static_cast<std::size_t>(player - 1)]; }
};

// A reference that is empty counts as inactive, so a false result does not prove that the object
// exists.
bool Active(const platform::Ref<platform::Object>& o) { return o && o->ActiveSelf(); }

// A planet outside any match, with just the fields that the winner rules compare.
BattlePlanet* Bare(platform::Engine& e, bool scoreMode, int lives, int scores) {
    auto* p = e.CreateObject("P")->AddComponent<BattlePlanet>();
    p->scoreMode = scoreMode;
    p->health.curHealth = lives;
    p->health.scores = scores;
    return p;
}

TEST(WinnerRules, MostLivesOrTopScoreAndTheEarliestOfEqualsWins) {
    auto e = flowtest::MakeGameEngine();
    struct Case {
        bool scoreMode;
        std::vector<int> values;
        int winner;
    };
    // The winner is an index from 0. With lives, {0, 0} gives -1 because nobody is left, while
    // with scores four zeros still give the first planet. In {300, 500, 500, 100} the top score
    // stands at 1 and 2, and 1 is the earlier.
    const Case cases[] = {
        {false, {2, 0}, 0},
        {false, {0, 1}, 1},
        {false, {1, 1}, 0},
        {false, {0, 0}, -1},
        {true, {300, 500, 500, 100}, 1},
        {true, {0, 0, 0, 0}, 0},
        {true, {0, 0, 0, 200}, 3},
    };
    for (const Case& c : cases) {
        std::vector<BattlePlanet*> ps;
        // The value under test goes into the field that the mode compares; the other field gets
        // the same filler for every planet, so it cannot tip the result.
        for (int v : c.values) ps.push_back(Bare(*e, c.scoreMode, c.scoreMode ? 3 : v, c.scoreMode ? v : 0));
        EXPECT_EQ(NetworkManager::PickWinner(ps), c.winner)
            << (c.scoreMode ? "score" : "lives") << " case, first value " << c.values[0];
    }
}

TEST(LocalMatchEnd, LastLifeCrownsTheOtherFillsTheResultAndReturnsToLobbyTwoSecondsLater) {
    Match m("Fight2Local");
    SaveSpy spy(*m.e);
    m.Start("Fight2Local");
    ASSERT_EQ(m.gm().Planets().size(), 2u);
    BattlePlanet& p1 = m.planet(1);
    BattlePlanet& p2 = m.planet(2);
    // With one life left a single hit is the last. The result is read right after the hit, with no
    // frame between, so the match has to end within the call.
    p2.health.curHealth = 1;
    p2.HitPlanet(100);
    ASSERT_TRUE(m.nm().hasResult);
    double endedAt = m.e->Time();
    const flow::LocalMatchResult& r = m.nm().lastResult;
    EXPECT_EQ(r.scene, "Fight2Local");
    // The result names the winner by player number from 1, unlike PickWinner with its index from
    // 0.
    EXPECT_EQ(r.winner, 1);
    EXPECT_EQ(r.players[0].lives, 3);
    EXPECT_EQ(r.players[1].lives, 0);
    EXPECT_EQ(r.crystals, 1);
    EXPECT_EQ(r.winnerSkin, 1);
    EXPECT_EQ(r.startScreen, StartScreen::Split2Mode);
    EXPECT_TRUE(Active(p1.crown));
    EXPECT_FALSE(Active(p2.crown));
    EXPECT_FALSE(m.nm().isPlaying);
    EXPECT_EQ(spy.crystals, std::vector<int>{1});
    ASSERT_EQ(spy.games.size(), 1u);
    EXPECT_FALSE(spy.games[0].againstComputer);
    EXPECT_EQ(spy.writes, "st") << "the crystal is saved before the statistics count it";

    // A second end call in the same match (two last lives in one step) changes nothing.
    m.nm().StopLocalGame();
    EXPECT_EQ(spy.crystals.size(), 1u);
    EXPECT_EQ(m.nm().lastResult.winner, 1);

    // Shortly before the two seconds are over the match scene must still be there; only then does
    // the second wait look for the menu.
    flowtest::RunUntil(
        *m.e, [&] { return m.e->Time() >= endedAt + 1.9; }, 5);
    EXPECT_EQ(m.e->SceneName(), "Fight2Local");
    flowtest::RunUntil(
        *m.e, [&] { return m.e->SceneName() == "Lobby"; }, 1);
    EXPECT_EQ(m.e->SceneName(), "Lobby");
    EXPECT_NEAR(m.e->Time() - endedAt, 2.0, 0.05);
    EXPECT_FALSE(GameManagerLocal2::Instance) << "the manager is gone with its scene";
}

TEST(LocalMatchEnd, BeatingTheComputerPaysItsPrizeAndUnlocksItsPlanetOnce) {
    struct Case {
        int computerPlanet;
        bool playerWins;
        int crystals;
        int unlocked;
    };
    // Beating planet 3, which is not yet owned, pays 15 and unlocks it. Beating planet 1 pays 10
    // and unlocks nothing, as it is owned already. A lost match pays 1. An unlocked value of 0
    // stands for none.
    const Case cases[] = {{3, true, 15, 3}, {1, true, 10, 0}, {3, false, 1, 0}};
    for (const Case& c : cases) {
        Match m("Fight2AI");
        SaveSpy spy(*m.e);
        // The stored choice of the second seat's planet has to be there before Start builds the
        // planets.
        platform::Settings().SetInt("PlanetId2", c.computerPlanet);
        m.Start("Fight2AI");
        BattlePlanet& loser = m.planet(c.playerWins ? 2 : 1);
        EXPECT_TRUE(m.planet(2).isBot);
        EXPECT_FALSE(m.planet(1).isBot);
        loser.health.curHealth = 1;
        loser.HitPlanet(100);
        ASSERT_TRUE(m.nm().hasResult);
        const auto& r = m.nm().lastResult;
        EXPECT_EQ(r.winner, c.playerWins ? 1 : 2);
        EXPECT_EQ(r.crystals, c.crystals) << "computer planet " << c.computerPlanet;
        EXPECT_EQ(r.unlockedPlanet, c.unlocked);
        EXPECT_EQ(r.startScreen, StartScreen::AI2Mode);
        EXPECT_EQ(spy.crystals, std::vector<int>{c.crystals});
        // No unlock must mean no call at all, so 0 becomes an empty list and not a list holding 0.
        EXPECT_EQ(spy.unlocked, c.unlocked ? std::vector<int>{c.unlocked} : std::vector<int>{});
        ASSERT_FALSE(spy.screens.empty());
        EXPECT_EQ(spy.screens.back(), StartScreen::AI2Mode);
        EXPECT_EQ(r.winnerSkin, c.playerWins ? 1 : 2);
        // Crystals and unlock are saved before the statistics count them.
        EXPECT_EQ(spy.writes, c.unlocked ? "ssst" : (c.playerWins ? "sst" : "st"));
    }
}

TEST(LocalMatchEnd, AutoplayFiresForThePlayerButTheWinStaysThePlayers) {
    Match m("Fight2AI");
    flow::GameOptions o;
    o.autoplay = true;
    // Autoplay is read during the set-up, so it is set before Start.
    flow::GameOptions::Set(*m.e, o);
    SaveSpy spy(*m.e);
    platform::Settings().SetInt("PlanetId2", 3);
    m.Start("Fight2AI");
    BattlePlanet& player = m.planet(1);
    // Being a bot and having an automatic gunner are separate flags. If the player's planet were
    // marked as a bot, the prize and the unlock would follow the wrong rules.
    EXPECT_FALSE(player.isBot) << "the rules still see the player";
    EXPECT_TRUE(player.autoGunner);
    EXPECT_TRUE(m.planet(2).isBot);
    // The demo player aims with the planet's autoplay tuning; the opponent keeps its own.
    ASSERT_GE(player.gunner.autoplayRange, 0) << "the starter planet has an autoplay aim";
    EXPECT_FLOAT_EQ(player.gunner.autoRange, player.gunner.autoplayRange);
    EXPECT_FLOAT_EQ(player.gunner.autoCoolDown, player.gunner.autoplayCoolDown);
    // The opponent runs on a cool-down different from its autoplay value, which shows that the
    // tuning was switched for the player's planet alone.
    EXPECT_NE(m.planet(2).gunner.autoCoolDown, m.planet(2).gunner.autoplayCoolDown);
    const int full = player.Shots();
    // No input is given, so a falling shot count can come only from the automatic gunner.
    flowtest::RunUntil(
        *m.e, [&] { return player.Shots() < full; }, 20);
    EXPECT_LT(player.Shots(), full) << "the computer fires for the player";
    m.planet(2).health.curHealth = 1;
    m.planet(2).HitPlanet(100);
    ASSERT_TRUE(m.nm().hasResult);
    EXPECT_EQ(m.nm().lastResult.winner, 1);
    EXPECT_EQ(spy.crystals, std::vector<int>{15}) << "the computer planet's prize, not a computer win's 1";
    EXPECT_EQ(spy.unlocked, std::vector<int>{3});
    ASSERT_EQ(spy.games.size(), 1u);
    EXPECT_TRUE(spy.games[0].computerBeaten);
}

TEST(LocalMatchEnd, AMatchWhosePlanetOrShotCannotBeMadeEndsAtOnceAndReturnsToTheMenu) {
    namespace fs = std::filesystem;
    // The test damages a copy of the resources, never the real folder, and the process id keeps
    // parallel runs apart.
    const fs::path res = fs::temp_directory_path() / ("spinshot-broken-" + std::to_string(::getpid()));
    struct Case {
        const char* scene;
        const char* brokenFile;
        const char* says;
    };
    // The first row breaks a shot that a planet needs, the second a planet itself, so both ways a
    // match can fail to be built are covered.
    const Case cases[] = {{"Fight2AI", "Shots/BlueShot.json", "the shot of planet"},
                          {"Fight4Local", "Planets/Planet1.json", "planet cannot be made"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        fs::remove_all(res);
        fs::copy(SPINSHOT_RESOURCE_DIR, res, fs::copy_options::recursive);
        // Opening the stream empties the file, and the unnamed stream closes at the end of the
        // statement, so the engine finds the complete broken text.
        std::ofstream(res / c.brokenFile) << R"({"components": [{"type": "NoSuchPart"}]})";
        auto e = flowtest::MakeGameEngine(1, res.string());
        SaveSpy spy(*e);
        ::testing::internal::CaptureStderr();
        e->LoadSceneNow(c.scene);
        flowtest::Frames(*e, 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("the match cannot be played: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // One second is less than the two-second wait after a played match, so passing shows that
        // this path does not wait.
        EXPECT_TRUE(flowtest::RunUntil(
            *e, [&] { return e->SceneName() == "Lobby"; }, 1));
        NetworkManager* nm = NetworkManager::Instance.get();
        ASSERT_NE(nm, nullptr);
        EXPECT_FALSE(nm->hasResult);
        EXPECT_TRUE(spy.crystals.empty()) << "nothing is paid for a match nobody played";
        EXPECT_TRUE(spy.games.empty());
        ASSERT_FALSE(spy.screens.empty());
        EXPECT_EQ(spy.screens.back(), StartScreen::ModeSelectScreen);
        // The player is told too, on the menu, in one line.
        flowtest::Frames(*e, 2);
        platform::Object* menuRoot = e->FindObject("Menu");
        // The menu's root is looked up first, so a missing menu ends in the assertion below and
        // not in a null dereference.
        platform::Object* notice = menuRoot ? menuRoot->Find("Notice") : nullptr;
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->ActiveSelf());
        const std::string told = notice->GetComponent<platform::Text>()->text;
        EXPECT_NE(told.find("This match cannot be played: "), std::string::npos) << told;
        EXPECT_NE(told.find(c.says), std::string::npos) << told;
    }
    fs::remove_all(res);
}

TEST(SlowMotion, ASecondBonusOneSecondInLastsSixRealSecondsInAll) {
    Match m("Lobby");
    m.e->LoadSceneNow("Lobby");
    flowtest::Frames(*m.e, 1);
    NetworkManager& nm = m.nm();
    // Real time is used throughout because game time is itself slowed: at a scale of 0.3 one real
    // second moves it by only 0.3 seconds. RunUntil limits game time, so the loops here are
    // written by hand.
    double t0 = m.e->RealTime();
    nm.ManageSlowTime();
    EXPECT_DOUBLE_EQ(m.e->timeScale, 0.3);
    while (m.e->RealTime() < t0 + 1.0) m.e->Tick(m.e->Config().frameStep);
    nm.ManageSlowTime();
    while (m.e->timeScale != 1.0 && m.e->RealTime() < t0 + 20) m.e->Tick(m.e->Config().frameStep);
    // Counted from the first bonus, not from the second one that came a second later.
    EXPECT_NEAR(m.e->RealTime() - t0, 6.0, 0.1);
    EXPECT_FALSE(nm.timeChanged);
    EXPECT_EQ(nm.timeSlowTimer, 0);
}

TEST(FourPlayerClock, ShowsTheTimeAndEndsTheMatchOnceWhenItPassesZero) {
    Match m("Fight4Local");
    SaveSpy spy(*m.e);
    m.e->LoadSceneNow("Fight4Local");
    // Shortens the round. It has to happen between loading the scene and the first frame, so this
    // test does not use Start, which does both.
    GameManagerLocal2::Instance->roundTime = 11;
    flowtest::Frames(*m.e, 2);
    ASSERT_EQ(m.gm().Planets().size(), 4u);
    for (int i = 1; i <= 4; ++i) {
        // Layers follow the seats: player 1 is on layer 6 and player 4 on layer 9.
        EXPECT_EQ(m.planet(i).layer, 5 + i);
        EXPECT_TRUE(m.planet(i).scoreMode);
        EXPECT_EQ(m.planet(i).skinId, i);
    }
    ASSERT_TRUE(m.gm().timerDisplay);
    EXPECT_EQ(m.gm().timerDisplay->text, "0:11");
    // Just before the 11 seconds are up there must be no result yet.
    flowtest::RunUntil(
        *m.e, [&] { return m.e->Time() >= 10.8; }, 12);
    EXPECT_FALSE(m.nm().hasResult);
    // The capture opens before the clock runs out, so the line printed at the end of the match
    // falls inside it.
    testing::internal::CaptureStdout();
    // Four seconds cover the rest of the clock and the two-second wait before the menu.
    flowtest::RunUntil(
        *m.e, [&] { return m.e->SceneName() == "Lobby"; }, 4);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.e->SceneName(), "Lobby");
    ASSERT_TRUE(m.nm().hasResult);
    EXPECT_NEAR(m.nm().lastResult.seconds, 11.0, 0.05);
    EXPECT_EQ(m.nm().lastResult.players.size(), 4u);
    EXPECT_EQ(m.nm().lastResult.startScreen, StartScreen::Split4Mode);
    std::size_t lines = 0;
    // Counts the result lines. More than one would mean that the clock ended the match again on
    // later frames while it waited to leave.
    for (std::size_t at = out.find("match-result "); at != std::string::npos;
         at = out.find("match-result ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_EQ(spy.crystals.size(), 1u);
}

TEST(FourPlayerClock, LeaderGetsTheSmallCrownAndTheEarliestOfEqualScoresLeads) {
    Match m("Fight4Local");
    m.Start("Fight4Local");
    // Players 2 and 3 share the top score of 300, so only player 2 may wear the small crown.
    const int scores[] = {100, 300, 300, 0};
    for (int i = 0; i < 4; ++i) m.planet(i + 1).health.scores = scores[i];
    m.nm().UpdateLeader();
    // Checks both directions: the leader has the crown and the other three do not.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Active(m.planet(i).smallCrown), i == 2) << "player " << i;
}

TEST(FourPlayerResult, ATieOnPointsIsNamedAndTheEarliestTiedSeatStillTakesTheCrown) {
    struct Case {
        int scores[4];
        const char* title;
        const char* firstLine;
    };
    // Only an equal top score is a tie: 300 and 300 is one, as are four zeros, but 300 and 200 is
    // not. The detail still puts the earliest tied seat first.
    const Case cases[] = {
        {{100, 300, 300, 0}, "TIE! PLAYER 2 WINS", "1. Player 2 (bottom right)  300"},
        {{0, 0, 0, 0}, "TIE! PLAYER 1 WINS", "1. Player 1 (bottom left)  0"},
        {{100, 300, 200, 0}, "PLAYER 2 WINS", "1. Player 2 (bottom right)  300"},
    };
    for (const Case& c : cases) {
        Match m("Fight4Local");
        m.Start("Fight4Local");
        for (int i = 0; i < 4; ++i) m.planet(i + 1).health.scores = c.scores[i];
        m.nm().StopLocalGame();
        ASSERT_TRUE(m.nm().hasResult);
        // These are the texts handed on to the menu, which outlive the match scene.
        const auto& rv = *progress::SaveManager::RestartValue;
        EXPECT_EQ(rv.resultTitle, c.title) << c.firstLine;
        // Compares the first line only; with no line break in the text the whole of it would be
        // compared.
        EXPECT_EQ(rv.resultDetail.substr(0, rv.resultDetail.find('\n')), c.firstLine);
    }
}

TEST(FourPlayerHud, TheDronesPatrolPointsLieInsideTheScreenAndClearOfTheBars) {
    Match m("Fight4Local");
    m.Start("Fight4Local");
    const platform::Camera* cam = platform::Camera::Main(*m.e);
    ASSERT_NE(cam, nullptr);
    // Half the width allowed for a drone, in world units. Each point keeps this margin, so that
    // the whole drone and not just its centre stays clear.
    constexpr float kDroneHalf = 0.3f;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(testing::Message() << "player " << i);
        BattlePlanet& p = m.planet(i);
        ASSERT_TRUE(p.ufoRoute.get());
        ASSERT_FALSE(p.ufoRoute->botRoutePoints.empty());
        platform::Object* bars = p.bonusCanvas->object();
        const auto* canvas = bars->GetComponent<platform::Canvas>();
        // Half the size of the bars in the canvas's own units, before its scale in the world is
        // applied.
        const float hw = 0.5f * canvas->referenceSize.x * canvas->worldUnitsPerPixel;
        const float hh = 0.5f * canvas->referenceSize.y * canvas->worldUnitsPerPixel;
        for (auto& r : p.ufoRoute->botRoutePoints) {
            const platform::Vec2 at = r->Position().xy();
            // The distance from the camera's centre plus the margin must fit into half the view,
            // and so covers both opposite edges at once.
            EXPECT_LE(std::abs(at.x - cam->Center().x) + kDroneHalf, cam->HalfWidth()) << at.x;
            EXPECT_LE(std::abs(at.y - cam->Center().y) + kDroneHalf, cam->HalfHeight()) << at.y;
            // The point is moved into the bars' own space, where a turned seat needs no special
            // case. The margin is in world units and is divided by the scale to match: at a scale
            // of 0.5 the 0.3 becomes 0.6.
            const platform::Vec2 inBars = bars->InverseTransformPoint(at);
            const platform::Vec3 k = bars->LossyScale();
            // Being outside on one axis is enough to miss a rectangle, hence "or".
            EXPECT_TRUE(std::abs(inBars.x) > hw + kDroneHalf / k.x ||
                        std::abs(inBars.y) > hh + kDroneHalf / k.y)
                << "over the bars at " << inBars.x << ", " << inBars.y;
        }
    }
}

TEST(ClockText, MinutesAndTwoDigitSeconds) {
    // Fractions are cut off, not rounded: 75.9 becomes 75 whole seconds, which is one minute and
    // 15. Minutes get no leading zero, and a clock that has run below zero shows 0:00.
    const std::pair<float, const char*> cases[] = {{75.9f, "1:15"}, {9.5f, "0:09"}, {11, "0:11"},
                                                   {600, "10:00"},  {0, "0:00"},    {-3, "0:00"}};
    for (auto& [t, s] : cases) EXPECT_EQ(GameManagerLocal2::FormatTime(t), s) << t;
}

TEST(PauseOverlay, StopFreezesTheClockResumeRestoresItExitGoesToModeSelection) {
    Match m("Fight4Local");
    SaveSpy spy(*m.e);
    m.Start("Fight4Local");
    auto* ui = m.e->FindFirst<flow::F2lScreenUI>();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(Active(ui->timerScreen));
    // The overlay's stop button reaches the handler through its bound action.
    platform::Object* stop = ui->object()->Find("StopScreen/StopButton");
    ASSERT_NE(stop, nullptr);
    stop->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(m.e->timeScale, 0);
    EXPECT_TRUE(Active(ui->menuScreen));
    EXPECT_FALSE(Active(ui->stopScreen));
    EXPECT_FALSE(Active(ui->timerScreen));
    float clock = m.gm().roundTime;
    // Counts frames and does not use RunUntil: while paused the game time stands still, so a limit
    // in game time would never be reached.
    flowtest::Frames(*m.e, 60);
    EXPECT_EQ(m.gm().roundTime, clock) << "the clock stands still while paused";
    ui->OnResumeButton();
    EXPECT_EQ(m.e->timeScale, 1);
    EXPECT_TRUE(Active(ui->stopScreen));
    flowtest::Frames(*m.e, 60);
    EXPECT_LT(m.gm().roundTime, clock);
    // Pauses again, so that the exit is taken from a stopped clock and has to restore the time
    // scale itself; otherwise the menu would open frozen.
    ui->OnStopButton();
    ui->OnExitButton();
    EXPECT_EQ(m.e->timeScale, 1);
    // The change of scene takes effect in a frame, not inside the button's handler.
    flowtest::Frames(*m.e, 1);
    EXPECT_EQ(m.e->SceneName(), "Lobby");
    ASSERT_FALSE(spy.screens.empty());
    EXPECT_EQ(spy.screens.back(), StartScreen::ModeSelectScreen);
    EXPECT_TRUE(spy.crystals.empty()) << "leaving through the menu records nothing";
}

TEST(LocalSetUp, NoStoredChoicesGivesPlanetOneOnLayersSixAndSevenWithSkinsOneAndTwo) {
    Match m("Fight2Local");
    m.Start("Fight2Local");
    ASSERT_EQ(m.gm().Planets().size(), 2u);
    for (int i = 1; i <= 2; ++i) {
        BattlePlanet& p = m.planet(i);
        EXPECT_EQ(p.id, 1);
        EXPECT_EQ(p.layer, 5 + i);
        EXPECT_EQ(p.object()->Layer(), 5 + i);
        EXPECT_EQ(p.skinId, i);
        EXPECT_FALSE(p.isBot);
        EXPECT_TRUE(p.isReady);
    }
    // Player 1 sits at the bottom and player 2 at the top, turned to face the other way. The angle
    // is wrapped first because -180 and 180 are the same turn.
    EXPECT_LT(m.planet(1).object()->Position().y, 0);
    EXPECT_GT(m.planet(2).object()->Position().y, 0);
    EXPECT_NEAR(platform::WrapAngle360(m.planet(2).object()->Rotation()), 180, 1e-3);
    ASSERT_EQ(m.gm().tapZones.size(), 2u);
    // The second zone has to fire the second planet; zones in the wrong order would let each
    // player shoot for the other.
    EXPECT_EQ(m.gm().tapZones[1]->battlePlanet.get(), &m.planet(2));
}

TEST(LocalSetUp, TheComputersStarterPlanetWearsItsOpponentSegmentsAndThePlayersKeepsItsOwn) {
    // Both seats play the starter planet; only the computer's front stays broken for the life.
    Match m("Fight2AI");
    m.Start("Fight2AI");
    BattlePlanet& player = m.planet(1);
    BattlePlanet& computer = m.planet(2);
    ASSERT_EQ(player.id, 1);
    ASSERT_EQ(computer.id, 1);
    ASSERT_TRUE(computer.isBot);
    ASSERT_FALSE(computer.opponentShieldPrefabs.empty());
    // The computer's planet has taken over the opponent set as its own, while the player's, of the
    // same kind, has not.
    EXPECT_EQ(computer.shieldPrefabs, computer.opponentShieldPrefabs);
    EXPECT_NE(player.shieldPrefabs, computer.opponentShieldPrefabs);
    // Cleared only after the set-up, when the segments have already been chosen by this flag.
    computer.isBot = false;  // holds its fire: nothing but the test breaks a segment
    ASSERT_GE(player.shields.size(), 2u);
    ASSERT_EQ(computer.shields.size(), player.shields.size());
    battle::Shield* mine = player.shields[1].get();
    battle::Shield* its = computer.shields[1].get();
    ASSERT_TRUE(mine && its);
    // Without a regeneration time above zero the test would show nothing about growing back.
    ASSERT_GT(mine->regenerateTime, 0);
    mine->DamageShield();
    its->DamageShield();
    // At 60 frames to the second this runs one second past the regeneration time; a time of 5, for
    // example, gives 360 frames.
    flowtest::Frames(*m.e, 60 * (mine->regenerateTime + 1));
    EXPECT_TRUE(mine->_alive) << "the player's segment grows back";
    EXPECT_FALSE(its->_alive) << "the computer's stays broken";
}

}  // namespace

TEST(PauseOverlay, EscapeOrPPausesALocalMatchAndTheSameKeysResumeIt) {
    Match m("Fight2Local");
    m.Start("Fight2Local");
    auto* ui = m.e->FindFirst<flow::F2lScreenUI>();
    ASSERT_NE(ui, nullptr);
    platform::Input in;
    platform::SetCurrentInput(&in);
    // Plays one frame with a short press: both events are fed first, BeginFrame makes them the
    // frame's input, the engine then runs, and EndFrame closes the frame so that the press is not
    // seen again by the next one.
    auto press = [&](const char* key) {
        in.Feed(platform::InputEvent::Key(platform::InputEventType::KeyDown, key));
        in.Feed(platform::InputEvent::Key(platform::InputEventType::KeyUp, key));
        in.BeginFrame();
        flowtest::Frames(*m.e, 1);
        in.EndFrame();
    };
    press("Escape");
    EXPECT_EQ(m.e->timeScale, 0);
    EXPECT_TRUE(Active(ui->menuScreen));
    press("Escape");
    EXPECT_EQ(m.e->timeScale, 1);
    EXPECT_FALSE(Active(ui->menuScreen));
    // The upper-case name pauses and the lower-case one resumes, so both spellings of the key must
    // work.
    press("P");
    EXPECT_EQ(m.e->timeScale, 0);
    press("p");
    EXPECT_EQ(m.e->timeScale, 1);
    press("Space");
    EXPECT_EQ(m.e->timeScale, 1) << "a fire key does not pause";
    // The input is a local of this test, so the global pointer must be cleared before it goes out
    // of scope.
    platform::SetCurrentInput(nullptr);
}
