// The wire codec: every message survives a round trip, and the decoder refuses whatever is
// short, long, over a limit or unknown, saying what.
#include <gtest/gtest.h>

#include "protocol/Protocol.h"

TEST(Protocol, EveryMessageRoundTrips) {
    std::vector<proto::Message> all = {
        proto::Hello{"spinshot", proto::kProtocolVersion},
        proto::JoinLobby{},
        proto::LeaveLobby{},
        proto::CreateRoom{"ABCDE", 2, 1500},
        proto::JoinRoom{"ABCDE"},
        proto::LeaveRoom{},
        proto::SetRoomOpen{false},
        proto::StatusRequest{},
        proto::Welcome{"node-a"},
        proto::Refused{proto::Code::RateLimited, "slow down"},
        proto::LobbyJoined{},
        proto::LobbyLeft{},
        proto::RoomList{{{"111ABCDE", 1, 2, true}, {"XYZZY", 2, 2, false}}, 7, 4},
        proto::RoomJoined{"ABCDE", 2, 1, 2, false, {1, 2}},
        proto::RoomFailed{true, proto::Code::RoomExists, "taken"},
        proto::RoomLeft{},
        proto::PlayerEntered{2},
        proto::PlayerLeft{1},
        proto::MasterChanged{2},
        proto::Redirect{"127.0.0.1", 7351, "ABCDE"},
        proto::Status{"node-a", 3, 6, 4},
        proto::Call{1,
                    proto::MakeObjectId(1, 9),
                    proto::Target::OthersBuffered,
                    "Initialize",
                    {proto::Value::Int(-5), proto::Value::Float(2.5f), proto::Value::Text("héllo"),
                     proto::Value::Player(2)}},
        proto::Create{2, proto::MakeObjectId(2, 1), "Planets/Planet1", 1.5f, -2, 0, 180},
        proto::Remove{2, proto::MakeObjectId(2, 1)},
        proto::State{1, {{5, {1, 2, 3}}, {proto::MakeObjectId(1, 2), {}}}},
    };
    ASSERT_EQ(all.size(), std::variant_size_v<proto::Message>);
    for (auto& m : all) {
        auto bytes = proto::Encode(m);
        proto::Message back;
        std::string error;
        ASSERT_TRUE(proto::Decode(bytes, back, error)) << proto::TypeName(proto::TypeOf(m)) << ": " << error;
        EXPECT_EQ(back.index(), m.index());
        EXPECT_EQ(proto::Encode(back), bytes) << proto::TypeName(proto::TypeOf(m));
    }
    auto call = std::get<proto::Call>(all[21]);
    proto::Message back;
    std::string error;
    ASSERT_TRUE(proto::Decode(proto::Encode(call), back, error));
    EXPECT_EQ(std::get<proto::Call>(back).args, call.args);
    EXPECT_EQ(proto::OwnerOf(call.object), 1);
    EXPECT_EQ(proto::OwnerOf(5), 0);
}

TEST(Protocol, RefusesBadBytesAndSaysWhat) {
    auto call = proto::Encode(proto::Call{0, 1, proto::Target::Others, "M", {proto::Value::Text("abc")}});
    auto longName = proto::Encode(proto::JoinRoom{std::string(64, 'x')});
    longName[1] = 65;  // claims 65 bytes
    longName.push_back('x');
    auto manyArgs = proto::Encode(proto::Call{0, 1, proto::Target::Others, "M", {}});
    manyArgs[manyArgs.size() - 2] = 17;
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {{}, "empty"},
        {{0}, "unknown message type"},
        {{200}, "unknown message type"},
        {std::vector<std::uint8_t>(call.begin(), call.end() - 1), "ends early"},
        {[&] {
             auto b = call;
             b.push_back(1);
             return b;
         }(),
         "bytes after the end"},
        {longName, "longer than 64"},
        {manyArgs, "too many arguments"},
        {{std::uint8_t(proto::TypeOf(proto::SetRoomOpen{})), 2}, "neither 0 nor 1"},
    };
    for (auto& k : cases) {
        proto::Message m;
        std::string error;
        EXPECT_FALSE(proto::Decode(k.bytes, m, error)) << k.says;
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
    }
}

TEST(Protocol, StreamsReadWhatWasWrittenAndNothingElse) {
    proto::StreamWriter w;
    w.Int(3);
    w.Float(0.25f);
    w.Bool(true);
    proto::StreamReader r(w.Bytes());
    EXPECT_EQ(r.Int(), 3);
    EXPECT_FLOAT_EQ(r.Float(), 0.25f);
    EXPECT_TRUE(r.Bool());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(r.Int(), 0);  // past the end
    EXPECT_FALSE(r.ok());
    proto::StreamReader wrong(w.Bytes());
    EXPECT_FLOAT_EQ(wrong.Float(), 0);  // an int where a float was expected
    EXPECT_FALSE(wrong.ok());
}

TEST(Protocol, TheInPlaceStateCheckAgreesWithTheDecoder) {
    // The relay checks state packets without decoding them; it must accept exactly what the
    // decoder accepts and see the same objects. Every cut of a good packet, limits and
    // trailing bytes are tried.
    std::vector<std::uint8_t> big(proto::kMaxStreamBytes + 1, 7);
    std::vector<proto::StateEntry> many(proto::kMaxStreamEntries + 1, proto::StateEntry{1001, {1}});
    std::vector<std::vector<std::uint8_t>> packets;
    auto good = proto::Encode(proto::State{2, {{1001, {1, 2, 3}}, {0x01020304, {}}, {7, {9}}}});
    for (std::size_t n = 0; n <= good.size(); ++n) packets.emplace_back(good.begin(), good.begin() + long(n));
    auto longer = good;
    longer.push_back(0);
    packets.push_back(longer);
    packets.push_back(proto::Encode(proto::State{1, {}}));
    packets.push_back(proto::Encode(proto::State{1, {{5, big}}}));
    packets.push_back(proto::Encode(proto::State{1, many}));
    packets.push_back(proto::Encode(proto::State{1, {many.begin(), many.end() - 1}}));
    packets.push_back(proto::Encode(proto::Call{1, 5, proto::Target::Others, "Count", {}}));
    for (auto& p : packets) {
        proto::Message m;
        std::string decodeError, peekError;
        std::vector<proto::ObjectId> ids;
        bool decoded = proto::Decode(p, m, decodeError) && std::holds_alternative<proto::State>(m);
        ASSERT_EQ(proto::PeekState(p, ids, peekError), decoded) << p.size() << " bytes: " << decodeError;
        if (!decoded) {
            EXPECT_FALSE(peekError.empty());
            continue;
        }
        std::vector<proto::ObjectId> want;
        for (auto& e : std::get<proto::State>(m).entries) want.push_back(e.object);
        EXPECT_EQ(ids, want);
    }
}
