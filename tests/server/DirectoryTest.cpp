// The room service behind a real redis-server (started by the test on a free loopback port):
// Redis is never waited for on the relay's thread, a node that stops takes its keys with it,
// and a room whose name the node can no longer count on leaves the region.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "NetFixtures.h"
#include "server/Directory.h"

using namespace nettest;

namespace {

std::unique_ptr<server::Directory> DirectoryAt(const RedisProcess& redis, const std::string& region) {
    return server::MakeRedisDirectory(redis.Address(), region, {"node-" + region, "127.0.0.1", 7350});
}

/// The longest a call took from one player to the other, sent one after another for a while.
std::chrono::milliseconds SlowestCall(RawClient& from, RawClient& to, std::chrono::milliseconds during) {
    std::chrono::milliseconds slowest{0};
    auto until = Clock::now() + during;
    for (int i = 0; Clock::now() < until; ++i) {
        auto sent = Clock::now();
        from.Send(proto::Call{0, 5, proto::Target::Others, "Count", {proto::Value::Int(i)}});
        auto call = to.Expect<proto::Call>(2000ms);
        EXPECT_TRUE(call && call->args.at(0).i == i) << "call " << i << " lost";
        if (!call) break;
        slowest =
            std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent));
        std::this_thread::sleep_for(10ms);  // well within the rate a client may send at
    }
    return slowest;
}

/// The rooms a newcomer to the node's lobby is shown.
std::vector<proto::RoomInfo> LobbyOf(std::uint16_t port) {
    RawClient c;
    if (!c.Connect(port)) return {};
    c.Send(proto::JoinLobby{});
    auto page = c.Expect<proto::RoomList>();
    return page ? page->rooms : std::vector<proto::RoomInfo>{};
}

int Listings(const std::vector<proto::RoomInfo>& rooms, const std::string& name) {
    return int(std::count_if(rooms.begin(), rooms.end(), [&](auto& r) { return r.name == name; }));
}

/// One call from one player reaches the other.
bool Relays(RawClient& from, RawClient& to, int n) {
    from.Send(proto::Call{0, 5, proto::Target::Others, "Count", {proto::Value::Int(n)}});
    auto call = to.Expect<proto::Call>(2000ms);
    return call && call->args.at(0).i == n;
}

}  // namespace

TEST(Directory, RoomsPlayOnWhileRedisStallsAndRequestsGetAnAnswer) {
    // A Redis that stops answering (here: stopped with SIGSTOP, its connections stay open)
    // costs each directory command its full time-out. Those waits must fall on the directory,
    // not on the relay: calls keep going round as fast as before, and a room asked for
    // meanwhile is refused with a reason instead of hanging.
    RedisProcess redis;
    ASSERT_TRUE(redis.Ready());
    std::string region = "stall-" + std::to_string(::getpid());
    ServerThread server({}, DirectoryAt(redis, region));
    RawClient a, b, late;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()) && late.Connect(server.Port()));
    ASSERT_TRUE(a.Create("PLAYING", 2));
    ASSERT_TRUE(b.Join("PLAYING"));
    auto calm = SlowestCall(a, b, 300ms);

    redis.Pause();
    struct Resume {
        RedisProcess& r;
        ~Resume() { r.Resume(); }
    } resume{redis};
    late.Send(proto::CreateRoom{"LATE", 2, 0});
    // Long enough for several refreshes (one a second) and a reconnection (after 2 s); each
    // command the stalled Redis leaves unanswered costs 500 ms before it gives up.
    auto stalled = SlowestCall(a, b, 3500ms);
    EXPECT_LT(stalled, 400ms) << "the relay waited for Redis (calm: " << calm.count() << " ms)";
    auto refused = late.Expect<proto::RoomFailed>(3000ms);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, proto::Code::DirectoryUnavailable) << refused->reason;

    // Back again, the node joins its region again by itself.
    redis.Resume();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::this_thread::sleep_for(200ms);
            late.inbox.clear();
            late.Send(proto::CreateRoom{"LATE", 2, 0});
            return WaitFor(
                       [&] {
                           late.Pump();
                           return !late.inbox.empty();
                       },
                       3000ms) &&
                   late.Expect<proto::RoomJoined>(0ms).has_value();
        },
        8000ms));
    late.inbox.clear();
    EXPECT_EQ(redis.Command({"EXISTS", "spinshot:" + region + ":room:LATE"}), ":1\r\n");
}

TEST(Directory, RequestsAreHandledInOrderAndAStoppedNodeTakesItsKeysWithIt) {
    RedisProcess redis;
    ASSERT_TRUE(redis.Ready());
    std::string region = "leave-" + std::to_string(::getpid());
    auto room = "spinshot:" + region + ":room:", node = "spinshot:" + region + ":node:node-" + region;
    {
        ServerThread server({}, DirectoryAt(redis, region));
        RawClient host, guest;
        ASSERT_TRUE(host.Connect(server.Port()) && guest.Connect(server.Port()));
        // Sent at once, without waiting for answers: what follows the create waits for the
        // claim's answer and is then handled in the order it was sent.
        host.Send(proto::CreateRoom{"STAYS", 2, 0});
        host.Send(proto::SetRoomOpen{false});
        host.Send(proto::CreateRoom{"TAKEN", 2, 0});
        auto created = host.Expect<proto::RoomJoined>();
        ASSERT_TRUE(created);
        EXPECT_EQ(created->name, "STAYS");
        auto refused = host.Expect<proto::RoomFailed>();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, proto::Code::AlreadyInRoom) << refused->reason;
        guest.Send(proto::JoinRoom{"STAYS"});
        auto closed = guest.Expect<proto::RoomFailed>();
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->code, proto::Code::RoomClosed) << closed->reason;
        ASSERT_TRUE(WaitFor([&] { return redis.Command({"EXISTS", node}) == ":1\r\n"; }, 3000ms));
        EXPECT_EQ(redis.Command({"EXISTS", room + "STAYS"}), ":1\r\n");
    }
    // Gone at once, not when the keys would have expired.
    EXPECT_EQ(redis.Command({"EXISTS", node}), ":0\r\n");
    EXPECT_EQ(redis.Command({"EXISTS", room + "STAYS"}), ":0\r\n");
}

TEST(Directory, ARoomWhoseNameTheNodeCannotCountOnLeavesTheRegionAndIsNeverListedTwice) {
    // Claims live 5 s here: one not refreshed for 2 s has lapsed.
    RedisProcess redis;
    ASSERT_TRUE(redis.Ready());
    std::string region = "lease-" + std::to_string(::getpid());
    server::RedisPlace place;
    place.address = redis.Address();
    place.nodeTtlSeconds = 2;
    place.claimTtlSeconds = 5;
    ServerThread server({}, server::MakeRedisDirectory(place, region, {"here", "127.0.0.1", 7350}));
    RawClient host, a, b, other;
    ASSERT_TRUE(host.Connect(server.Port()) && a.Connect(server.Port()) && b.Connect(server.Port()) &&
                other.Connect(server.Port()));
    ASSERT_TRUE(host.Create("WAITING", 2));
    ASSERT_TRUE(a.Create("PLAYING", 2));
    ASSERT_TRUE(b.Join("PLAYING"));
    // The players are served while the test waits, or the node would drop them as silent.
    auto serve = [&] {
        for (RawClient* c : {&host, &a, &b, &other}) c->Pump();
    };
    auto listsBoth = [&](int times) {
        serve();
        auto rooms = LobbyOf(server.Port());
        return Listings(rooms, "WAITING") == times && Listings(rooms, "PLAYING") == times;
    };
    ASSERT_TRUE(WaitFor([&] { return listsBoth(1); }, 3000ms));

    // Redis out of reach for longer than a claim can be counted on: both rooms leave the
    // lobby before their claims could expire, the match plays on, nobody joins them.
    redis.Pause();
    struct Resume {
        RedisProcess& r;
        ~Resume() { r.Resume(); }
    } resume{redis};
    EXPECT_TRUE(WaitFor([&] { return listsBoth(0); }, 4500ms)) << "still listed after the claims lapsed";
    EXPECT_TRUE(Relays(a, b, 1));
    other.Send(proto::JoinRoom{"WAITING"});
    auto refused = other.Expect<proto::RoomFailed>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, proto::Code::DirectoryUnavailable) << refused->reason;
    // Back, the names are still this node's: both rooms are in the region again.
    redis.Resume();
    EXPECT_TRUE(WaitFor([&] { return listsBoth(1); }, 6000ms)) << "not listed again once Redis answers";

    // Another node takes both names (as after a cut longer than the claim): each is listed
    // once, as the other node's; the waiting host is told and leaves, the match plays on.
    std::string prefix = "spinshot:" + region + ":";
    ASSERT_EQ(redis.Command({"SET", prefix + "node:there", "127.0.0.1\n7399\n0\n1", "EX", "60"}), "+OK\r\n");
    for (std::string name : {"WAITING", "PLAYING"})
        ASSERT_EQ(
            redis.Command({"SET", prefix + "room:" + name, "there\n127.0.0.1\n7399\n1\n2\n1\n0", "EX", "60"}),
            "+OK\r\n");
    std::optional<proto::RoomFailed> lost;
    WaitFor(
        [&] {
            serve();
            return (lost = host.Expect<proto::RoomFailed>(0ms)).has_value();
        },
        4000ms);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->create);
    EXPECT_EQ(lost->code, proto::Code::RoomExists) << lost->reason;
    EXPECT_TRUE(host.Expect<proto::RoomLeft>());
    EXPECT_TRUE(Relays(b, a, 2));
    EXPECT_TRUE(WaitFor(
        [&] {
            serve();
            auto rooms = LobbyOf(server.Port());
            auto at = std::find_if(rooms.begin(), rooms.end(), [](auto& r) { return r.name == "PLAYING"; });
            return listsBoth(1) && at != rooms.end() && at->players == 1;  // the other node's
        },
        3000ms));
    other.inbox.clear();
    other.Send(proto::JoinRoom{"WAITING"});
    auto sent = other.Expect<proto::Redirect>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->port, 7399);
}
