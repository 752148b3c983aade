// Nodes whose Redis fails: a primary killed while a Sentinel watches it and its replica, and
// a Redis that comes back empty. All processes are started by the test on free loopback
// ports. The nodes follow the new primary by themselves and put their rooms back, and no
// second room of one name is created meanwhile.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "NetFixtures.h"

using namespace nettest;

namespace {

/// A node on a port it picks itself (port, on return), answering by its name; its log goes to
/// log (a file of the test's).
std::unique_ptr<ChildProcess> StartNode(const std::string& node, std::uint16_t& port,
                                        std::vector<std::string> directory, const std::string& log) {
    std::vector<std::string> args{"--node", node};
    args.insert(args.end(), directory.begin(), directory.end());
    DaemonNode d = StartDaemon(SPINSHOT_SERVER_BIN, args, 0, 10000ms, log);
    port = d.port;
    auto& p = d.process;
    EXPECT_TRUE(port != 0 &&
                WaitFor(
                    [&] {
                        if (!p->Running()) return true;
                        RawClient probe;
                        if (!probe.Connect(port, false)) return false;
                        probe.Send(proto::StatusRequest{});
                        auto status = probe.Expect<proto::Status>();
                        return status && status->node == node;
                    },
                    10000ms) &&
                p->Running())
        << node << " does not answer on port " << port;
    return std::move(d.process);
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

/// Creates name and returns the failure's code, or Ok when the room was created (and left).
/// Keeps the host's connection serviced meanwhile.
proto::Code TryCreate(RawClient& c, const std::string& name, RawClient& host) {
    c.Send(proto::CreateRoom{name, 2, 0});
    proto::Code code = proto::Code::TimedOut;
    WaitFor(
        [&] {
            c.Pump();
            host.Pump();
            if (auto j = c.Expect<proto::RoomJoined>(0ms)) {
                c.Send(proto::LeaveRoom{});
                c.Expect<proto::RoomLeft>();
                code = proto::Code::Ok;
                return true;
            }
            if (auto f = c.Expect<proto::RoomFailed>(0ms)) {
                code = f->code;
                return true;
            }
            return false;
        },
        5000ms);
    return code;
}

bool HasKey(const RedisProcess& redis, const std::string& key) {
    return redis.Command({"EXISTS", key}) == ":1\r\n";
}

}  // namespace

TEST(Sentinel, NodesFollowAFailoverAndKeepTheirRoomNames) {
    std::string region = "sentinel-" + std::to_string(::getpid());
    RedisProcess primary;
    ASSERT_TRUE(primary.Ready());
    RedisProcess replica(0, {"--replicaof", "127.0.0.1", std::to_string(primary.Port())});
    ASSERT_TRUE(replica.Ready());
    auto dir = std::filesystem::temp_directory_path() / ("spinshot-sentinel-" + region);
    std::filesystem::create_directories(dir);
    auto sentinelPort = FreePort(SOCK_STREAM);
    {
        std::ofstream conf(dir / "sentinel.conf");
        conf << "port " << sentinelPort << "\nbind 127.0.0.1\ndir " << dir.string()
             << "\nsentinel monitor region 127.0.0.1 " << primary.Port()
             << " 1\nsentinel down-after-milliseconds region 1000\nsentinel failover-timeout region "
                "5000\nlogfile "
             << (dir / "sentinel.log").string() << "\n";
    }
    RedisProcess sentinel(sentinelPort, {(dir / "sentinel.conf").string()}, "/usr/bin/redis-sentinel");
    ASSERT_TRUE(sentinel.Ready());
    std::vector<std::string> viaSentinel{"--redis-sentinel", sentinel.Address(), "--redis-master",
                                         "region",           "--region",         region};
    std::uint16_t portA = 0, portB = 0;
    auto a = StartNode("a-" + region, portA, viaSentinel, (dir / "a.log").string());
    auto b = StartNode("b-" + region, portB, viaSentinel, (dir / "b.log").string());

    RawClient host, other;
    ASSERT_TRUE(host.Connect(portB));
    ASSERT_TRUE(host.Create("KEPT", 2));
    auto key = "spinshot:" + region + ":room:KEPT";
    ASSERT_TRUE(WaitFor([&] { return HasKey(replica, key); }, 5000ms))
        << "the claim never reached the replica";

    primary.Kill();
    ASSERT_TRUE(other.Connect(portA));
    // While the primary is gone and after the Sentinel promoted the replica, the name stays
    // taken; once the nodes follow the new primary, new rooms are created again. (A Sentinel
    // on a loaded machine may pause itself for 30 s before it acts: the wait allows for it.)
    bool created = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            EXPECT_NE(TryCreate(other, "KEPT", host), proto::Code::Ok) << "a second room named KEPT";
            created = TryCreate(other, "AFTER", host) == proto::Code::Ok;
            // A refusal comes at once while the directory is away: ask again at a player's pace
            // (a client that asks thousands of times a second is dropped for it).
            if (!created) WaitFor([] { return false; }, 100ms, [&] { host.Pump(); });
            return created;
        },
        60000ms, [] {}))
        << "no room could be created after the failover; the Sentinel says:\n"
        << Slurp(dir / "sentinel.log") << "node A says:\n"
        << Slurp(dir / "a.log");
    EXPECT_TRUE(replica.Command({"ROLE"}).find("master") != std::string::npos);
    // Node B's room is in the new primary, refreshed by B.
    EXPECT_TRUE(WaitFor([&] { return HasKey(replica, key); }, 5000ms));
    EXPECT_EQ(TryCreate(other, "KEPT", host), proto::Code::RoomExists);
    // A join on node A is sent to node B, and the room played on through it all.
    other.Send(proto::JoinRoom{"KEPT"});
    auto sent = other.Expect<proto::Redirect>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->port, portB);
    RawClient joiner;
    ASSERT_TRUE(joiner.Connect(portB));
    ASSERT_TRUE(joiner.Join("KEPT"));
    joiner.Send(proto::Call{0, 5, proto::Target::Others, "Count", {proto::Value::Int(7)}});
    auto call = host.Expect<proto::Call>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->args.at(0).i, 7);

    a.reset();
    b.reset();
    std::filesystem::remove_all(dir);
}

TEST(Sentinel, ARedisThatComesBackEmptyGetsTheRoomsBackAndHandsOutNoTakenName) {
    std::string region = "empty-" + std::to_string(::getpid());
    RedisProcess redis;
    ASSERT_TRUE(redis.Ready());
    std::vector<std::string> direct{"--redis", redis.Address(), "--region", region};
    std::uint16_t portA = 0, portB = 0;
    auto dir = std::filesystem::temp_directory_path() / ("spinshot-sentinel-" + region);
    std::filesystem::create_directories(dir);
    auto a = StartNode("a-" + region, portA, direct, (dir / "a.log").string());
    auto b = StartNode("b-" + region, portB, direct, (dir / "b.log").string());
    RawClient host, other;
    ASSERT_TRUE(host.Connect(portB));
    ASSERT_TRUE(host.Create("BACK", 2));
    ASSERT_TRUE(other.Connect(portA));
    auto key = "spinshot:" + region + ":room:BACK";
    ASSERT_TRUE(WaitFor([&] { return HasKey(redis, key); }, 5000ms));

    redis.Kill(true);
    ASSERT_TRUE(redis.Ready());
    ASSERT_FALSE(HasKey(redis, key));
    auto restarted = Clock::now();
    // Node A asks for the name at once and keeps asking: it must never get it, whether node
    // B has put its room back yet or not.
    bool back = false;
    while (Clock::now() - restarted < 8s) {
        auto code = TryCreate(other, "BACK", host);
        ASSERT_NE(code, proto::Code::Ok) << "a second room named BACK";
        back = back || HasKey(redis, key);
        if (back && code == proto::Code::RoomExists) break;
        WaitFor([] { return false; }, 100ms, [&] { host.Pump(); });
    }
    EXPECT_TRUE(back) << "node B did not put its room back";
    EXPECT_EQ(TryCreate(other, "BACK", host), proto::Code::RoomExists);
    EXPECT_TRUE(WaitFor(
        [&] {
            if (TryCreate(other, "FRESH", host) == proto::Code::Ok) return true;
            WaitFor([] { return false; }, 100ms, [&] { host.Pump(); });
            return false;
        },
        10000ms));
    EXPECT_LT(Clock::now() - restarted, 30s);
    a.reset();
    b.reset();
    std::filesystem::remove_all(dir);
}
