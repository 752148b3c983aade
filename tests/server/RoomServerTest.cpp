// The room service with raw protocol clients on loopback: rooms, numbering and the master
// client, relayed calls stamped with the sender, buffered calls and objects for later
// joiners, ownership, and the lobby.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "NetFixtures.h"

using namespace nettest;
using proto::Actor;

namespace {

struct Room2 {
    ServerThread server;
    RawClient a, b;
    Room2(const std::string& name = "ROOM1") {
        EXPECT_TRUE(a.Connect(server.Port()));
        EXPECT_TRUE(b.Connect(server.Port()));
        EXPECT_TRUE(a.Create(name, 4));
        EXPECT_TRUE(b.Join(name));
        EXPECT_TRUE(a.Expect<proto::PlayerEntered>());
    }
};

// Every block ENet allocates or frees in this process, counted from the moment a test installs
// the counters (nothing of ENet may be alive then).
std::atomic<long> g_enetBlocks{0};
void* CountedMalloc(std::size_t n) {
    void* p = std::malloc(n);
    if (p) ++g_enetBlocks;
    return p;
}
void CountedFree(void* p) {
    if (!p) return;
    --g_enetBlocks;
    std::free(p);
}
void CountENetBlocks() {
    ENetCallbacks counted{CountedMalloc, CountedFree, nullptr};
    ASSERT_EQ(enet_initialize_with_callbacks(ENET_VERSION, &counted), 0);
}

proto::Call CallOf(proto::ObjectId obj, const std::string& method, proto::Target t,
                   std::vector<proto::Value> args = {}) {
    return proto::Call{0, obj, t, method, std::move(args)};
}

}  // namespace

TEST(RoomServer, TwoClientsMeetInARoomByName) {
    ServerThread server;
    RawClient a, b;
    ASSERT_TRUE(a.Connect(server.Port()));
    ASSERT_TRUE(b.Connect(server.Port()));
    auto created = a.Create("ABCDE", 2);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->created);
    EXPECT_EQ(created->self, 1);
    EXPECT_EQ(created->master, 1);
    auto joined = b.Join("ABCDE");
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->created);
    EXPECT_EQ(joined->self, 2);
    EXPECT_EQ(joined->master, 1);
    EXPECT_EQ(joined->players, (std::vector<Actor>{1, 2}));
    auto entered = a.Expect<proto::PlayerEntered>();
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->actor, 2);
}

TEST(RoomServer, RefusesRoomRequestsWithACode) {
    ServerThread server;
    RawClient a, b, c, d;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()) && c.Connect(server.Port()) &&
                d.Connect(server.Port()));
    ASSERT_TRUE(a.Create("FULL1", 2));
    ASSERT_TRUE(b.Join("FULL1"));
    struct Case {
        std::function<void()> send;
        bool create;
        proto::Code code;
    } cases[] = {
        {[&] {
             c.Send(proto::CreateRoom{"FULL1", 2, 0});
         },
         true, proto::Code::RoomExists},
        {[&] { c.Send(proto::JoinRoom{"FULL1"}); }, false, proto::Code::RoomFull},
        {[&] { c.Send(proto::JoinRoom{"NOSUCH"}); }, false, proto::Code::RoomMissing},
        {[&] {
             c.Send(proto::CreateRoom{"", 2, 0});
         },
         true, proto::Code::BadName},
        {[&] {
             c.Send(proto::CreateRoom{"bad\nname", 2, 0});
         },
         true, proto::Code::BadName},
        {[&] {
             a.Send(proto::CreateRoom{"OTHER", 2, 0});
         },
         true, proto::Code::AlreadyInRoom},
    };
    for (auto& k : cases) {
        k.send();
        auto f =
            (k.create && &k == &cases[5]) ? a.Expect<proto::RoomFailed>() : c.Expect<proto::RoomFailed>();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->create, k.create);
        EXPECT_EQ(f->code, k.code) << f->reason;
        EXPECT_FALSE(f->reason.empty());
    }
    // Closed by its master: refused; opened again: joinable.
    ASSERT_TRUE(c.Create("SHUT1", 4));
    c.Send(proto::SetRoomOpen{false});
    d.Send(proto::JoinRoom{"SHUT1"});
    auto closed = d.Expect<proto::RoomFailed>();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->code, proto::Code::RoomClosed);
    c.Send(proto::SetRoomOpen{true});
    EXPECT_TRUE(d.Join("SHUT1"));
}

TEST(RoomServer, CallsAreRelayedInOrderStampedWithTheSender) {
    Room2 r;
    for (int i = 0; i < 50; ++i) {
        // The sender claims to be player 2; the server knows better.
        auto c = CallOf(7, "Count", proto::Target::Others, {proto::Value::Int(i)});
        c.sender = 2;
        r.a.Send(c);
    }
    r.b.Send(CallOf(7, "Ping", proto::Target::Master, {proto::Value::Text("hi"), proto::Value::Float(1.5f)}));
    std::vector<proto::Call> got;
    ASSERT_TRUE(WaitFor([&] {
        while (auto c = r.b.Expect<proto::Call>(0ms)) got.push_back(*c);
        return got.size() >= 50;
    }));
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(got[i].sender, 1);
        EXPECT_EQ(got[i].args.at(0).i, i);
    }
    auto ping = r.a.Expect<proto::Call>();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->method, "Ping");
    EXPECT_EQ(ping->sender, 2);
    EXPECT_EQ(ping->args, (std::vector<proto::Value>{proto::Value::Text("hi"), proto::Value::Float(1.5f)}));
    // A call to the others never comes back to its sender (the client runs it itself).
    EXPECT_TRUE(r.a.Collect<proto::Call>(100ms).empty());
}

TEST(RoomServer, LateJoinerGetsObjectsAndBufferedCallsInOrder) {
    Room2 r("LATE1");
    auto obj = proto::MakeObjectId(1, 1);
    r.a.Send(proto::Create{0, obj, "Things/Mover", 1, 2, 0, 90});
    r.a.Send(CallOf(obj, "SetLayer", proto::Target::OthersBuffered, {proto::Value::Int(6)}));
    r.a.Send(CallOf(obj, "NotKept", proto::Target::Others));
    r.b.Send(CallOf(3, "ImInGame", proto::Target::OthersBuffered));
    auto gone = proto::MakeObjectId(2, 1);
    r.b.Send(proto::Create{0, gone, "Things/Mover", 0, 0, 0, 0});
    r.b.Send(CallOf(gone, "Dropped", proto::Target::OthersBuffered));
    r.b.Send(proto::Remove{0, gone});
    ASSERT_TRUE(r.a.Expect<proto::Remove>());

    RawClient late;
    ASSERT_TRUE(late.Connect(r.server.Port()));
    auto j = late.Join("LATE1");
    ASSERT_TRUE(j);
    EXPECT_EQ(j->self, 3);
    // Exactly: the creation before its buffered call, and player 2's buffered call (the
    // order between two senders is whichever reached the server first).
    WaitFor([&] { return late.inbox.size() >= 3; }, 2000ms, [&] { late.Pump(); });
    late.Drain(100ms);
    ASSERT_EQ(late.inbox.size(), 3u);
    int createAt = -1, layerAt = -1, inGameAt = -1;
    for (int k = 0; k < 3; ++k) {
        if (auto* create = std::get_if<proto::Create>(&late.inbox[k])) {
            createAt = k;
            EXPECT_EQ(create->object, obj);
            EXPECT_EQ(create->sender, 1);
            EXPECT_EQ(create->path, "Things/Mover");
            EXPECT_FLOAT_EQ(create->rotation, 90);
        } else if (auto* c = std::get_if<proto::Call>(&late.inbox[k])) {
            if (c->method == "SetLayer") layerAt = k;
            if (c->method == "ImInGame") inGameAt = k;
            EXPECT_EQ(c->sender, c->method == "ImInGame" ? 2 : 1) << c->method;
        }
    }
    EXPECT_GE(createAt, 0);
    EXPECT_GT(layerAt, createAt);
    EXPECT_GE(inGameAt, 0);
    late.inbox.clear();

    // When player 1 leaves, its objects go (everyone is told) and so do its buffered calls.
    r.a.Send(proto::LeaveRoom{});
    auto removed = late.Expect<proto::Remove>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->object, obj);
    RawClient later;
    ASSERT_TRUE(later.Connect(r.server.Port()));
    ASSERT_TRUE(later.Join("LATE1"));
    auto calls = later.Collect<proto::Call>(200ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ImInGame");
    EXPECT_TRUE(later.Collect<proto::Create>(0ms).empty());
}

TEST(RoomServer, OnlyTheOwnerRemovesAnObject) {
    Room2 r("OWNR1");
    auto obj = proto::MakeObjectId(1, 5);
    r.a.Send(proto::Create{0, obj, "Things/Mover", 0, 0, 0, 0});
    ASSERT_TRUE(r.b.Expect<proto::Create>());
    r.b.Send(proto::Remove{0, obj});
    auto refused = r.b.Expect<proto::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, proto::Code::NotAllowed);
    EXPECT_TRUE(r.b.WaitDisconnected());
    EXPECT_TRUE(r.a.Collect<proto::Remove>(100ms).empty());
    // The object is still there for a newcomer; its owner removes it.
    RawClient c;
    ASSERT_TRUE(c.Connect(r.server.Port()));
    ASSERT_TRUE(c.Join("OWNR1"));
    ASSERT_TRUE(c.Expect<proto::Create>());
    r.a.Send(proto::Remove{0, obj});
    auto removed = c.Expect<proto::Remove>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->sender, 1);
}

TEST(RoomServer, MasterClientMovesToTheLowestNumberWhenItLeaves) {
    ServerThread server;
    RawClient a, b, c;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()) && c.Connect(server.Port()));
    ASSERT_TRUE(a.Create("MSTR1"));
    ASSERT_TRUE(b.Join("MSTR1"));
    ASSERT_TRUE(c.Join("MSTR1"));
    a.Send(proto::LeaveRoom{});
    EXPECT_TRUE(a.Expect<proto::RoomLeft>());
    for (RawClient* p : {&b, &c}) {
        auto left = p->Expect<proto::PlayerLeft>();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->actor, 1);
        auto m = p->Expect<proto::MasterChanged>();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->actor, 2);
    }
    // Master-client calls now reach player 2.
    c.Send(CallOf(9, "ToMaster", proto::Target::Master));
    auto call = b.Expect<proto::Call>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->sender, 3);
}

TEST(RoomServer, LobbyListsRoomsAndCountsAndEmptyRoomsEnd) {
    ServerThread server;
    RawClient watcher, a, b;
    ASSERT_TRUE(watcher.Connect(server.Port()) && a.Connect(server.Port()) && b.Connect(server.Port()));
    watcher.Send(proto::JoinLobby{});
    ASSERT_TRUE(watcher.Expect<proto::LobbyJoined>());
    ASSERT_TRUE(a.Create("GONE1", 2, 0));
    ASSERT_TRUE(b.Create("KEPT1", 2, 400));
    LobbyView lobby;
    auto until = [&](const std::function<bool()>& pred) {
        return WaitFor(
            [&] {
                for (auto& l : watcher.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
                return pred();
            },
            2000ms);
    };
    auto listed = [&](const std::string& name, int players) {
        auto* r = lobby.Find(name);
        return r && r->players == players;
    };
    EXPECT_TRUE(until([&] { return listed("GONE1", 1) && listed("KEPT1", 1); }));
    a.Send(proto::LeaveRoom{});
    b.Send(proto::LeaveRoom{});
    // The room with no time to live ends at once; the other is kept empty, then ends.
    ASSERT_TRUE(until([&] { return lobby.rooms.size() == 1 && listed("KEPT1", 0); }));
    EXPECT_EQ(lobby.playersOnline, 3u);
    EXPECT_EQ(lobby.playersInRooms, 0u);
    EXPECT_EQ(lobby.roomCount, 1u);
    ASSERT_TRUE(until([&] { return lobby.rooms.empty() && lobby.roomCount == 0; }));
    // One page, then only what changed.
    EXPECT_EQ(lobby.pages, 1);
    // Lists come at most a few times a second, however much changes.
    watcher.Collect<proto::RoomList>(0ms);
    for (int i = 0; i < 20; ++i) {
        a.Send(proto::CreateRoom{"R" + std::to_string(i), 2, 0});
        a.Send(proto::LeaveRoom{});
    }
    EXPECT_LE(watcher.Collect<proto::RoomList>(600ms).size(), 4u);
}

TEST(RoomServer, ABusyLobbyShowsAPageWithTheRoomsASearchCanJoinFirst) {
    // More rooms than a page: the page holds the rooms with a player waiting first however
    // late they were created, then open rooms with a free place; the count of rooms is whole.
    server::Limits lim;
    lim.maxRoomsPerClient = lim.maxRoomsPerAddress = 10000;
    lim.messagesPerSecond = lim.messageBurst = 1e6;
    ServerThread server(lim);
    RawClient filler, waiting1, waiting2, closed, watcher;
    ASSERT_TRUE(filler.Connect(server.Port()) && waiting1.Connect(server.Port()) &&
                waiting2.Connect(server.Port()) && closed.Connect(server.Port()) &&
                watcher.Connect(server.Port()));
    const std::size_t kPage = server::ServerConfig{}.lobbyPageRooms;
    const int kEmpty = int(kPage) + 200;
    for (int k = 0; k < kEmpty; ++k) {
        filler.Send(proto::CreateRoom{"EMPTY" + std::to_string(k), 2, 60000});
        filler.Send(proto::LeaveRoom{});
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            filler.Pump();
            return filler.inbox.size() >= std::size_t(2 * kEmpty);
        },
        10000ms));
    for (auto& m : filler.inbox) ASSERT_FALSE(std::holds_alternative<proto::RoomFailed>(m));
    ASSERT_TRUE(closed.Create("SHUT", 2));
    closed.Send(proto::SetRoomOpen{false});
    ASSERT_TRUE(waiting1.Create("111WAIT1", 2));
    ASSERT_TRUE(waiting2.Create("111WAIT2", 2));

    watcher.Send(proto::JoinLobby{});
    LobbyView lobby;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (auto& l : watcher.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
            return lobby.playersInRooms == 3 && lobby.roomCount == std::uint32_t(kEmpty + 3) &&
                   !lobby.rooms.empty() && lobby.rooms[0].name == "111WAIT1";
        },
        5000ms));
    ASSERT_EQ(lobby.rooms.size(), kPage);
    EXPECT_EQ(lobby.rooms[1].name, "111WAIT2");
    EXPECT_EQ(lobby.rooms[1].players, 1);
    // Then the open rooms with a free place, oldest first; the closed room is left out.
    for (std::size_t k = 2; k < lobby.rooms.size(); ++k)
        ASSERT_EQ(lobby.rooms[k].name, "EMPTY" + std::to_string(k - 2));
    EXPECT_EQ(lobby.playersOnline, 2u);  // the filler and the watcher

    // A room that fills leaves the page's front as a delta; one whose player leaves comes in.
    RawClient second;
    ASSERT_TRUE(second.Connect(server.Port()));
    ASSERT_TRUE(second.Join("111WAIT1"));
    ASSERT_TRUE(WaitFor(
        [&] {
            for (auto& l : watcher.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
            return lobby.rooms[0].name == "111WAIT2" && !lobby.Find("111WAIT1");
        },
        2000ms));
    EXPECT_EQ(lobby.pages, 1);
    EXPECT_EQ(lobby.rooms.size(), kPage);
}

TEST(RoomServer, ALobbyPlayerWhoFallsBehindGetsAFreshPageNotABacklog) {
    server::Limits lim;
    lim.maxRoomsPerClient = 10000;
    lim.messagesPerSecond = lim.messageBurst = 1e6;
    ServerThread server(lim);
    RawClient busy, slow;
    ASSERT_TRUE(busy.Connect(server.Port()) && slow.Connect(server.Port()));
    slow.Send(proto::JoinLobby{});
    LobbyView lobby;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (auto& l : slow.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
            return lobby.pages == 1;
        },
        2000ms));
    // The slow player reads (and acknowledges) nothing for a while the lobby changes.
    for (int i = 0; i < 40; ++i) {
        busy.Send(proto::CreateRoom{"CHURN" + std::to_string(i), 2, 60000});
        busy.Send(proto::LeaveRoom{});
        busy.Pump();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            busy.Pump();
            return busy.inbox.size() >= 80u;
        },
        5000ms));
    // Back: at most the few deltas sent before it fell behind, then the page whole, right.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (auto& l : slow.Collect<proto::RoomList>(0ms)) lobby.Apply(l);
            return lobby.pages == 2 && lobby.rooms.size() == 40;
        },
        5000ms))
        << lobby.pages << " pages, " << lobby.rooms.size() << " rooms";
    EXPECT_LE(lobby.lists, 14) << "a backlog of deltas";
    EXPECT_EQ(lobby.roomCount, 40u);
}

// Players who vanish together: the server tells each one's room about the others while their
// peers are already gone, and whatever it makes for a peer that refuses it must still be freed,
// or a long-running node grows with every departure.
TEST(RoomServer, FreesEverythingItSendsWhenPlayersVanishTogether) {
    CountENetBlocks();
    long before = g_enetBlocks;
    {
        ServerThread server;
        for (int round = 0; round < 12; ++round) {
            auto a = std::make_unique<RawClient>(), b = std::make_unique<RawClient>(),
                 c = std::make_unique<RawClient>();
            ASSERT_TRUE(a->Connect(server.Port()) && b->Connect(server.Port()) && c->Connect(server.Port()));
            std::string name = "GONE" + std::to_string(round);
            ASSERT_TRUE(a->Create(name, 4, 0));
            ASSERT_TRUE(b->Join(name));
            ASSERT_TRUE(c->Join(name));
            b->Send(proto::Create{0, proto::MakeObjectId(2, 1), "Things/Mover", 0, 0, 0, 0});
            b->Send(CallOf(3, "Kept", proto::Target::OthersBuffered));
            ASSERT_TRUE(a->Expect<proto::Call>());
            // Gone at the same moment, without a goodbye the server could wait for.
            a.reset();
            b.reset();
            c.reset();
        }
    }
    EXPECT_EQ(g_enetBlocks - before, 0) << "ENet blocks left after the server and its clients stopped";
}

// Each match of a room buffers one announcement per player; a rematch drops the one of the
// match before, so the room's buffer (1,024 calls) never fills however long two players stay.
TEST(RoomServer, ARematchDropsTheKeptCallsOfTheMatchBefore) {
    server::Limits lim;
    lim.messagesPerSecond = lim.messageBurst = 1e6;
    ServerThread server(lim);
    RawClient a, b;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    ASSERT_TRUE(a.Create("AGAIN", 4));
    ASSERT_TRUE(b.Join("AGAIN"));
    const proto::ObjectId manager = 3;
    const int kMatches = 600;
    for (int match = 1; match <= kMatches; ++match)
        for (RawClient* p : {&a, &b}) {
            p->Send(proto::DropBuffered{manager});
            p->Send(CallOf(manager, "ImInGame", proto::Target::OthersBuffered, {proto::Value::Int(match)}));
        }
    // Everything came through and nobody was sent away.
    std::size_t gotA = 0, gotB = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            gotA += a.Collect<proto::Call>(0ms).size();
            gotB += b.Collect<proto::Call>(0ms).size();
            return gotA == kMatches && gotB == kMatches;
        },
        10000ms));
    EXPECT_FALSE(a.Disconnected() || b.Disconnected());
    // A newcomer gets the last match's two announcements alone.
    RawClient late;
    ASSERT_TRUE(late.Connect(server.Port()));
    ASSERT_TRUE(late.Join("AGAIN"));
    auto kept = late.Collect<proto::Call>(300ms);
    ASSERT_EQ(kept.size(), 2u);
    for (auto& c : kept) EXPECT_EQ(c.args.at(0).i, kMatches) << "from player " << c.sender;
    // Only the sender's own calls on that object go; creations stay.
    auto obj = proto::MakeObjectId(1, 1);
    a.Send(proto::Create{0, obj, "Things/Mover", 0, 0, 0, 0});
    a.Send(CallOf(obj, "SetLayer", proto::Target::OthersBuffered, {proto::Value::Int(6)}));
    b.Send(proto::DropBuffered{obj});
    a.Send(proto::DropBuffered{obj});
    ASSERT_TRUE(late.Expect<proto::Create>());
    ASSERT_TRUE(late.Expect<proto::Call>());
    RawClient later;
    ASSERT_TRUE(later.Connect(server.Port()));
    ASSERT_TRUE(later.Join("AGAIN"));
    later.Drain(200ms);
    EXPECT_EQ(later.Collect<proto::Create>(0ms).size(), 1u);
    auto calls = later.Collect<proto::Call>(0ms);
    EXPECT_EQ(calls.size(), 2u);  // the two announcements; SetLayer went
    for (auto& c : calls) EXPECT_EQ(c.method, "ImInGame");
}

TEST(RoomServer, ASettledOutcomeReachesEveryoneOrNobodyAndAPlayerCutOffLearnsItLater) {
    ServerThread server;
    RawClient a, b, alone;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()) && alone.Connect(server.Port()));
    auto seatA = a.Create("ENDS", 2), seatB = b.Join("ENDS");
    ASSERT_TRUE(seatA && seatB && alone.Create("ALONE", 2));
    ASSERT_FALSE(seatA->seat.empty());
    ASSERT_NE(seatA->seat, seatB->seat);

    // In a room of one nobody else could learn it: refused, and not even the sender gets it.
    alone.Send(CallOf(1, "SendCrystalsToPlayer", proto::Target::Settled, {proto::Value::Int(1)}));
    auto refused = alone.Expect<proto::CallNotKept>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->method, "SendCrystalsToPlayer");
    EXPECT_TRUE(alone.Collect<proto::Call>(100ms).empty());

    // With both there it comes to both, the sender too, stamped with the sender.
    a.Send(CallOf(1, "SendCrystalsToPlayer", proto::Target::Settled, {proto::Value::Int(2)}));
    for (RawClient* c : {&a, &b}) {
        auto got = c->Expect<proto::Call>();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->sender, seatA->self);
        EXPECT_EQ(got->target, proto::Target::Settled);
    }

    // b comes back on a new connection while its old one is still in the room: the old one
    // goes first (a is told b left), and b learns what the room settled.
    RawClient back, stranger;
    ASSERT_TRUE(back.Connect(server.Port()) && stranger.Connect(server.Port()));
    back.Send(proto::Reclaim{seatB->seat});
    auto learned = back.Expect<proto::Reclaimed>();
    ASSERT_TRUE(learned);
    EXPECT_TRUE(learned->found);
    ASSERT_EQ(learned->calls.size(), 1u);
    EXPECT_EQ(learned->calls[0].method, "SendCrystalsToPlayer");
    EXPECT_EQ(learned->calls[0].sender, seatA->self);
    EXPECT_EQ(learned->calls[0].args.at(0).i, 2);
    EXPECT_TRUE(a.Expect<proto::PlayerLeft>());
    EXPECT_TRUE(b.WaitDisconnected());
    // A seat nobody was given learns nothing.
    stranger.Send(proto::Reclaim{"0123456789abcdef"});
    auto nothing = stranger.Expect<proto::Reclaimed>();
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->found);
    EXPECT_TRUE(nothing->calls.empty());
}
