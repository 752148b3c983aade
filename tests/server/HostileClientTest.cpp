// Clients that break the rules: each is told why and dropped, and the room it was in plays
// on. Also the refusals at the door (application, version, no Hello) and silent clients.
#include <gtest/gtest.h>

#include "NetFixtures.h"

using namespace nettest;

namespace {

// Limits low enough for a case to cross with a handful of messages: 9 buffered calls against 8,
// 100 bytes of text against 32, a 2000-byte packet against 512. The time-outs are short as well,
// well under the waits the tests allow.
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
    // n marks the call, so one left over from an earlier case can't be taken for this one.
    a.Send(CallOf("StillHere", proto::Target::Others, {proto::Value::Int(n)}));
    bool got = WaitFor([&] {
        // Takes everything already received, stepping over calls the misbehaving player got
        // through before it was dropped, such as the first "Buf" calls. WaitFor comes back for
        // more if the right one hasn't arrived.
        while (auto c = b.Expect<proto::Call>(0ms))
            if (c->method == "StillHere" && c->args.at(0).i == n) return true;
        return false;
    });
    EXPECT_TRUE(got) << "the room stopped after case " << n;
}

}  // namespace

TEST(HostileClient, IsDroppedWithAReasonWhileTheRoomPlaysOn) {
    ServerThread server(Tight());
    RawClient a, b;
    ASSERT_TRUE(a.Connect(server.Port()) && b.Connect(server.Port()));
    ASSERT_TRUE(a.Create("HOST1", 0, 0));
    // a is actor 1 and b actor 2 from here on, and both stay throughout. The cases below rely on
    // it: ids made with owner 1 are a's, and the third player isn't the master.
    ASSERT_TRUE(b.Join("HOST1"));

    auto truncated = Bytes(CallOf("Cut", proto::Target::Others, {proto::Value::Int(1)}));
    // An Int argument ends the packet with four value bytes; cutting two leaves half a number.
    truncated.resize(truncated.size() - 2);
    auto trailing = Bytes(proto::LeaveLobby{});
    trailing.push_back(0);
    auto badKind = Bytes(CallOf("Kind", proto::Target::Others, {proto::Value::Int(1)}));
    badKind[badKind.size() - 5] = 9;  // the argument's type byte
    auto badTarget = Bytes(CallOf("T", proto::Target::Others));
    // Byte 7 is the target: the type takes byte 0, the sender 1 to 2 and the object id 3 to 6. It
    // is patched after encoding, because the encoder refuses an unknown target.
    badTarget[7] = 5;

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
             // 100 bytes fit the codec's own limit of 1024, so the packet encodes and it is the
             // server's limit of 32 that refuses it.
             c.Send(CallOf("Say", proto::Target::Others, {proto::Value::Text(std::string(100, 'x'))}));
         },
         proto::Code::TooLarge},
        {"creates in another player's id space",
         [](RawClient& c) {
             c.Send(proto::Create{0, proto::MakeObjectId(1, 3), "Things/Mover", 0, 0, 0, 0});
         },
         proto::Code::NotAllowed},
        {"streams another player's object",
         [](RawClient& c) {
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
             // Connect has already sent the first Hello, so even a correct one is out of place
             // here.
             c.Send(proto::Hello{"spinshot", proto::kProtocolVersion});
         },
         proto::Code::NotAllowed},
        {"a server's message", [](RawClient& c) { c.Send(proto::Welcome{"me"}); }, proto::Code::NotAllowed},
        {"closes a room it is not master of", [](RawClient& c) { c.Send(proto::SetRoomOpen{false}); },
         proto::Code::NotAllowed},
        {"too many buffered calls",
         [](RawClient& c) {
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
             // 60 messages may come in a burst and 50 a second after that, so 200 would have to be
             // spread over nearly three seconds to pass.
             for (int i = 0; i < 200; ++i) c.Send(proto::JoinLobby{});
         },
         proto::Code::RateLimited},
    };
    int n = 0;
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        RawClient bad;
        ASSERT_TRUE(bad.Connect(server.Port()));
        auto joined = bad.Join("HOST1");
        ASSERT_TRUE(joined);
        // The object-limit case must use its own id space.
        if (std::string(k.what) == "too many objects") {
            // Ids are tied to the actor number that Join returned, which isn't known when the
            // table is built. With another player's number the first Create would be refused as
            // NotAllowed, instead of the ninth as LimitReached.
            for (std::uint32_t i = 1; i <= 9; ++i)
                bad.Send(proto::Create{0, proto::MakeObjectId(joined->self, i), "Things/Mover", 0, 0, 0, 0});
        } else {
            k.misbehave(bad);
        }
        auto refused = bad.Expect<proto::Refused>();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, k.code) << refused->reason;
        EXPECT_FALSE(refused->reason.empty());
        EXPECT_TRUE(bad.WaitDisconnected());
        // The code arrives twice, in the Refused message and as the disconnect's data, and the two
        // have to agree.
        EXPECT_EQ(bad.DisconnectData(), std::uint32_t(k.code));
        ExpectRoomPlaysOn(a, b, n++);
    }
    // What the dropped players left behind went with them: a newcomer sees no objects.
    RawClient late;
    ASSERT_TRUE(late.Connect(server.Port()));
    ASSERT_TRUE(late.Join("HOST1"));
    // Drain gathers whatever the server replays to a newcomer; the zero waits below then look at
    // what has come in. Without it the lists could be empty just because nothing had arrived yet.
    late.Drain(200ms);
    EXPECT_TRUE(late.Collect<proto::Create>(0ms).empty());
    EXPECT_TRUE(late.Collect<proto::Call>(0ms).empty());
}

TEST(HostileClient, IsRefusedAtTheDoor) {
    ServerThread server(Tight());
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
        // false keeps Connect from sending its own Hello, so the one under test is the first.
        ASSERT_TRUE(c.Connect(server.Port(), false));
        c.Send(proto::Hello{k.app, k.version});
        auto r = c.Expect<proto::Refused>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code, k.code);
        EXPECT_NE(r->reason.find(k.code == proto::Code::WrongApplication ? "othergame" : "version"),
                  std::string::npos)
            << r->reason;
        EXPECT_TRUE(c.WaitDisconnected());
    }
    // Rooms before Hello, and no Hello at all.
    RawClient early, mute;
    ASSERT_TRUE(early.Connect(server.Port(), false));
    ASSERT_TRUE(mute.Connect(server.Port(), false));
    early.Send(proto::CreateRoom{"EARLY", 2, 0});
    auto r = early.Expect<proto::Refused>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, proto::Code::NotAllowed);
    // mute has been silent since it connected; helloTimeoutMs is 300, so two seconds leave ample
    // slack.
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
    EXPECT_EQ(left->actor, 2);
    // One live room per client: a second one is refused until the first has ended.
    RawClient c;
    ASSERT_TRUE(c.Connect(server.Port()));
    // KEEP1 outlives its last player by 300 ms and still counts against c's limit of one room in
    // that time, which is when the create for KEEP2 arrives.
    ASSERT_TRUE(c.Create("KEEP1", 2, 300));
    c.Send(proto::LeaveRoom{});
    c.Send(proto::CreateRoom{"KEEP2", 2, 0});
    auto f = c.Expect<proto::RoomFailed>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, proto::Code::LimitReached);
    EXPECT_TRUE(WaitFor(
        [&] {
            // Refusals are expected until KEEP1 is gone. The 100 ms wait for each answer spaces
            // the attempts to about ten a second, well under the 50 allowed.
            c.Send(proto::CreateRoom{"KEEP2", 2, 0});
            return c.Expect<proto::RoomJoined>(100ms).has_value();
        },
        2000ms));
}
