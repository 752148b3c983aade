// The engine's network client against a real server on loopback: two engines meet in a
// room, call each other's components, create, stream and remove network objects, and hold
// what arrives while a scene loads.
#include <gtest/gtest.h>

#include "NetPeer.h"
#include "platform/net/NetTransform.h"

using namespace nettest;
using platform::net::RpcTarget;

TEST(Network, TwoEnginesMeetInARoomAndTheMasterMovesWhenItLeaves) {
    ServerThread server;
    Peer a, b;
    a.net->JoinLobby();
    b.net->JoinLobby();
    a.net->Connect("127.0.0.1", server.Port());
    b.net->Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.net->InLobby() && b.net->InLobby(); }));
    a.net->CreateRoom("ROOM1", {2, 0});
    // b finds the room in its lobby's list, as the search does.
    ASSERT_TRUE(Until({&a, &b}, [&] {
        for (auto& r : b.net->RoomList())
            if (r.name == "ROOM1" && r.playerCount == 1 && r.maxPlayers == 2 && r.isOpen) return true;
        return false;
    }));
    b.net->JoinRoom("ROOM1");
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.net->PlayerCount() == 2 && b.net->InRoom(); }));
    EXPECT_EQ(a.rec.Plain(),
              (std::vector<std::string>{"connected", "lobby", "created", "joined", "entered2"}));
    EXPECT_EQ(b.rec.Plain(), (std::vector<std::string>{"connected", "lobby", "joined"}));
    EXPECT_TRUE(a.net->IsMasterClient());
    EXPECT_FALSE(b.net->IsMasterClient());
    EXPECT_EQ(b.net->LocalPlayer().actorNumber, 2);
    EXPECT_EQ(b.net->Players(), (std::vector<NetPlayer>{{1, false}, {2, true}}));
    EXPECT_EQ(b.net->RoomName(), "ROOM1");
    EXPECT_FALSE(b.net->InLobby());

    a.net->LeaveRoom();
    ASSERT_TRUE(
        Until({&a, &b}, [&] { return b.net->IsMasterClient() && a.rec.Has("left") && a.net->InLobby(); }));
    EXPECT_EQ(b.rec.Plain().back(), "master2");
    EXPECT_TRUE(b.rec.Has("leftRoom1"));
    EXPECT_EQ(b.net->PlayerCount(), 1);
    // The lobby's counts: a online, b in a room.
    ASSERT_TRUE(
        Until({&a, &b}, [&] { return a.net->PlayersOnMaster() == 1 && a.net->PlayersInRooms() == 1; }));
}

TEST(Network, ARefusedConnectionSaysWhy) {
    ServerThread server;
    Peer a;
    a.net->settings.appId = "othergame";
    a.net->Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(Until({&a}, [&] { return a.rec.Has("disconnected"); }));
    EXPECT_EQ(a.rec.lastCause, platform::net::DisconnectCause::Refused);
    EXPECT_NE(a.rec.lastReason.find("othergame"), std::string::npos) << a.rec.lastReason;
    EXPECT_FALSE(a.net->IsConnected());
    // Nobody at the address: the connection fails within the connect time-out.
    Peer lone;
    lone.net->settings.connectTimeoutMs = 300;
    lone.net->Connect("127.0.0.1", FreePort());
    ASSERT_TRUE(Until({&lone}, [&] { return lone.rec.Has("disconnected"); }));
    EXPECT_EQ(lone.rec.lastCause, platform::net::DisconnectCause::ConnectFailed);
}

TEST(Network, CallsToAllRunOnEveryPeerOnceAndInOrder) {
    ServerThread server;
    Peer a, b;
    ASSERT_TRUE(Meet(a, b, server.Port()));
    for (int i = 0; i < 20; ++i) a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::All, i);
    b.net->Rpc(*b.ManagerView(), "Say", RpcTarget::All, std::string("hi"), 1.5f);
    std::vector<int> want(20);
    for (int i = 0; i < 20; ++i) want[i] = i;
    // The sender runs its own call at once.
    EXPECT_EQ(a.Manager()->counts, want);
    ASSERT_TRUE(
        Until({&a, &b}, [&] { return b.Manager()->counts.size() >= 20 && a.Manager()->said.size() == 1; }));
    Until(
        {&a, &b}, [] { return false; }, 100ms);
    EXPECT_EQ(b.Manager()->counts, want);
    EXPECT_EQ(a.Manager()->counts, want);
    EXPECT_EQ(a.Manager()->said, (std::vector<std::string>{"hi:15"}));
    EXPECT_EQ(b.Manager()->said, (std::vector<std::string>{"hi:15"}));
    EXPECT_EQ(b.Manager()->senders.front(), (NetPlayer{1, false}));
    EXPECT_EQ(a.Manager()->senders.front(), (NetPlayer{1, true}));

    // To the master client: only a runs it, whoever sends.
    b.net->Rpc(*b.ManagerView(), "Count", RpcTarget::MasterClient, 100);
    a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::MasterClient, 101);
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.Manager()->counts.size() == 22; }));
    Until(
        {&a, &b}, [] { return false; }, 100ms);
    EXPECT_EQ(b.Manager()->counts.size(), 20u);
    EXPECT_EQ(std::vector<int>(a.Manager()->counts.end() - 2, a.Manager()->counts.end()),
              (std::vector<int>{101, 100}));

    // Arguments that do not fit the method are checked on receipt and the call is not run.
    a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::All, std::string("seven"));
    a.net->Rpc(*a.ManagerView(), "Say", RpcTarget::All, 1);
    a.net->Rpc(*a.ManagerView(), "Init", RpcTarget::All, a.net->LocalPlayer());
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.Manager()->players.size() == 1; }));
    EXPECT_EQ(b.Manager()->counts.size(), 20u);
    EXPECT_EQ(b.Manager()->said.size(), 1u);
    EXPECT_EQ(b.Manager()->players[0], (NetPlayer{1, false}));
    EXPECT_EQ(a.Manager()->players[0], (NetPlayer{1, true}));
}

TEST(Network, ACallTooLargeForTheWireIsNotSentAndThePeerPlaysOn) {
    // A text past its 16-bit length (or any field past the protocol's limits) would reach the
    // server garbled and get this peer dropped: the encoder refuses it, the peer stays.
    ServerThread server;
    Peer a, b;
    ASSERT_TRUE(Meet(a, b, server.Port()));
    a.net->Rpc(*a.ManagerView(), "Say", RpcTarget::All, std::string(70000, 'x'), 1.5f);
    a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::All, 7);
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.Manager()->counts.size() == 1; }));
    Until(
        {&a, &b}, [] { return false; }, 100ms);
    EXPECT_EQ(b.Manager()->counts, (std::vector<int>{7}));
    EXPECT_TRUE(b.Manager()->said.empty());
    EXPECT_TRUE(a.net->InRoom());
    EXPECT_FALSE(a.rec.Has("disconnected"));
}

TEST(Network, ObjectsAndBufferedCallsReachALateJoinerAndOnlyTheOwnerRemoves) {
    ServerThread server;
    Peer a, b;
    ASSERT_TRUE(Meet(a, b, server.Port(), "OBJS1"));
    auto* mine = a.net->Instantiate("Things/Mover", {1, 2, 0}, 30);
    ASSERT_TRUE(mine);
    auto* view = mine->GetComponent<platform::net::NetworkView>();
    EXPECT_TRUE(view->IsMine());
    EXPECT_EQ(view->Owner(), 1);
    a.net->Rpc(*view, "Count", RpcTarget::AllBuffered, 7);
    a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::AllBuffered, 1);
    platform::net::NetworkView* copy = nullptr;
    ASSERT_TRUE(Until({&a, &b}, [&] {
        copy = b.net->Find(view->Id());
        return copy && !copy->object()->GetComponent<NetProbe>()->counts.empty();
    }));
    EXPECT_FALSE(copy->IsMine());
    EXPECT_EQ(copy->Owner(), 1);
    EXPECT_FLOAT_EQ(copy->object()->Position().x, 1);
    EXPECT_FLOAT_EQ(copy->object()->Rotation(), 30);

    // b cannot remove a's object.
    EXPECT_FALSE(b.net->Destroy(copy->object()));
    Until(
        {&a, &b}, [] { return false; }, 100ms);
    ASSERT_TRUE(b.net->Find(view->Id()));
    EXPECT_TRUE(b.net->IsConnected());

    // A third engine that joins later gets the object and both buffered calls.
    Peer c;
    c.net->Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(Until({&a, &b, &c}, [&] { return c.net->IsConnected(); }));
    c.net->JoinRoom("OBJS1");
    platform::net::NetworkView* third = nullptr;
    ASSERT_TRUE(Until({&a, &b, &c}, [&] {
        third = c.net->Find(view->Id());
        return third && !c.Manager()->counts.empty();
    }));
    Until(
        {&a, &b, &c}, [] { return false; }, 100ms);
    EXPECT_EQ(third->object()->GetComponent<NetProbe>()->counts, (std::vector<int>{7}));
    EXPECT_EQ(c.Manager()->counts, (std::vector<int>{1}));
    EXPECT_EQ(c.net->LocalPlayer().actorNumber, 3);

    // The owner removes it for everyone.
    auto id = view->Id();
    EXPECT_TRUE(a.net->Destroy(mine));
    ASSERT_TRUE(Until({&a, &b, &c}, [&] { return !b.net->Find(id) && !c.net->Find(id); }));
    Until(
        {&a, &b, &c}, [] { return false; }, 50ms);
    for (Peer* p : {&a, &b, &c})
        for (auto* o : p->engine->Objects()) EXPECT_NE(o->name, "Mover");
}

TEST(Network, StateStreamsMoveRemoteCopiesSmoothly) {
    ServerThread server;
    Peer a, b;
    ASSERT_TRUE(Meet(a, b, server.Port(), "MOVE1"));
    auto* mine = a.net->Instantiate("Things/Mover", {0, 0, 0}, 0);
    ASSERT_TRUE(mine);
    auto id = mine->GetComponent<platform::net::NetworkView>()->Id();
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.net->Find(id) != nullptr; }));
    platform::Object* copy = b.net->Find(id)->object();
    // a moves its object 3 units a second; b's copy follows it, a little late and never back.
    std::vector<float> seen;
    for (int frame = 1; frame <= 90; ++frame) {
        mine->SetPosition({frame * 0.05f, 1, 0});
        mine->GetComponent<NetProbe>()->streamed = frame;
        a.Step();
        // Frames of both engines are real time apart, so the stream arrives as in a game.
        WaitFor([] { return false; }, 4ms, [&] { b.net->Poll(); });
        b.engine->Tick(b.engine->Config().frameStep);
        seen.push_back(copy->Position().x);
    }
    for (std::size_t k = 1; k < seen.size(); ++k) ASSERT_GE(seen[k] + 1e-4f, seen[k - 1]) << "frame " << k;
    EXPECT_GT(seen.back(), 3.0f);
    EXPECT_LE(seen.back(), 4.5f + 0.05f * 20);
    EXPECT_NEAR(copy->Position().y, 1, 1e-4);
    EXPECT_GT(copy->GetComponent<NetProbe>()->received, 60);
    // The owner's copy is never moved by the stream.
    EXPECT_FLOAT_EQ(mine->Position().x, 4.5f);
}

TEST(Network, CallsThatArriveWhileASceneLoadsAreHeldUntilItHasLoaded) {
    ServerThread server;
    Peer a("Arena"), b("Menu");
    ASSERT_TRUE(Meet(a, b, server.Port(), "LOAD1"));
    b.net->LoadScene("Arena");
    for (int i = 0; i < 5; ++i) a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::AllBuffered, i);
    // b keeps polling without finishing its frame: everything is held (the calls and the
    // state stream of a's manager).
    WaitFor([] { return false; }, 300ms,
            [&] {
                a.Step();
                b.net->Poll();
            });
    EXPECT_GE(b.net->HeldCount(), 5u);
    EXPECT_TRUE(b.Manager()->counts.empty());      // the menu's manager got nothing
    b.engine->Tick(b.engine->Config().frameStep);  // the scene loads
    EXPECT_EQ(b.engine->FindObject("MenuOnly"), nullptr);
    b.net->Poll();
    EXPECT_EQ(b.Manager()->counts, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(b.net->HeldCount(), 0u);
}

TEST(Network, ConnectionSimulatorDelaysAndLosesButKeepsCallsInOrder) {
    struct ParseCase {
        const char* text;
        bool ok;
        int latency, jitter;
        double loss;
    } parses[] = {
        {"80", true, 80, 0, 0},        {"80,20", true, 80, 20, 0},  {"80,20,0.05", true, 80, 20, 0.05},
        {"", false, 0, 0, 0},          {"80,x", false, 0, 0, 0},    {"-1", false, 0, 0, 0},
        {"10,10,1.5", false, 0, 0, 0}, {"1,2,3,4", false, 0, 0, 0},
    };
    for (auto& p : parses) {
        platform::net::NetSimulation s;
        std::string error;
        EXPECT_EQ(platform::net::NetSimulation::Parse(p.text, s, error), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(s.latencyMs, p.latency);
            EXPECT_EQ(s.jitterMs, p.jitter);
            EXPECT_DOUBLE_EQ(s.loss, p.loss);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }

    // --net-sim sets it for the whole run; a bad value leaves the network as it is.
    Peer simulated("Menu", "40,20,0.3");
    Peer plain("Menu", "fast");
    EXPECT_EQ(simulated.net->settings.simulation.latencyMs, 40);
    EXPECT_DOUBLE_EQ(simulated.net->settings.simulation.loss, 0.3);
    EXPECT_FALSE(plain.net->settings.simulation.Active());

    ServerThread server;
    Peer a, b;
    b.net->settings.simulation = simulated.net->settings.simulation;
    ASSERT_TRUE(Meet(a, b, server.Port(), "SIM01"));
    auto sent = Clock::now();
    a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::All, 0);
    ASSERT_TRUE(Until({&a, &b}, [&] { return !b.Manager()->counts.empty(); }));
    EXPECT_GE(Clock::now() - sent, 40ms);
    for (int i = 1; i < 40; ++i) a.net->Rpc(*a.ManagerView(), "Count", RpcTarget::All, i);
    ASSERT_TRUE(Until(
        {&a, &b}, [&] { return b.Manager()->counts.size() == 40; }, 5000ms));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(b.Manager()->counts[i], i);
}
