// Two spinshot-server nodes behind one real redis-server, all started by the test on free
// loopback ports: the lobby of one lists the rooms of both, a player joins a room of the
// other node without noticing, room names are unique across nodes, and a node that dies
// leaves the directory.
#include <gtest/gtest.h>

#include "NetPeer.h"

using namespace nettest;
using platform::net::RpcTarget;

namespace {

struct Region {
    // Names of their own, so that tests running side by side never share a node's identity.
    std::string region = "test-" + std::to_string(::getpid());
    RedisProcess redis;
    std::uint16_t portA = 0, portB = 0;  // picked by each node at its first start
    std::unique_ptr<ChildProcess> a, b;
    Region() {
        EXPECT_TRUE(redis.Ready());
        a = Node("node-a", portA);
        b = Node("node-b", portB);
    }
    /// A node on port, or with 0 on a port it picks itself (port, on return); a node that
    /// comes back takes its old port again.
    std::unique_ptr<ChildProcess> Node(const std::string& name, std::uint16_t& port) {
        auto node = name + "-" + region;
        DaemonNode d = StartDaemon(SPINSHOT_SERVER_BIN,
                                   {"--node", node, "--redis", redis.Address(), "--region", region}, port);
        port = d.port;
        auto& p = d.process;
        // A port given again was free a moment ago; it is ours only if our node answers there by name.
        EXPECT_TRUE(WaitFor(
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
            << name << " does not answer on port " << port;
        return std::move(d.process);
    }
};

bool Listed(RawClient& watcher, LobbyView& lobby, const std::string& name, bool present,
            std::chrono::milliseconds timeout) {
    return WaitFor(
        [&] {
            for (auto& l : watcher.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
            return lobby.lists > 0 && (lobby.Find(name) != nullptr) == present;
        },
        timeout);
}

}  // namespace

TEST(Region, ARoomOnNodeBIsListedAndJoinedFromNodeA) {
    Region region;
    RawClient host;
    ASSERT_TRUE(host.Connect(region.portB));
    ASSERT_TRUE(host.Create("FARAWAY", 2));

    Peer player;
    player.net->JoinLobby();
    player.net->Connect("127.0.0.1", region.portA);
    ASSERT_TRUE(Until(
        {&player},
        [&] {
            for (auto& r : player.net->RoomList())
                if (r.name == "FARAWAY" && r.playerCount == 1 && r.maxPlayers == 2) return true;
            return false;
        },
        5000ms));
    // Counts are the region's: the host on node B is in a room, the player on A is not.
    ASSERT_TRUE(Until(
        {&player}, [&] { return player.net->PlayersInRooms() == 1 && player.net->PlayersOnMaster() == 1; },
        5000ms));

    player.net->JoinRoom("FARAWAY");
    ASSERT_TRUE(Until(
        {&player}, [&] { return player.net->InRoom(); }, 5000ms));
    // The switch of node is invisible: no disconnection, no second connection notice.
    EXPECT_EQ(player.rec.Plain(), (std::vector<std::string>{"connected", "lobby", "joined"}));
    EXPECT_EQ(player.net->LocalPlayer().actorNumber, 2);
    EXPECT_EQ(player.net->MasterClient().actorNumber, 1);
    auto entered = host.Expect<proto::PlayerEntered>();
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->actor, 2);

    // And the same room plays both ways.
    player.net->Rpc(*player.ManagerView(), "Count", RpcTarget::All, 42);
    std::optional<proto::Call> call;
    ASSERT_TRUE(Until({&player}, [&] { return (call = host.Expect<proto::Call>(0ms)).has_value(); }));
    EXPECT_EQ(call->sender, 2);
    EXPECT_EQ(call->args.at(0).i, 42);
    host.Send(proto::Call{0, 5, proto::Target::Others, "Count", {proto::Value::Int(43)}});
    ASSERT_TRUE(Until({&player}, [&] { return player.Manager()->counts.size() == 2; }));
    EXPECT_EQ(player.Manager()->counts, (std::vector<int>{42, 43}));
}

TEST(Region, TwoNodesRacingForOneNameHaveOneWinner) {
    Region region;
    RawClient ca, cb;
    ASSERT_TRUE(ca.Connect(region.portA));
    ASSERT_TRUE(cb.Connect(region.portB));
    int winsA = 0, winsB = 0;
    for (int i = 0; i < 10; ++i) {
        std::string name = "RACE" + std::to_string(i);
        ca.Send(proto::CreateRoom{name, 2, 0});
        cb.Send(proto::CreateRoom{name, 2, 0});
        // Both answers first: a winner that left at once would free the name for the other.
        int joined = 0, refused = 0;
        RawClient* winner = nullptr;
        for (RawClient* c : {&ca, &cb}) {
            ASSERT_TRUE(WaitFor(
                [&] {
                    c->Pump();
                    for (auto& m : c->inbox)
                        if (std::holds_alternative<proto::RoomJoined>(m) ||
                            std::holds_alternative<proto::RoomFailed>(m))
                            return true;
                    return false;
                },
                10000ms));
            if (auto j = c->Expect<proto::RoomJoined>(0ms)) {
                EXPECT_EQ(j->name, name);
                ++joined;
                (c == &ca ? winsA : winsB)++;
                winner = c;
            } else if (auto f = c->Expect<proto::RoomFailed>(0ms)) {
                ++refused;
                EXPECT_EQ(f->code, proto::Code::RoomExists) << f->reason;
            }
        }
        if (winner) {
            winner->Send(proto::LeaveRoom{});
            ASSERT_TRUE(winner->Expect<proto::RoomLeft>(10000ms));
        }
        EXPECT_EQ(joined, 1) << name;
        EXPECT_EQ(refused, 1) << name;
    }
    EXPECT_EQ(winsA + winsB, 10);
}

TEST(Region, AKilledNodeLeavesTheListsAndHoldsItsNamesUntilItComesBack) {
    Region region;
    RawClient host, watcher;
    ASSERT_TRUE(host.Connect(region.portB));
    ASSERT_TRUE(host.Create("DOOMED", 2));
    ASSERT_TRUE(watcher.Connect(region.portA));
    watcher.Send(proto::JoinLobby{});
    LobbyView last;
    ASSERT_TRUE(Listed(watcher, last, "DOOMED", true, 5000ms));

    region.b->Signal(SIGKILL);
    auto killed = Clock::now();
    ASSERT_TRUE(Listed(watcher, last, "DOOMED", false, 10000ms));
    EXPECT_LT(Clock::now() - killed, 10s);
    watcher.Send(proto::JoinRoom{"DOOMED"});
    auto f = watcher.Expect<proto::RoomFailed>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, proto::Code::RoomMissing);
    // Node A serves on. The name stays claimed (a node that is only cut off from Redis still
    // plays its rooms) until node B comes back under its name and lets go of its old rooms.
    watcher.Send(proto::CreateRoom{"DOOMED", 2, 0});
    auto taken = watcher.Expect<proto::RoomFailed>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->code, proto::Code::RoomExists) << taken->reason;
    region.b = region.Node("node-b", region.portB);
    EXPECT_TRUE(watcher.Create("DOOMED", 2));
}

TEST(Region, ANodeTakesBackTheNameOfARoomItStillHolds) {
    // A node that stalled past the keys' time to live finds its room's name gone from the
    // directory; it claims it again, so no other node creates a second room of that name.
    Region region;
    RawClient host, rival;
    ASSERT_TRUE(host.Connect(region.portB));
    ASSERT_TRUE(host.Create("KEPT", 2));
    auto key = "spinshot:" + region.region + ":room:KEPT";
    ASSERT_EQ(region.redis.Command({"DEL", key}), ":1\r\n");
    ASSERT_TRUE(WaitFor([&] { return region.redis.Command({"EXISTS", key}) == ":1\r\n"; }, 5000ms));
    ASSERT_TRUE(rival.Connect(region.portA));
    rival.Send(proto::CreateRoom{"KEPT", 2, 0});
    auto f = rival.Expect<proto::RoomFailed>(10000ms);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, proto::Code::RoomExists) << f->reason;
}

TEST(Region, ANodeLetsGoOfANameItHoldsNoRoomOf) {
    // A release lost with the connection leaves a name that names a live node and no room of
    // it: the others would list a room that is not there. Its node takes the name back out.
    Region region;
    RawClient watcher;
    ASSERT_TRUE(watcher.Connect(region.portA));
    watcher.Send(proto::JoinLobby{});
    auto key = "spinshot:" + region.region + ":room:GHOST";
    auto owner = "node-b-" + region.region;
    ASSERT_EQ(
        region.redis.Command(
            {"SET", key, owner + "\n127.0.0.1\n" + std::to_string(region.portB) + "\n1\n2\n1", "EX", "30"}),
        "+OK\r\n");
    ASSERT_TRUE(WaitFor(
        [&] {
            return region.redis.Command({"EXISTS", key}) == ":0\r\n";
        },
        5000ms))
        << "node B left a name of no room of its own in the directory";
    LobbyView lobby;
    EXPECT_TRUE(Listed(watcher, lobby, "GHOST", false, 3000ms));
    EXPECT_TRUE(watcher.Create("GHOST", 2));
}
