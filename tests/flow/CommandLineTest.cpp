// The game's command line as a browser page would hand it over: a list of words.
#include <gtest/gtest.h>

#include <sstream>

#include "flow/CommandLine.h"

namespace {

// Everything one parse gives back, so that a test can look at all of it at once. An empty end
// means the game should go on and run; 0 stands for help or version and 2 for a usage error, with
// the matching words in text or err.
struct Parsed {
    std::optional<int> end;
    flow::CommandLine cl;
    std::string text, err;
};
// The streams are local to this call, so their contents are copied into the result before it
// returns.
Parsed Parse(const std::vector<std::string>& args) {
    Parsed p;
    std::ostringstream text, err;
    p.end = flow::ParseCommandLine(args, p.cl, text, err);
    p.text = text.str();
    p.err = err.str();
    return p;
}

TEST(CommandLine, WordsLandInTheRunnersOrTheGamesOptions) {
    // Both spellings of a value are mixed here, "--seed 7" and "--seed=9". The "-0" after
    // --max-seconds must be taken as a number although it begins with a dash.
    Parsed p = Parse({"--online-bot", "--seed", "7", "--seed=9", "--lives", "3", "--size", "960x540",
                      "--net-sim", "80,20", "--max-seconds", "-0"});
    // This asks whether end holds a value at all, so an end of 0 would fail here too.
    ASSERT_FALSE(p.end) << p.err;
    EXPECT_TRUE(p.cl.game.onlineBot);
    EXPECT_TRUE(p.cl.run.headless) << "the bot never opens a window";
    EXPECT_TRUE(p.cl.run.realTime) << "an online run keeps the wall clock's time";
    EXPECT_EQ(p.cl.run.seed, 9u) << "the last of a repeated option holds";
    EXPECT_TRUE(p.cl.run.seedGiven);
    EXPECT_EQ(p.cl.game.lives, 3);
    EXPECT_EQ(p.cl.run.width, 960);
    EXPECT_EQ(p.cl.run.netSim, "80,20");
    // Minus zero equals 0.0 in a comparison, so the sign that was read does not matter.
    EXPECT_EQ(p.cl.run.maxSeconds, 0.0);

    Parsed local = Parse({"--headless", "--autoplay", "--scene", "Fight2AI"});
    ASSERT_FALSE(local.end) << local.err;
    EXPECT_FALSE(local.cl.run.realTime) << "a local headless run goes as fast as it can";
    EXPECT_EQ(local.cl.run.scene, "Fight2AI");
    EXPECT_TRUE(local.cl.game.autoplay);
    EXPECT_FALSE(local.cl.run.sizeGiven) << "without --size the first window fits its display";
    EXPECT_TRUE(p.cl.run.sizeGiven);

    // Full screen: as stored unless a flag says otherwise; the two flags exclude each other.
    EXPECT_EQ(local.cl.run.fullscreen, -1);
    // The setting has three values: -1 for no flag given, 1 for full screen, 0 for a window.
    EXPECT_EQ(Parse({"--fullscreen"}).cl.run.fullscreen, 1);
    EXPECT_EQ(Parse({"--windowed"}).cl.run.fullscreen, 0);
    Parsed both = Parse({"--fullscreen", "--windowed"});
    EXPECT_EQ(both.end, 2);
    EXPECT_EQ(both.err, "spinshot: --fullscreen excludes --windowed\n");
}

TEST(CommandLine, HelpAndVersionEndAtOnceAndBadWordsAreUsageErrors) {
    Parsed help = Parse({"--headless", "--help"});
    // An empty optional is never equal to a number, so this also proves that the parse ended.
    EXPECT_EQ(help.end, 0);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text opens with the usage line.
    EXPECT_EQ(help.text.rfind("usage: spinshot [options]\n", 0), 0u) << help.text;
    EXPECT_NE(help.text.find("\n  --join CODE           join the online room CODE at once\n"),
              std::string::npos);
    EXPECT_EQ(Parse({"--version"}).end, 0);

    struct Bad {
        std::vector<std::string> args;
        std::string message;
    };
    // In the first row the word after --join is itself an option and must not be swallowed as the
    // room code; in the second the list simply ends. 601 lies one past the upper limit of 600, and
    // 10 lies below the lower limit of 64.
    for (const Bad& b : std::vector<Bad>{
             {{"--join", "--host"}, "spinshot: --join needs a value\n"},
             {{"--host", "--join"}, "spinshot: --join needs a value\n"},
             {{"--server", "nohost"},
              "spinshot: --server needs HOST:PORT with a port from 1 to 65535, not \"nohost\"\n"},
             {{"--rematch", "601"},
              "spinshot: --rematch needs a number of seconds from 0 to 600, not \"601\"\n"},
             {{"--size", "10x10"},
              "spinshot: --size needs WIDTHxHEIGHT between 64 and 8192, not \"10x10\"\n"},
             {{"--level", "x", "--scene", "Lobby"},
              "spinshot: --level and --level-file play in the scene FightTraining, not \"Lobby\"\n"},
             {{"-x"}, "spinshot: unknown option \"-x\" (see --help)\n"},
         }) {
        Parsed p = Parse(b.args);
        EXPECT_EQ(p.end, 2) << b.args.front();
        EXPECT_EQ(p.err, b.message);
    }
}

}  // namespace
