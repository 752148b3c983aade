// The room service's WebSocket door: a WebSocket player and an ENet player in one room, the
// ordered stream's care for slow readers, and clients that break the rules at every layer
// (HTTP, the handshake, frames, the protocol), each refused and logged while a room plays on.
#include <gtest/gtest.h>

#include "WsFixtures.h"

using namespace nettest;

namespace {

proto::Call CallOf(const std::string& method, proto::Target t, std::vector<proto::Value> args = {}) {
    return proto::Call{0, 7, t, method, std::move(args)};
}

// The number n marks one probe. Each round empties the receiver's queue without waiting and drops
// calls with another name or number, so a late probe from an earlier case is not taken for this
// one. The argument is read only once the method name matches.
template <class From, class To>
bool Reaches(From& from, To& to, int n) {
    from.Send(CallOf("StillHere", proto::Target::Others, {proto::Value::Int(n)}));
    return WaitFor([&] {
        while (auto c = to.template Expect<proto::Call>(0ms))
            if (c->method == "StillHere" && c->args.at(0).i == n) return true;
        return false;
    });
}

// The pair in the room still reaches each other both ways.
void ExpectRoomPlaysOn(RawClient& a, WsClient& b, int n) {
    // Case n uses 2n one way and 2n + 1 the other, so case 3 sends 6 and 7 and no number comes up
    // twice in a run.
    EXPECT_TRUE(Reaches(a, b, 2 * n)) << "ENet to WebSocket stopped after case " << n;
    EXPECT_TRUE(Reaches(b, a, 2 * n + 1)) << "WebSocket to ENet stopped after case " << n;
}

// The counter is the first four bytes of the first entry, as StateWith lays them out. An empty
// state makes at(0) throw, and the entry must hold at least four bytes. memcpy avoids any demand
// on alignment.
std::int32_t CounterOf(const proto::State& s) {
    std::int32_t v = 0;
    std::memcpy(&v, s.entries.at(0).data.data(), 4);
    return v;
}

// size must be at least 4 to hold the counter; the rest is filler that only sets the weight of the
// update. The counter is in the machine's own byte order, which is fine because the same program
// reads it back.
proto::State StateWith(proto::ObjectId id, std::int32_t counter, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0x5a);
    std::memcpy(bytes.data(), &counter, 4);
    return proto::State{0, {{id, bytes}}};
}

}  // namespace

TEST(WebSocket, PlayersOnBothTransportsMeetInOneRoomAndCannotTell) {
    // Held by pointer so that the test can destroy the server near its end while both clients are
    // still there to hear about it.
    auto server = std::make_unique<DualServerThread>();
    RawClient a;
    WsClient b;
    ASSERT_TRUE(a.Connect(server->Port()));
    ASSERT_TRUE(b.Connect(server->WsPort()));

    b.Send(proto::JoinLobby{});
    ASSERT_TRUE(b.Expect<proto::LobbyJoined>());
    ASSERT_TRUE(a.Create("MIXED", 2, 0));
    auto list = b.Expect<proto::RoomList>();
    ASSERT_TRUE(list);
    // The first list may have been made before or after MIXED was created. An empty one is
    // replaced by each later list that comes in, and list is overwritten only by a real message,
    // so it stays valid for the check below.
    ASSERT_TRUE(WaitFor([&] {
        if (!list->rooms.empty()) return true;
        if (auto l = b.Expect<proto::RoomList>(0ms)) list = l;
        return false;
    }));
    EXPECT_EQ(list->rooms.at(0).name, "MIXED");

    auto joined = b.Join("MIXED");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->self, 2);
    EXPECT_EQ(joined->master, 1);
    auto entered = a.Expect<proto::PlayerEntered>();
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->actor, 2);

    // Objects, calls and state both ways, every relayed message stamped with the sender the
    // server saw (the forged sender 7 is written over).
    auto objA = proto::MakeObjectId(1, 1), objB = proto::MakeObjectId(2, 1);
    a.Send(proto::Create{0, objA, "Things/Mover", 0, 0, 0, 0});
    b.Send(proto::Create{0, objB, "Things/Mover", 0, 0, 0, 0});
    auto createdAtB = b.Expect<proto::Create>();
    auto createdAtA = a.Expect<proto::Create>();
    ASSERT_TRUE(createdAtB && createdAtA);
    EXPECT_EQ(createdAtB->object, objA);
    EXPECT_EQ(createdAtA->object, objB);
    EXPECT_EQ(createdAtA->sender, 2);

    // a created the room and is its master, so a call aimed at the master from b arrives there.
    b.Send(CallOf("Hit", proto::Target::Master, {proto::Value::Text("from the browser")}));
    auto call = a.Expect<proto::Call>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->sender, 2);
    EXPECT_EQ(call->args.at(0).s, "from the browser");

    a.Send(StateWith(objA, 41, 8));
    b.Send(StateWith(objB, 42, 8));
    auto stateAtB = b.Expect<proto::State>();
    auto stateAtA = a.Expect<proto::State>();
    ASSERT_TRUE(stateAtB && stateAtA);
    EXPECT_EQ(stateAtB->sender, 1);
    EXPECT_EQ(CounterOf(*stateAtB), 41);
    EXPECT_EQ(stateAtA->sender, 2);
    EXPECT_EQ(CounterOf(*stateAtA), 42);

    // The WebSocket player goes: the other is told and its object goes with it.
    b.Send(proto::LeaveRoom{});
    ASSERT_TRUE(b.Expect<proto::RoomLeft>());
    auto left = a.Expect<proto::PlayerLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, 2);
    auto removed = a.Expect<proto::Remove>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->object, objB);

    // The door is the same: another application is refused with the reason.
    WsClient other;
    // With false the test sends its own Hello. The protocol version is the right one, so the
    // application name alone can be the cause of the refusal.
    ASSERT_TRUE(other.Connect(server->WsPort(), false));
    other.Send(proto::Hello{"othergame", proto::kProtocolVersion});
    auto refused = other.Expect<proto::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, proto::Code::WrongApplication);
    EXPECT_TRUE(other.WaitDisconnected());

    // The server going away tells both transports why.
    server.reset();
    auto byeA = a.Expect<proto::Refused>();
    // b has already left its room, so the farewell has to go to connections and not just to
    // players in rooms.
    auto byeB = b.Expect<proto::Refused>();
    ASSERT_TRUE(byeA && byeB);
    EXPECT_EQ(byeA->code, proto::Code::ShuttingDown);
    EXPECT_EQ(byeB->code, proto::Code::ShuttingDown);
    EXPECT_TRUE(b.WaitDisconnected());
    // WebSocket leaves close codes 4000 to 4999 to applications, so the service's own code is
    // carried as an offset from 4000.
    EXPECT_EQ(b.CloseCode(), 4000 + int(proto::Code::ShuttingDown));
}

TEST(WebSocket, ASlowReaderLosesStaleStateNotTheNewestAndIsClosedWhenFarBehind) {
    server::Limits lim;
    // a sends thousands of messages at full speed. With ordinary rate limits it could be cut off
    // itself before b falls behind.
    lim.messagesPerSecond = 1e6;
    lim.messageBurst = 1e6;
    server::WebSocketConfig ws;
    // Small buffers here and on b's side let the backlog reach the server's own queue soon, where
    // the 32 KiB limit applies, instead of resting in the system's sockets.
    ws.sendBufferBytes = 4096;
    ws.maxQueuedBytes = 32 << 10;
    DualServerThread server(lim, ws);
    RawClient a;
    WsClient b;
    ASSERT_TRUE(a.Connect(server.Port()));
    ASSERT_TRUE(b.Connect(server.WsPort(), true, "", 4096));
    ASSERT_TRUE(a.Create("SLOW", 2, 0));
    ASSERT_TRUE(b.Join("SLOW"));
    auto obj = proto::MakeObjectId(1, 1);
    a.Send(proto::Create{0, obj, "Things/Mover", 0, 0, 0, 0});
    ASSERT_TRUE(b.Expect<proto::Create>());

    // b reads nothing while a streams 2,000 updates of one object, far more than the sockets
    // hold: waiting updates give way to newer ones instead of piling up.
    constexpr int kUpdates = 2000;
    // 2000 updates of 500 bytes come to 1,000,000 bytes, about thirty times the queue limit. Were
    // they all kept, b would be closed here and not in the later part of the test.
    for (int i = 0; i < kUpdates; ++i) {
        a.Send(StateWith(obj, i, 500));
        if (i % 50 == 0) a.Pump();
    }
    for (int i = 0; i < 3; ++i) {  // the newest, again, should the datagram be lost
        a.Send(StateWith(obj, kUpdates - 1, 500));
        a.Drain(50ms);
    }
    auto states = b.Collect<proto::State>(1500ms);
    ASSERT_FALSE(states.empty());
    // a sent 2003 states in all, and fewer than 1000 may arrive.
    EXPECT_LT(states.size(), std::size_t(kUpdates / 2)) << "stale updates were queued, not dropped";
    // Equal neighbours are allowed because the newest update, 1999, was sent up to four times.
    for (std::size_t i = 1; i < states.size(); ++i)
        ASSERT_LE(CounterOf(states[i - 1]), CounterOf(states[i])) << "out of order at " << i;
    EXPECT_EQ(CounterOf(states.back()), kUpdates - 1) << "the newest update was lost";

    // Calls cannot be dropped: a reader that falls far behind is closed with the reason, and
    // the room goes on without it.
    for (int i = 0; i < 3000; ++i) {
        a.Send(CallOf("Chat", proto::Target::Others, {proto::Value::Text(std::string(200, 'c'))}));
        if (i % 50 == 0) a.Pump();
    }
    // a is asked first: the room must learn of the departure while b is not yet reading.
    auto left = a.Expect<proto::PlayerLeft>(5000ms);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, 2);
    EXPECT_TRUE(b.WaitDisconnected(5000ms));
    EXPECT_NE(b.CloseReason().find("does not keep up"), std::string::npos) << b.CloseReason();
    EXPECT_EQ(b.CloseCode(), 4000 + int(proto::Code::LimitReached));
}

TEST(WebSocket, HostileClientsAreRefusedAndLoggedWhileARoomPlaysOn) {
    ServerProcess server({"--max-message", "512", "--rate", "50", "--burst", "60", "--max-clients", "40",
                          "--request-timeout-ms", "500"});
    ASSERT_TRUE(server.Ready()) << server.Log();
    RawClient a;
    WsClient b;
    ASSERT_TRUE(a.Connect(server.Port()));
    ASSERT_TRUE(b.Connect(server.WsPort()));
    // Clients from the cases join beside a and b, so unlike the other rooms this one is not made
    // for two.
    ASSERT_TRUE(a.Create("PLAY", 0, 0));
    ASSERT_TRUE(b.Join("PLAY"));
    const auto port = server.WsPort();

    // Each misbehaves and returns whether it was sent away.
    auto wsCase = [&](const std::function<void(WsClient&)>& act) {
        WsClient c;
        if (!c.Connect(port)) return false;
        if (!c.Join("PLAY")) return false;
        act(c);
        return c.WaitDisconnected();
    };
    // Both are needed: the expected status in the reply and the server closing the connection.
    auto httpCase = [&](const std::string& request, const std::string& status) {
        TcpProbe p(port);
        p.Send(request);
        auto got = p.ReadAll();
        return p.closedByServer && got.find(status) != std::string::npos;
    };
    // Sizes are picked to hit one layer at a time. 5000 bytes break the 2048-byte WebSocket limit,
    // while 1000 bytes pass it and are stopped by the service's own limit of 512. The logged text
    // tells which layer refused.
    struct Case {
        const char* what;
        std::function<bool()> run;
        const char* logged;
    } cases[] = {
        {"a text frame", [&] { return wsCase([](WsClient& c) { c.SendText("{\"hello\":1}"); }); },
         "text frame"},
        {"a frame over the frame limit",
         [&] { return wsCase([](WsClient& c) { c.SendBytes(std::vector<std::uint8_t>(5000, 0x16)); }); },
         "a message over 2048 bytes"},
        {"fragments that add up to too much",
         [&] {
             // Each fragment is well under 2048 bytes and only the sum is over, so the limit must
             // count the whole message.
             return wsCase([](WsClient& c) { c.SendFragmented(std::vector<std::uint8_t>(6000, 0x16), 100); });
         },
         "a message over 2048 bytes"},
        {"a message over the service's limit",
         [&] { return wsCase([](WsClient& c) { c.SendBytes(std::vector<std::uint8_t>(1000, 0x16)); }); },
         "1000 bytes, the limit is 512"},
        {"bytes that are no message",
         [&] { return wsCase([](WsClient& c) {
                   // Four bytes are within every size limit, so only their content can be the
                   // reason.
                   c.SendBytes({0xEE, 1, 2, 3});
               }); }, "malformed message"},
        {"a frame the protocol forbids (a client's frame unmasked)",
         [&] {
             // WsClient is not used here because the frame has to be written by hand to go out
             // unmasked.
             TcpProbe p(port);
             p.Send(
                 "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
             auto handshake = p.ReadAll(300ms);
             // 0x82 is a final binary frame, and 0x03 is a length of three with the mask bit
             // clear. The literal is split because a, b and c are hex digits and would be read as
             // part of the \x03 escape.
             p.Send(
                 std::string("\x82\x03"
                             "abc",
                             5));
             p.ReadAll();
             // The 101 shows that the handshake was accepted, so the close that follows is for the
             // frame.
             return handshake.find(" 101 ") != std::string::npos && p.closedByServer;
         },
         "The WebSocket frame was unmasked"},
        {"a flood of pings",
         [&] {
             // 200 pings go out back to back, far above the --rate of 50 and the --burst of 60
             // given to the server.
             return wsCase([](WsClient& c) {
                 for (int i = 0; i < 200; ++i) c.Ping();
             });
         },
         "more pings than"},
        {"an upgrade from another site's page",
         [&] {
             // The refusal comes during the handshake, before there is a connection to join with,
             // so the case checks the client's handshake error instead of using wsCase.
             WsClient c;
             return !c.Connect(port, false, "http://evil.example") &&
                    c.handshakeError.find("declined") != std::string::npos;
         },
         "origin 'http://evil.example' is not allowed"},
        {"a handshake that never ends",
         [&] {
             TcpProbe p(port);
             // The blank line that would end the request is never sent. The read then waits up to
             // 2000 ms, four times the server's 500 ms limit.
             p.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n");
             p.ReadAll(2000ms);
             return p.closedByServer;
         },
         "no whole request within 500 ms"},
        {"a header over the limit",
         [&] {
             // The request is complete, blank line included, so its size is the only thing wrong:
             // the 10,000 byte value alone is over 8192.
             return httpCase("GET / HTTP/1.1\r\nX-Pad: " + std::string(10000, 'a') + "\r\n\r\n", " 431 ");
         },
         "request header over 8192 bytes"},
        {"a request that is no HTTP", [&] { return httpCase("HELLO THERE\r\n\r\n", " 400 "); },
         "malformed request"},
        {"more idle sockets than the server takes",
         [&] {
             // The vector keeps all 60 sockets open together, against a --max-clients of 40.
             std::vector<std::unique_ptr<TcpProbe>> idle;
             for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<TcpProbe>(port));
             // The ones over the limit are closed at once, the rest when their time is up.
             int closed = 0;
             // The comma reads first and then adds the flag as 0 or 1, since closedByServer is
             // looked at only after the read has had a chance to notice the close.
             for (auto& p : idle) closed += (p->ReadAll(10ms), p->closedByServer);
             bool someRefused = closed > 0;
             // Each wait may last longer than the 500 ms request limit, so the idle sockets have
             // run out of time before the late player tries.
             for (auto& p : idle) p->ReadAll(1500ms);
             // Once they are gone, a player gets in again.
             WsClient late;
             return someRefused && late.Connect(port) && late.Join("PLAY").has_value();
         },
         "sockets open, the limit"},
    };
    int n = 0;
    // a and b live through all the cases, so harm done by one would show in the probes after it.
    // The checks do not stop the loop, and one failing case leaves the others to run.
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_TRUE(k.run()) << "not refused";
        EXPECT_TRUE(server.Logged(k.logged)) << "not logged: " << k.logged;
        ExpectRoomPlaysOn(a, b, n++);
    }
}

TEST(WebSocket, APlayerIsSentToTheOtherNodesWebSocketPort) {
    RedisProcess redis;
    ASSERT_TRUE(redis.Ready());
    // The process id goes into the region and, through it, into both node names, which keeps
    // parallel runs apart.
    auto region = "ws-test-" + std::to_string(::getpid());
    // Both nodes get the same Redis address and region, so B can find a room that was created on
    // A.
    auto node = [&](const char* name) {
        return std::make_unique<ServerProcess>(std::vector<std::string>{
            "--node", std::string(name) + "-" + region, "--redis", redis.Address(), "--region", region});
    };
    auto a = node("a"), b = node("b");
    ASSERT_TRUE(a->Ready() && b->Ready()) << a->Log() << b->Log();
    RawClient host;
    ASSERT_TRUE(host.Connect(a->Port()));
    ASSERT_TRUE(host.Create("FARWS", 2));

    // Asked at node B, each transport is sent to node A's port of its own kind.
    WsClient browser;
    RawClient desktop;
    ASSERT_TRUE(browser.Connect(b->WsPort()) && desktop.Connect(b->Port()));
    std::optional<proto::Redirect> toWs, toEnet;
    // The join is sent again each round, because B can answer with a redirect only once it knows
    // of the room. Anything else it replies is passed over.
    ASSERT_TRUE(WaitFor(
        [&] {  // until node A's first report has reached the directory
            browser.Send(proto::JoinRoom{"FARWS"});
            toWs = browser.Expect<proto::Redirect>(200ms);
            return toWs.has_value();
        },
        5000ms));
    // Asking once is enough here: the browser's redirect has shown that B knows the room.
    desktop.Send(proto::JoinRoom{"FARWS"});
    toEnet = desktop.Expect<proto::Redirect>();
    ASSERT_TRUE(toEnet);
    EXPECT_EQ(toWs->room, "FARWS");
    EXPECT_EQ(toWs->host, "127.0.0.1");
    EXPECT_EQ(toWs->port, a->WsPort());
    EXPECT_EQ(toEnet->port, a->Port());

    WsClient followed;
    // Following the redirect must lead into the same room: the two players counted are host and
    // the newcomer itself, and host is told of the arrival.
    ASSERT_TRUE(followed.Connect(toWs->port));
    auto joined = followed.Join("FARWS");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->players.size(), 2u);
    EXPECT_TRUE(host.Expect<proto::PlayerEntered>());
}
