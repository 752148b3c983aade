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
        proto::DropBuffered{proto::MakeObjectId(2, 3)},
        proto::Reclaim{"5f0c2a9e7d1b3c44"},
        proto::Welcome{"node-a"},
        proto::Refused{proto::Code::RateLimited, "slow down"},
        proto::LobbyJoined{},
        proto::LobbyLeft{},
        proto::RoomList{{{"XYZZY", 2, 2, false}}, 7, 4, true, {"111ABCDE", "GONE"}, 5000},
        proto::RoomJoined{"ABCDE", 2, 1, 2, false, {1, 2}, "5f0c2a9e7d1b3c44"},
        proto::RoomFailed{true, proto::Code::RoomExists, "taken"},
        proto::RoomLeft{},
        proto::PlayerEntered{2},
        proto::PlayerLeft{1},
        proto::MasterChanged{2},
        proto::Redirect{"127.0.0.1", 7351, "ABCDE"},
        proto::Status{"node-a", 3, 6, 4, "players=6 rooms=3"},
        proto::CallNotKept{7, "ImInGame", proto::Code::LimitReached, "the node keeps no more"},
        proto::Reclaimed{true,
                         {{1, 1, proto::Target::Settled, "SendCrystalsToPlayer", {proto::Value::Int(2)}}}},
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
    // Ties the list to the variant: a message type added without a sample here fails the test.
    ASSERT_EQ(all.size(), std::variant_size_v<proto::Message>);
    for (auto& m : all) {
        auto bytes = proto::Encode(m);
        proto::Message back;
        std::string error;
        ASSERT_TRUE(proto::Decode(bytes, back, error)) << proto::TypeName(proto::TypeOf(m)) << ": " << error;
        EXPECT_EQ(back.index(), m.index());
        // Encoding the decoded message again and comparing bytes checks every field that is on the
        // wire, without needing a comparison for each message type.
        EXPECT_EQ(proto::Encode(back), bytes) << proto::TypeName(proto::TypeOf(m));
    }
    // Equal bytes would not reveal a field that the encoder leaves out, so the call's arguments,
    // one of each kind listed above, are also compared as values.
    auto call = *std::get_if<proto::Call>(&*std::find_if(
        all.begin(), all.end(), [](auto& m) { return std::holds_alternative<proto::Call>(m); }));
    proto::Message back;
    std::string error;
    ASSERT_TRUE(proto::Decode(proto::Encode(call), back, error));
    EXPECT_EQ(std::get<proto::Call>(back).args, call.args);
    // The owner is part of an id built by MakeObjectId; a plain small id such as 5 belongs to no
    // player and gives 0.
    EXPECT_EQ(proto::OwnerOf(call.object), 1);
    EXPECT_EQ(proto::OwnerOf(5), 0);
}

TEST(Protocol, RefusesBadBytesAndSaysWhat) {
    auto call = proto::Encode(proto::Call{0, 1, proto::Target::Others, "M", {proto::Value::Text("abc")}});
    // 64 bytes is the longest name the encoder lets through, so the packet that is too long has to
    // be made by hand from this one.
    auto longName = proto::Encode(proto::JoinRoom{std::string(64, 'x')});
    longName[1] = 65;  // claims 65 bytes
    // The extra byte makes the claimed length true. Without it the packet would also end early,
    // and the refusal would not prove that the limit is checked.
    longName.push_back('x');
    auto manyArgs = proto::Encode(proto::Call{0, 1, proto::Target::Others, "M", {}});
    // Changes the argument count at the end of the packet from 0 to 17, one over the limit. No
    // arguments follow, so the decoder has to refuse the count before it tries to read them.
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
             // Works on a copy, because call itself must stay a good packet for the other cases.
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
        // Looks for a fragment, so the rest of the error text may change without breaking the
        // test.
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
    }
}

TEST(Protocol, StreamsReadWhatWasWrittenAndNothingElse) {
    proto::StreamWriter w;
    w.Int(3);
    w.Float(0.25f);
    w.Bool(true);
    // The reader takes values in the order they were written and by the same types; a wrong type
    // or a read too many is what the checks below provoke.
    proto::StreamReader r(w.Bytes());
    EXPECT_EQ(r.Int(), 3);
    EXPECT_FLOAT_EQ(r.Float(), 0.25f);
    EXPECT_TRUE(r.Bool());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.AtEnd());
    // A failed read returns 0, which is also a valid value, so only ok() tells the two apart.
    EXPECT_EQ(r.Int(), 0);  // past the end
    EXPECT_FALSE(r.ok());
    // A new reader over the same bytes, since the one above has already failed.
    proto::StreamReader wrong(w.Bytes());
    EXPECT_FLOAT_EQ(wrong.Float(), 0);  // an int where a float was expected
    EXPECT_FALSE(wrong.ok());
}

TEST(Protocol, TheInPlaceStateCheckAgreesWithTheDecoder) {
    // The relay checks state packets without decoding them; it must accept exactly what the
    // decoder accepts and see the same objects. Every cut of a good packet, limits and
    // trailing bytes are tried.
    // The encoder refuses packets over the limits, so those are made from ones at the limits.
    std::vector<std::uint8_t> atLimit(proto::kMaxStreamBytes, 7);
    // The same id in every entry is allowed: the check has to report it 64 times and not merge the
    // repeats.
    std::vector<proto::StateEntry> many(proto::kMaxStreamEntries, proto::StateEntry{1001, {1}});
    auto big = proto::Encode(proto::State{1, {{5, atLimit}}});
    // One more state byte to go with the length raised below, so the packet is whole and only over
    // the limit.
    big.push_back(7);
    // Lengths are stored low byte first: 512 is 00 02, so adding 1 to the low byte gives 01 02,
    // which is 513.
    big[9] = std::uint8_t(big[9] + 1);  // the entry's length: type, sender, count, id come first
    auto tooMany = proto::Encode(proto::State{1, many});
    // Raises the low byte of the entry count from 64 to 65.
    tooMany[3] = std::uint8_t(tooMany[3] + 1);
    // The 65th entry by hand, low bytes first: id 1001 (e9 03 00 00), length 1 (01 00) and one
    // state byte.
    for (std::uint8_t b : {0xe9, 0x03, 0x00, 0x00, 0x01, 0x00, 0x01}) tooMany.push_back(b);
    for (auto* over : {&big, &tooMany}) {
        proto::Message m;
        std::string error;
        // Makes sure both packets are refused for their limit and not for a slip in building them,
        // or the comparison below would prove less than it seems to.
        ASSERT_FALSE(proto::Decode(*over, m, error));
        EXPECT_NE(error.find(over == &big ? "longer than 512" : "too many state entries"), std::string::npos)
            << error;
    }
    std::vector<std::vector<std::uint8_t>> packets;
    // The middle entry has no state, and its id has four different bytes, so reading them in the
    // wrong order would show.
    auto good = proto::Encode(proto::State{2, {{1001, {1, 2, 3}}, {0x01020304, {}}, {7, {9}}}});
    // Runs from the empty packet up to and including the whole one.
    for (std::size_t n = 0; n <= good.size(); ++n) packets.emplace_back(good.begin(), good.begin() + long(n));
    auto longer = good;
    longer.push_back(0);
    packets.push_back(longer);
    packets.push_back(proto::Encode(proto::State{1, {}}));
    packets.push_back(proto::Encode(proto::State{1, {{5, atLimit}}}));
    packets.push_back(big);
    packets.push_back(proto::Encode(proto::State{1, many}));
    packets.push_back(tooMany);
    // A good packet of another type: Decode accepts it, but the state check must not.
    packets.push_back(proto::Encode(proto::Call{1, 5, proto::Target::Others, "Count", {}}));
    for (auto& p : packets) {
        proto::Message m;
        std::string decodeError, peekError;
        std::vector<proto::ObjectId> ids;
        // Both parts are needed, since for this test a message that decodes but is not a State
        // counts as refused.
        bool decoded = proto::Decode(p, m, decodeError) && std::holds_alternative<proto::State>(m);
        ASSERT_EQ(proto::PeekState(p, ids, peekError), decoded) << p.size() << " bytes: " << decodeError;
        if (!decoded) {
            EXPECT_FALSE(peekError.empty());
            continue;
        }
        std::vector<proto::ObjectId> want;
        // Keeps order and repeats, so ids must match entry for entry.
        for (auto& e : std::get<proto::State>(m).entries) want.push_back(e.object);
        EXPECT_EQ(ids, want);
    }
}

TEST(Protocol, TheEncoderRefusesWhatDoesNotFitAndSendsNothing) {
    // Every length-prefixed field at its limit goes out; one byte or item more is refused
    // whole with the field named, never cut or wrapped (a 16-bit length of a 70,000-byte text
    // would garble every field after it).
    using namespace proto;
    auto text = [](std::size_t n) { return std::string(n, 'x'); };
    std::vector<RoomInfo> rooms(kMaxListItems, RoomInfo{"R", 1, 2, true});
    std::vector<Actor> players(kMaxListItems, 1);
    std::vector<Value> args(kMaxArgs, Value::Int(1));
    std::vector<StateEntry> entries(kMaxStreamEntries, StateEntry{1, {1}});
    std::vector<std::uint8_t> state(kMaxStreamBytes, 7);
    // Takes its argument by value and repeats the last item, giving a list one over the limit
    // while the original stays at it.
    auto more = [](auto v) {
        v.push_back(v.back());
        return v;
    };
    // Each case pairs a message at or within a limit with one beyond it. The sizes above 65,535
    // are those a 16-bit length would wrap: 65,536 becomes 0, which would pass as a short text,
    // and 70,000 becomes 4,464.
    struct Case {
        Message fits, over;
        const char* says;
    } cases[] = {
        {Hello{text(kMaxNameBytes)}, Hello{text(kMaxNameBytes + 1)}, "application id is 65 bytes"},
        {CreateRoom{text(64), 2, 0}, CreateRoom{text(65), 2, 0}, "room name is 65 bytes, at most 64"},
        {JoinRoom{text(64)}, JoinRoom{text(70000)}, "room name is 70000 bytes"},
        {Welcome{text(64)}, Welcome{text(65)}, "node name"},
        {Refused{Code::TooLarge, text(kMaxTextBytes)}, Refused{Code::TooLarge, text(kMaxTextBytes + 1)},
         "reason is 1025 bytes"},
        {RoomList{rooms, 1, 1, false, {}, 0}, RoomList{more(rooms), 1, 1, false, {}, 0},
         "4097 rooms, at most 4096"},
        {RoomList{{{text(64), 1, 2, true}}, 0, 0, false, {}, 0},
         RoomList{{{text(65), 1, 2, true}}, 0, 0, false, {}, 0}, "room name"},
        {RoomList{{}, 0, 0, true, {text(64)}, 0}, RoomList{{}, 0, 0, true, {text(65)}, 0}, "room name"},
        {RoomJoined{"R", 1, 1, 2, true, players, ""}, RoomJoined{"R", 1, 1, 2, true, more(players), ""},
         "players"},
        {RoomFailed{true, Code::RoomExists, text(1024)}, RoomFailed{true, Code::RoomExists, text(65536)},
         "reason is 65536 bytes"},
        {Redirect{text(kMaxPathBytes), 1, "R"}, Redirect{text(kMaxPathBytes + 1), 1, "R"}, "host is 129"},
        {Redirect{"h", 1, text(64)}, Redirect{"h", 1, text(65)}, "room name"},
        {Status{text(64), 0, 0, 0, {}}, Status{text(65), 0, 0, 0, {}}, "node name"},
        {Call{0, 1, Target::Others, text(64), {}}, Call{0, 1, Target::Others, text(65), {}}, "method name"},
        {Call{0, 1, Target::Others, "M", args}, Call{0, 1, Target::Others, "M", more(args)}, "17 arguments"},
        {Call{0, 1, Target::Others, "M", {Value::Text(text(kMaxTextBytes))}},
         Call{0, 1, Target::Others, "M", {Value::Int(1), Value::Text(text(70000))}},
         "text argument is 70000 bytes"},
        {Call{0, 1, Target::Settled, "M", {}}, Call{0, 1, Target(4), "M", {}}, "unknown call target"},
        {Call{0, 1, Target::Others, "M", {Value::Player(2)}},
         Call{0, 1, Target::Others, "M", {Value{Value::Kind(9), 0, 0, {}}}}, "unknown argument type"},
        {Create{0, 1, text(kMaxPathBytes)}, Create{0, 1, text(kMaxPathBytes + 1)}, "template path"},
        {State{1, entries}, State{1, more(entries)}, "65 state entries"},
        {State{1, {{1, state}}}, State{1, {{1, {}}, {2, more(state)}}}, "state of one object is 513 bytes"},
        {State{1, {{1, {}}}}, State{1, {{1, std::vector<std::uint8_t>(70000, 1)}}}, "70000 bytes"},
    };
    for (auto& k : cases) {
        // Starts with leftover bytes: Encode has to replace them, as the packet would not decode
        // with them in front.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string error;
        ASSERT_TRUE(Encode(k.fits, bytes, error)) << k.says << ": " << error;
        Message back;
        ASSERT_TRUE(Decode(bytes, back, error)) << k.says << ": " << error;
        EXPECT_EQ(Encode(back), bytes) << k.says;

        // Filled again so that the empty check below shows that a refusal clears the buffer and
        // leaves no old or partial packet to send.
        bytes = {1, 2, 3};
        // Cleared so that the text searched below can only come from this call.
        error.clear();
        EXPECT_FALSE(Encode(k.over, bytes, error)) << k.says;
        EXPECT_TRUE(bytes.empty()) << k.says;
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
        EXPECT_EQ(error.rfind(TypeName(TypeOf(k.over)), 0), 0u) << error;  // names the message first
        try {
            // This form has no error argument and reports by throwing, so reaching the next line
            // is itself the failure.
            Encode(k.over);
            ADD_FAILURE() << "no EncodeError: " << k.says;
        } catch (const EncodeError& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
        }
    }
}
