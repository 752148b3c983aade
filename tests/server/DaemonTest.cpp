// spinshot-server as people run it: options, the health check, and a clean stop on SIGTERM.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "NetFixtures.h"

using namespace nettest;

namespace {

// The code stays -1 unless the process exited by itself, so death by a signal never looks like
// exit code 0.
struct CommandRun {
    int code = -1;
    std::string out;
};

// Runs the server through the shell and blocks until its output ends. The shell splits args into
// words, and 2>&1 merges both streams so that tests can search error messages in out.
CommandRun Command(const std::string& args) {
    CommandRun r;
    std::string cmd = std::string(SPINSHOT_SERVER_BIN) + " " + args + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    // Waits for the process and returns a wait status, which has to be unpacked before it is an
    // exit code.
    int st = ::pclose(p);
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(Daemon, AnswersTheHealthCheckAndStopsCleanlyOnSigterm) {
    DaemonNode daemon = StartDaemon(SPINSHOT_SERVER_BIN, {"--node", "test-node"});
    const std::uint16_t port = daemon.port;
    ASSERT_NE(port, 0) << "the node did not say where it listens";
    ChildProcess& node = *daemon.process;
    auto where = "127.0.0.1:" + std::to_string(port);
    CommandRun check;
    // Repeats the check for up to 5 s, since the node may not answer yet. The assignment inside
    // the lambda keeps the last run for the failure message and for the text comparison that
    // follows.
    ASSERT_TRUE(WaitFor([&] { return (check = Command("--check " + where)).code == 0; }, 5000ms))
        << check.out;
    EXPECT_NE(check.out.find("node test-node: 0 rooms, 0 players (0 in rooms)"), std::string::npos)
        << check.out;

    RawClient player;
    ASSERT_TRUE(player.Connect(port));
    ASSERT_TRUE(player.Create("HEALTH"));
    // The checking connection itself is not expected in the counts: only the player and its room
    // raise them from 0 to 1.
    check = Command("--check " + where);
    EXPECT_EQ(check.code, 0);
    EXPECT_NE(check.out.find("1 rooms, 1 players (1 in rooms)"), std::string::npos) << check.out;

    // SIGTERM: the player is told, the process exits 0 and the port answers no more.
    int status = node.Signal(SIGTERM);
    // Tells an exit of the process's own from death by the signal; only the former has an exit
    // code to compare.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read after the process has ended, so the notice must have been sent before it exited.
    auto bye = player.Expect<proto::Refused>();
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->code, proto::Code::ShuttingDown);
    check = Command("--check " + where);
    EXPECT_NE(check.code, 0);
    EXPECT_NE(check.out.find("no answer"), std::string::npos) << check.out;
}

TEST(Daemon, RefusesBadOptionsWithAMessage) {
    // A configuration file of 2 GB (sparse) is refused by its size, before it is read.
    const std::string huge = "/tmp/spinshot-huge-config-" + std::to_string(::getpid()) + ".conf";
    {
        // resize_file needs an existing file, so an empty one is made first.
        std::FILE* f = std::fopen(huge.c_str(), "w");
        if (f) std::fclose(f);
    }
    // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit int
    // holds.
    std::filesystem::resize_file(huge, std::uintmax_t(2) << 30);
    // Each case must make the server exit on its own, as Command returns only when the process has
    // ended. A new case therefore needs options that are refused, along with a piece of the
    // message that explains why.
    struct Case {
        std::string args, says;
    } cases[] = {
        {"--port notaport", "--port"},
        {"--port 70000", "--port"},
        {"--bind not-an-address --port " + std::to_string(FreePort()), "bad bind address"},
        {"--check nohostport", "HOST:PORT"},
        {"--log-level loud", "--log-level"},
        {"--max-clients 0", "--max-clients"},
        {"--redis 127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)) + " --port " +
             std::to_string(FreePort()),
         "cannot reach Redis"},
        {"--no-such-option", "no-such-option"},
        {"--redis-sentinel 127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)) + " --port " +
             std::to_string(FreePort()),
         "--redis-master"},
        {"--redis-sentinel nowhere --redis-master m --port " + std::to_string(FreePort()), "HOST:PORT"},
        {"--metrics 127.0.0.1:notaport --port " + std::to_string(FreePort()), "--metrics"},
        {"--web /tmp", "need --ws-port"},
        {"--ws-port 0 --web /no/such/folder --port " + std::to_string(FreePort()), "is not a folder"},
        {"--node " + std::string(65, 'n') + " --port " + std::to_string(FreePort()), "longer than 64 bytes"},
        {"--config " + huge, huge + ": larger than 1048576 bytes"},
    };
    for (auto& k : cases) {
        auto r = Command(k.args);
        // Expectations rather than assertions, so one failing case neither hides the others nor
        // skips the removal of the huge file below.
        EXPECT_NE(r.code, 0) << k.args;
        EXPECT_NE(r.out.find(k.says), std::string::npos) << k.args << "\n" << r.out;
    }
    std::filesystem::remove(huge);
}
