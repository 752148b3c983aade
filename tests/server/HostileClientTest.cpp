// Clients that break the rules: each is told why and dropped, and the room it was in plays
// on. Also the refusals at the door (application, version, no Hello) and silent clients.
#include <gtest/gtest.h>

#include <algorithm>

#include "EnetDatagrams.h"
#include "NetFixtures.h"

using namespace nettest;

namespace {

// Limits low enough to be reached with a few messages and short waits. The cases below are sized
// against these numbers, such as 9 buffered calls against 8 or 100 characters of text against 32,
// so a change here has to be carried through to them.
server::Limits Tight() {
    server::Limits l;
    l.maxMessageBytes = 512;
    l.maxTextBytes = 32;
    l.maxBufferedPerRoom = 8;
    l.maxObjectsPerRoom = 8;
    l.maxRoomsPerClient = 1;
    l.messagesPerSecond = 50;
    l.messageBurst = 60;
    l.helloTimeoutMs = 300;
    l.peerTimeoutMs = 1000;
    return l;
}

std::vector<std::uint8_t> Bytes(const proto::Message& m) { return proto::Encode(m); }

proto::Call CallOf(const std::string& method, proto::Target t, std::vector<proto::Value> args = {}) {
    return proto::Call{0, 7, t, method, std::move(args)};
}

// A well-behaved pair keeps playing while a third player misbehaves in their room.
void ExpectRoomPlaysOn(RawClient& a, RawClient& b, int n) {
    // The number ties the call to one case, so that a call left over from an earlier round cannot
    // pass for this one.
    a.Send(CallOf("StillHere", proto::Target::Others, {proto::Value::Int(n)}));
    bool got = WaitFor([&] {
        // Takes every call already received, skipping those the misbehaving player got through,
        // and returns to waiting if the right one is not among them.
        while (auto c = b.Expect<proto::Call>(0ms))
            if (c->method == "StillHere" && c->args.at(0).i == n) return true;
        return false;
    });
    EXPECT_TRUE(got) << "the room stopped after case " << n;
}

}  // namespace

TEST(HostileClient, IsDroppedWithAReasonWhileTheRoomPlaysOn) {
    // One server and one room serve all cases, so damage done by one case would show up in those
    // after it.
    ServerThread server(Tight());
    RawClient a, b;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    ASSERT_TRUE(a.Create("HOST1", 0, 0));
    ASSERT_TRUE(b.Join("HOST1"));

    auto truncated = Bytes(CallOf("Cut", proto::Target::Others, {proto::Value::Int(1)}));
    // Cuts into the four bytes of the integer argument, leaving a call that ends in the middle of
    // a value.
    truncated.resize(truncated.size() - 2);
    // A complete, valid message with one byte too many: the decoder has to insist on using up the
    // whole packet.
    auto trailing = Bytes(proto::LeaveLobby{});
    trailing.push_back(0);
    auto badKind = Bytes(CallOf("Kind", proto::Target::Others, {proto::Value::Int(1)}));
    // The integer argument ends the message as one type byte and four value bytes, which puts the
    // type at size - 5.
    badKind[badKind.size() - 5] = 9;  // the argument's type byte
    auto badTarget = Bytes(CallOf("T", proto::Target::Others));
    // The index follows the wire layout of a call: fields added or resized before the target would
    // move it.
    badTarget[7] = 5;

    // The lambdas that send damaged bytes hold references to the vectors above, which must outlive
    // the loop.
    struct Case {
        const char* what;
        std::function<void(RawClient&)> misbehave;
        proto::Code code;
    } cases[] = {
        {"oversized packet", [](RawClient& c) { c.SendBytes(std::vector<std::uint8_t>(2000, 0x16)); },
         proto::Code::TooLarge},
        {"unknown message type",
         [](RawClient& c) {
             c.SendBytes({0xEE, 1, 2, 3});
         },
         proto::Code::Malformed},
        {"empty packet", [](RawClient& c) { c.SendBytes({}); }, proto::Code::Malformed},
        {"truncated call", [&](RawClient& c) { c.SendBytes(truncated); }, proto::Code::Malformed},
        {"bytes after the end", [&](RawClient& c) { c.SendBytes(trailing); }, proto::Code::Malformed},
        {"unknown argument type", [&](RawClient& c) { c.SendBytes(badKind); }, proto::Code::Malformed},
        {"unknown call target", [&](RawClient& c) { c.SendBytes(badTarget); }, proto::Code::Malformed},
        {"text argument too long",
         [](RawClient& c) {
             // 100 characters break the 32-byte text limit while the message stays below the
             // 512-byte limit, so it is the text check that answers.
             c.Send(CallOf("Say", proto::Target::Others, {proto::Value::Text(std::string(100, 'x'))}));
         },
         proto::Code::TooLarge},
        {"creates in another player's id space",
         [](RawClient& c) {
             // The id lies in the space of actor 1, the room's creator, and not in that of the
             // client sending it.
             c.Send(proto::Create{0, proto::MakeObjectId(1, 3), "Things/Mover", 0, 0, 0, 0});
         },
         proto::Code::NotAllowed},
        {"streams another player's object",
         [](RawClient& c) {
             // Nobody in this test has created that object; the actor encoded in the id is enough
             // for the refusal.
             c.Send(proto::State{0, {{proto::MakeObjectId(1, 1), {1, 2, 3}}}});
         },
         proto::Code::NotAllowed},
        {"removes a scene object",
         [](RawClient& c) {
             c.Send(proto::Remove{0, 7});
         },
         proto::Code::NotAllowed},
        {"a call on the stream channel",
         [](RawClient& c) { c.SendBytes(Bytes(CallOf("X", proto::Target::Others)), proto::kStreamChannel); },
         proto::Code::Malformed},
        {"Hello twice",
         [](RawClient& c) {
             // Connect has already sent a Hello, as it does unless its second argument is false.
             c.Send(proto::Hello{"spinshot", proto::kProtocolVersion});
         },
         proto::Code::NotAllowed},
        {"a server's message", [](RawClient& c) { c.Send(proto::Welcome{"me"}); }, proto::Code::NotAllowed},
        {"closes a room it is not master of", [](RawClient& c) { c.Send(proto::SetRoomOpen{false}); },
         proto::Code::NotAllowed},
        {"too many buffered calls",
         [](RawClient& c) {
             // One more than the 8 buffered calls a room may hold, and far below the burst of 60,
             // so the rate limit stays out of it.
             for (int i = 0; i < 9; ++i) c.Send(CallOf("Buf", proto::Target::OthersBuffered));
         },
         proto::Code::LimitReached},
        {"too many objects",
         [](RawClient& c) {
             for (std::uint32_t i = 1; i <= 9; ++i)
                 c.Send(proto::Create{0, proto::MakeObjectId(3 + 0, i), "Things/Mover", 0, 0, 0, 0});
         },
         proto::Code::LimitReached},
        {"a flood of messages",
         [](RawClient& c) {
             // The burst of 60 plus 50 a second would cover 200 messages only if sending them took
             // 2.8 s; sent at once, they run past the limit.
             for (int i = 0; i < 200; ++i) c.Send(proto::JoinLobby{});
         },
         proto::Code::RateLimited},
    };
    int n = 0;
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case ends with its client dropped, so the next one needs a fresh connection.
        RawClient bad;
        ASSERT_TRUE(bad.Connect(server.Port()));
        auto joined = bad.Join("HOST1");
        ASSERT_TRUE(joined);
        // The object-limit case must use its own id space.
        if (std::string(k.what) == "too many objects") {
            // Ids must lie in the sender's own space, known only from the join's answer; otherwise
            // the first creation would be refused as NotAllowed. The ninth object is the one
            // beyond the limit of 8.
            for (std::uint32_t i = 1; i <= 9; ++i)
                bad.Send(proto::Create{0, proto::MakeObjectId(joined->self, i), "Things/Mover", 0, 0, 0, 0});
        } else {
            k.misbehave(bad);
        }
        // The reason arrives as a message before the connection closes.
        auto refused = bad.Expect<proto::Refused>();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, k.code) << refused->reason;
        EXPECT_FALSE(refused->reason.empty());
        EXPECT_TRUE(bad.WaitDisconnected());
        // The disconnect carries the same code as the message, so the two ways of learning the
        // reason must agree.
        EXPECT_EQ(bad.DisconnectData(), std::uint32_t(k.code));
        ExpectRoomPlaysOn(a, b, n++);
    }
    // What the dropped players left behind went with them: a newcomer sees no objects.
    RawClient late;
    ASSERT_TRUE(late.Connect(server.Port()));
    ASSERT_TRUE(late.Join("HOST1"));
    // Gives the server time to send what the room has kept; the two collections after it then look
    // only at what has arrived.
    late.Drain(200ms);
    EXPECT_TRUE(late.Collect<proto::Create>(0ms).empty());
    EXPECT_TRUE(late.Collect<proto::Call>(0ms).empty());
}

TEST(HostileClient, IsRefusedAtTheDoor) {
    ServerThread server(Tight());
    // The version case uses a number one above the server's own, and it is refused just for being
    // different.
    struct Case {
        const char* what;
        std::string app;
        std::uint16_t version;
        proto::Code code;
    } cases[] = {
        {"another application", "othergame", proto::kProtocolVersion, proto::Code::WrongApplication},
        {"an old protocol", "spinshot", std::uint16_t(proto::kProtocolVersion + 1),
         proto::Code::WrongVersion},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawClient c;
        // With false, Connect sends no Hello, which leaves the test free to send its own.
        ASSERT_TRUE(c.Connect(server.Port(), false));
        c.Send(proto::Hello{k.app, k.version});
        auto r = c.Expect<proto::Refused>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code, k.code);
        // The reason has to name the foreign application, or mention the version, so that a person
        // reading it can tell what was wrong.
        EXPECT_NE(r->reason.find(k.code == proto::Code::WrongApplication ? "othergame" : "version"),
                  std::string::npos)
            << r->reason;
        EXPECT_TRUE(c.WaitDisconnected());
    }
    // Rooms before Hello, and no Hello at all.
    RawClient early, mute;
    ASSERT_TRUE(early.Connect(server.Port(), false));
    ASSERT_TRUE(mute.Connect(server.Port(), false));
    // A valid request, refused only because no Hello came before it.
    early.Send(proto::CreateRoom{"EARLY", 2, 0});
    auto r = early.Expect<proto::Refused>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, proto::Code::NotAllowed);
    // The server waits 300 ms for a Hello; the 2000 ms here leave room for a slow machine.
    auto t = mute.Expect<proto::Refused>(2000ms);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->code, proto::Code::TimedOut);
}

TEST(HostileClient, SilentClientTimesOutAndRoomLimitsHold) {
    ServerThread server(Tight());
    RawClient a, b;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    ASSERT_TRUE(a.Create("QUIET", 2, 0));
    ASSERT_TRUE(b.Join("QUIET"));
    // b stops answering (never pumps again): the server drops it and a is told.
    auto left = a.Expect<proto::PlayerLeft>(4000ms);
    ASSERT_TRUE(left);
    // Actors are numbered in the order they enter: a created the room as 1 and b joined as 2.
    EXPECT_EQ(left->actor, 2);
    // One live room per client: a second one is refused until the first has ended.
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    // The 300 keeps the room alive for a while after its last player has left, and the refusal
    // below depends on that.
    ASSERT_TRUE(c.Create("KEEP1", 2, 300));
    c.Send(proto::LeaveRoom{});
    // Sent right behind the leave, so that it arrives while KEEP1 still exists and counts against
    // c.
    c.Send(proto::CreateRoom{"KEEP2", 2, 0});
    auto f = c.Expect<proto::RoomFailed>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, proto::Code::LimitReached);
    EXPECT_TRUE(WaitFor(
        [&] {
            // Every attempt sends a new request, since a refused one is not retried by the server.
            // The 100 ms wait after each keeps this at about ten a second, below the limit of 50.
            c.Send(proto::CreateRoom{"KEEP2", 2, 0});
            return c.Expect<proto::RoomJoined>(100ms).has_value();
        },
        2000ms));
}

namespace {

// A UDP socket on loopback that sends hand-made ENet connection requests and never completes
// them; it tells which of its requests the server answered.
class HalfOpener {
  public:
    HalfOpener() {
        s_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Receiving gives up after 20 ms, so that Answered gets back to its deadline when nothing
        // arrives.
        timeval tv{0, 20000};
        ::setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~HalfOpener() { ::close(s_); }
    // All requests leave from the same socket; to the server they differ only in the connect id.
    void Request(std::uint16_t port, std::uint32_t connectId) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto d = ConnectDatagram(connectId);
        ::sendto(s_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    /// Whether an answer naming connectId came (the server's reply carries the id).
    bool Answered(std::uint32_t connectId, std::chrono::milliseconds within = 300ms) {
        auto until = Clock::now() + within;
        // The id in network byte order: 0x01020304 is searched for as the bytes 1, 2, 3, 4.
        std::uint8_t id[4] = {std::uint8_t(connectId >> 24), std::uint8_t(connectId >> 16),
                              std::uint8_t(connectId >> 8), std::uint8_t(connectId)};
        while (Clock::now() < until) {
            std::uint8_t buf[1500];
            ssize_t n = ::recv(s_, buf, sizeof buf, 0);
            // Answers are kept because a wait for one id may read the reply to another, which a
            // later call then still finds. As nothing is ever removed, each request needs an id of
            // its own.
            if (n > 0) got_.emplace_back(buf, buf + n);
            for (auto& g : got_)
                if (std::search(g.begin(), g.end(), id, id + 4) != g.end()) return true;
        }
        return false;
    }

  private:
    int s_ = -1;
    std::vector<std::vector<std::uint8_t>> got_;
};

}  // namespace

TEST(HostileClient, OneAddressGetsNoMoreThanItsShareOfTheDoor) {
    // The limit per client is raised to 4 so that the address's limit of 2 rooms is the one
    // reached.
    server::Limits l = Tight();
    l.maxConnectionsPerAddress = 3;
    l.maxHandshakesPerAddress = 2;
    l.handshakeTimeoutMs = 300;
    l.maxRoomsPerClient = 4;
    l.maxRoomsPerAddress = 2;
    ServerThread server(l);

    // Connections: past the address's share a newcomer is told why, then dropped; a place
    // that frees up is taken again.
    auto first = std::make_unique<RawClient>();
    // These stay connected and hold their places, while the first client is on the heap so that it
    // can be ended early.
    RawClient second, third, fourth;
    ASSERT_TRUE(first->Connect(server.Port()) && second.Connect(server.Port()) &&
                third.Connect(server.Port()));
    // No Hello here: this client is to be refused on arrival, and the test reads that refusal
    // itself.
    ASSERT_TRUE(fourth.Connect(server.Port(), false));
    auto told = fourth.Expect<proto::Refused>();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->code, proto::Code::TooManyFromYourAddress);
    EXPECT_NE(told->reason.find("3 connections"), std::string::npos) << told->reason;
    EXPECT_TRUE(fourth.WaitDisconnected());
    first.reset();
    RawClient fifth;
    // Tried again until the server has noticed that the first client is gone and its place is
    // free.
    EXPECT_TRUE(WaitFor([&] { return fifth.Connect(server.Port()); }, 3000ms));

    // Handshakes: requests never completed are answered up to the address's share, and their
    // places are free again after the handshake time-out, not ENet's 30 s.
    HalfOpener h;
    h.Request(server.Port(), 0xA1A1A1A1);
    h.Request(server.Port(), 0xB2B2B2B2);
    EXPECT_TRUE(h.Answered(0xA1A1A1A1));
    EXPECT_TRUE(h.Answered(0xB2B2B2B2));
    h.Request(server.Port(), 0xC3C3C3C3);
    // The wait is kept to 150 ms, below the 300 ms handshake time-out, so the first two requests
    // should still hold their places when it ends.
    EXPECT_FALSE(h.Answered(0xC3C3C3C3, 150ms)) << "a third handshake from one address was answered";
    // Longer than the 300 ms after which unfinished handshakes are given up.
    std::this_thread::sleep_for(500ms);
    h.Request(server.Port(), 0xD4D4D4D4);
    EXPECT_TRUE(h.Answered(0xD4D4D4D4)) << "the half-open handshakes still hold their places";

    // Rooms are counted per address: leaving and coming back with a new connection does not
    // make room for more.
    second.Send(proto::CreateRoom{"AROOM1", 2, 60000});
    ASSERT_TRUE(second.Expect<proto::RoomJoined>());
    second.Send(proto::LeaveRoom{});
    third.Send(proto::CreateRoom{"AROOM2", 2, 60000});
    ASSERT_TRUE(third.Expect<proto::RoomJoined>());
    third.Send(proto::LeaveRoom{});
    ASSERT_TRUE(third.Expect<proto::RoomLeft>());
    // This client has no room of its own; only the two rooms left behind by others at the same
    // address can cause the refusal.
    fifth.Send(proto::CreateRoom{"AROOM3", 2, 60000});
    auto f = fifth.Expect<proto::RoomFailed>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, proto::Code::TooManyFromYourAddress) << f->reason;
}

TEST(HostileClient, AFullServerSaysSoBeforeDropping) {
    server::Limits l = Tight();
    l.maxClients = 2;
    ServerThread server(l);
    RawClient a, b, c;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    // The server has to let this connection in beyond its two clients, or it could not tell the
    // third one why it is turned away.
    ASSERT_TRUE(c.Connect(server.Port(), false));
    auto r = c.Expect<proto::Refused>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, proto::Code::ServerFull);
    EXPECT_TRUE(c.WaitDisconnected());
}

// What rooms keep for later joiners has budgets: per room and per address they are limits (the
// sender is dropped), for buffered calls and creations alike; the node's is not the sender's
// fault, so its call is relayed, not kept.
TEST(HostileClient, KeptDataStaysWithinItsBudgets) {
    // 30 characters stay below the 32-byte text limit, so only the budgets for kept data can
    // refuse these calls.
    const std::vector<proto::Value> args{proto::Value::Text(std::string(30, 'k'))};
    auto buffered = [&](int) { return proto::Call{0, 7, proto::Target::OthersBuffered, "Keep", args}; };
    // A buffered call or a creation, each kept as about 110 bytes.
    auto keep = [&](RawClient& c, proto::Actor self, bool objects, int i) {
        if (objects)
            c.Send(proto::Create{0, proto::MakeObjectId(self, std::uint32_t(i + 1)),
                                 "Things/" + std::string(25, 'k'), 0, 0, 0, 0});
        else
            c.Send(buffered(i));
    };
    // A value of 1 << 20 puts a budget out of reach, which leaves one in force per case. With 600
    // per room, five items of about 110 bytes fit (550) and the sixth does not (660).
    struct Case {
        const char* what;
        bool objects;
        std::size_t perRoom, perAddress, node;
        proto::Code code;
    } cases[] = {
        {"a room's budget", false, 600, 1 << 20, 1 << 20, proto::Code::LimitReached},
        {"an address's budget, over two rooms", false, 1 << 20, 900, 1 << 20,
         proto::Code::TooManyFromYourAddress},
        {"a room's budget, by objects", true, 600, 1 << 20, 1 << 20, proto::Code::LimitReached},
        {"an address's budget, by objects in two rooms", true, 1 << 20, 900, 1 << 20,
         proto::Code::TooManyFromYourAddress},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        server::Limits l = Tight();
        l.maxKeptBytesPerRoom = k.perRoom;
        l.maxKeptBytesPerAddress = k.perAddress;
        l.maxKeptBytes = k.node;
        l.maxRoomsPerClient = 4;
        ServerThread server(l);
        RawClient other, bad;
        ASSERT_TRUE(other.Connect(server.Port()) && bad.Connect(server.Port()));
        auto first = other.Create("KEEP1", 4);
        ASSERT_TRUE(first);
        // Four items come to about 440 bytes: within the room's 600, so this client is not
        // dropped, yet a good part of the address's 900.
        for (int i = 0; i < 4; ++i) keep(other, first->self, k.objects, i);
        auto second = bad.Create("KEEP2", 4);
        ASSERT_TRUE(second);
        // Eight items are as many as the count limits allow, so a refusal must come from the
        // bytes. Over two rooms, 440 + 4 * 110 = 880 still fits in 900 and the fifth item, at 990,
        // does not.
        for (int i = 0; i < 8; ++i) keep(bad, second->self, k.objects, i);
        auto r = bad.Expect<proto::Refused>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code, k.code) << r->reason;
        EXPECT_TRUE(bad.WaitDisconnected());
    }

    // The node's budget: the call still reaches the room, its sender is told and plays on, and
    // a later player gets what was kept.
    server::Limits l = Tight();
    // Room for about three calls of 110 bytes: 330 fits, 440 does not. Six are sent, so some are
    // kept and some are only relayed.
    l.maxKeptBytes = 400;
    ServerThread server(l);
    RawClient a, b, late;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()) && late.Connect(server.Port()));
    ASSERT_TRUE(a.Create("FULLNODE", 4));
    ASSERT_TRUE(b.Join("FULLNODE"));
    for (int i = 0; i < 6; ++i) a.Send(buffered(i));
    auto notKept = a.Expect<proto::CallNotKept>();
    ASSERT_TRUE(notKept);
    EXPECT_EQ(notKept->method, "Keep");
    EXPECT_FALSE(notKept->reason.empty());
    // All six arrive, whether kept or not: the budget decides about storage, not about delivery.
    EXPECT_EQ(b.Collect<proto::Call>(300ms).size(), 6u);
    EXPECT_FALSE(a.Disconnected());
    ASSERT_TRUE(late.Join("FULLNODE"));
    auto kept = late.Collect<proto::Call>(300ms);
    // Bounds instead of an exact count, because the size of a kept call is only roughly known
    // here.
    EXPECT_GE(kept.size(), 1u);
    EXPECT_LT(kept.size(), 6u);
}
