// Encoding and decoding of the room service's messages. Each message type has one Fields
// function that lists its fields in wire order; the same function drives both directions, so
// the encoder and the decoder cannot drift apart.
#include "protocol/Protocol.h"

#include <cstring>
#include <type_traits>

namespace proto {

namespace {

// Collects one message's bytes, low byte first. The first failure sticks: later writers may still
// append after it, but Encode throws the whole buffer away once ok() is false, so no caller has to
// stop at once.
class Out {
  public:
    std::vector<std::uint8_t> bytes;
    // The first field that does not fit; the message is then not sent at all, since the other
    // side would refuse it whole (or, past 16 bits, misread every field after it).
    std::string error;
    bool ok() const { return error.empty(); }
    void Fail(std::string why) {
        if (error.empty()) error = std::move(why);
    }
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        U8(std::uint8_t(v));
        U8(std::uint8_t(v >> 8));
    }
    // Built from two U16 halves, low half first, so 0x01020304 goes out as 04 03 02 01 whatever
    // the host's byte order.
    void U32(std::uint32_t v) {
        U16(std::uint16_t(v));
        U16(std::uint16_t(v >> 16));
    }
    // Copies the bit pattern rather than converting the number, so the receiver gets the same
    // float back, fractions included.
    void F32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    // The limit is tested on the full size before the cast to 16 bits; a size of 65537 would
    // otherwise be announced as 1 and the receiver would misread everything behind it. When over
    // the limit, neither length nor data is written.
    void Bytes(const std::vector<std::uint8_t>& b, std::size_t limit) {
        if (b.size() > limit)
            return Fail("state of one object is " + std::to_string(b.size()) + " bytes, at most " +
                        std::to_string(limit));
        U16(std::uint16_t(b.size()));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    void Text(const std::string& s, std::size_t limit, const char* what) {
        if (s.size() > limit)
            return Fail(std::string(what) + " is " + std::to_string(s.size()) + " bytes, at most " +
                        std::to_string(limit));
        U16(std::uint16_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // Writes the 16-bit count that precedes a list's elements. On false nothing was written and
    // the caller must not write the elements either.
    bool Count(std::size_t n, std::size_t limit, const char* what) {
        if (n > limit) {
            Fail(std::to_string(n) + " " + what + ", at most " + std::to_string(limit));
            return false;
        }
        U16(std::uint16_t(n));
        return true;
    }
};

// Every length and count travels in 16 bits.
static_assert(kMaxNameBytes <= 0xffff && kMaxPathBytes <= 0xffff && kMaxTextBytes <= 0xffff &&
              kMaxArgs <= 0xffff && kMaxListItems <= 0xffff && kMaxStreamEntries <= 0xffff &&
              kMaxStreamBytes <= 0xffff);

// Reads a message from a borrowed span, which must outlive the reader. The first error sticks:
// Need then refuses each further read, so numbers come back as 0 and texts as empty. That lets a
// Fields function run to its end without checking after each field; Decode looks at ok() once
// afterwards.
class In {
  public:
    explicit In(std::span<const std::uint8_t> b) : b_(b) {}
    std::string error;
    bool ok() const { return error.empty(); }
    void Fail(std::string why) {
        if (error.empty()) error = std::move(why);
    }
    bool Need(std::size_t n) {
        if (!ok()) return false;
        // pos_ moves only after a successful Need, so it never passes the size and this
        // subtraction cannot wrap. Comparing what remains, rather than pos_ + n, also rules out
        // overflow in a sum.
        if (b_.size() - pos_ < n) {
            Fail("message ends early");
            return false;
        }
        return true;
    }
    std::uint8_t U8() {
        if (!Need(1)) return 0;
        return b_[pos_++];
    }
    // Takes both bytes or neither: with one byte left it fails and leaves pos_ where it was. The
    // bytes 34 12 give 0x1234.
    std::uint16_t U16() {
        if (!Need(2)) return 0;
        std::uint16_t v = std::uint16_t(b_[pos_] | (b_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t U32() {
        // Two separate statements fix the order of the reads; as operands of one expression they
        // could be evaluated in either order and swap the halves.
        std::uint32_t lo = U16();
        std::uint32_t hi = U16();
        return lo | (hi << 16);
    }
    float F32() {
        std::uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // The announced length is checked twice: against the limit, then against the bytes that
    // remain, and only then is the string built. After an earlier error U16 gives 0, and Need(0)
    // still returns false, so the result is empty.
    std::string Text(std::size_t limit, const char* what) {
        std::size_t n = U16();
        if (n > limit) {
            Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes");
            return {};
        }
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    std::vector<std::uint8_t> Bytes(std::size_t limit) {
        std::size_t n = U16();
        if (n > limit) {
            Fail("state of one object longer than " + std::to_string(limit) + " bytes");
            return {};
        }
        if (!Need(n)) return {};
        std::vector<std::uint8_t> v(b_.begin() + std::ptrdiff_t(pos_), b_.begin() + std::ptrdiff_t(pos_ + n));
        pos_ += n;
        return v;
    }
    // Returns 0 after any error, including one from before this call, so a caller can size a loop
    // or a reservation by the result: it is at most limit.
    std::size_t Count(std::size_t limit, const char* what) {
        std::size_t n = U16();
        if (n > limit) Fail(std::string("too many ") + what);
        return ok() ? n : 0;
    }
    bool AtEnd() const { return pos_ == b_.size(); }
    // Steps over bytes without copying them, with the same bounds check as a read; PeekState uses
    // it to pass over object data.
    bool Skip(std::size_t n) {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

// One Fields overload per message: io is Out (encode) or In (decode).
template <class IO, class T>
void Num(IO& io, T& v) {
    // Picks the wire width from the field's C++ type, so changing a member's type in Protocol.h
    // changes the message format too. Single bytes cover bool and the one-byte enums. float is
    // singled out before the 32-bit case, where a cast would turn 1.5 into 1.
    if constexpr (std::is_same_v<IO, Out>) {
        if constexpr (sizeof(T) == 1)
            io.U8(std::uint8_t(v));
        else if constexpr (std::is_same_v<T, float>)
            io.F32(v);
        else if constexpr (sizeof(T) == 2)
            io.U16(std::uint16_t(v));
        else
            io.U32(std::uint32_t(v));
    } else {
        // A flag must be exactly 0 or 1, so each bool has one encoding; a 2 fails the message.
        if constexpr (std::is_same_v<T, bool>) {
            std::uint8_t b = io.U8();
            if (b > 1) io.Fail("flag is neither 0 nor 1");
            v = b == 1;
        } else if constexpr (std::is_enum_v<T>) {
            // Enums are read as one byte whatever their underlying type, and the value is not
            // range-checked here. ValueFields and Call's Fields check theirs afterwards; the
            // 16-bit Code must not be passed to Num directly.
            v = T(io.U8());
        } else if constexpr (sizeof(T) == 1)
            v = T(io.U8());
        else if constexpr (std::is_same_v<T, float>)
            v = io.F32();
        else if constexpr (sizeof(T) == 2)
            v = T(io.U16());
        else
            v = T(io.U32());
    }
}
template <class IO>
void Str(IO& io, std::string& s, std::size_t limit, const char* what) {
    if constexpr (std::is_same_v<IO, Out>) {
        io.Text(s, limit, what);
    } else {
        s = io.Text(limit, what);
    }
}

// The order of the lines is the wire order. With the type byte in front, appId "ab" and version 3
// become 01 02 00 61 62 03 00: type, length, text, version.
template <class IO>
void Fields(IO& io, Hello& m) {
    Str(io, m.appId, kMaxNameBytes, "application id");
    Num(io, m.version);
}
// A message without fields is its type byte alone; Decode refuses anything that follows it.
template <class IO>
void Fields(IO&, JoinLobby&) {}
template <class IO>
void Fields(IO&, LeaveLobby&) {}
template <class IO>
void Fields(IO& io, CreateRoom& m) {
    Str(io, m.name, kMaxNameBytes, "room name");
    Num(io, m.maxPlayers);
    Num(io, m.emptyTtlMs);
}
template <class IO>
void Fields(IO& io, JoinRoom& m) {
    Str(io, m.name, kMaxNameBytes, "room name");
}
template <class IO>
void Fields(IO&, LeaveRoom&) {}
template <class IO>
void Fields(IO& io, SetRoomOpen& m) {
    Num(io, m.open);
}
template <class IO>
void Fields(IO&, StatusRequest&) {}
template <class IO>
void Fields(IO& io, DropBuffered& m) {
    Num(io, m.object);
}
template <class IO>
void Fields(IO& io, Reclaim& m) {
    Str(io, m.seat, kMaxNameBytes, "seat");
}
template <class IO>
void Fields(IO& io, Welcome& m) {
    Str(io, m.node, kMaxNameBytes, "node name");
}
template <class IO>
void Fields(IO& io, Refused& m) {
    // Code is a 16-bit enum, and Num would write two bytes for it but read one back. Going through
    // a plain uint16_t keeps both directions at two bytes. When encoding, the assignment back
    // stores the same value. Unknown numbers are accepted and CodeName calls them "unknown".
    std::uint16_t c = std::uint16_t(m.code);
    Num(io, c);
    m.code = Code(c);
    Str(io, m.reason, kMaxTextBytes, "reason");
}
template <class IO>
void Fields(IO&, LobbyJoined&) {}
template <class IO>
void Fields(IO&, LobbyLeft&) {}
// Not a message of its own: RoomList's Fields calls this for each of its rooms, so no type byte
// precedes them.
template <class IO>
void Fields(IO& io, RoomInfo& r) {
    Str(io, r.name, kMaxNameBytes, "room name");
    Num(io, r.players);
    Num(io, r.maxPlayers);
    Num(io, r.open);
}
// A 16-bit count, then the elements through the callback, which handles either direction. Decoding
// replaces the vector's old content and reserves no more than limit elements, since Count returns
// 0 on error. Both loops stop at the first failure; a decoded list may then end in a half-filled
// element, but Decode reports the message as refused.
template <class IO, class T, class F>
void List(IO& io, std::vector<T>& v, std::size_t limit, const char* what, F&& each) {
    if constexpr (std::is_same_v<IO, Out>) {
        if (!io.Count(v.size(), limit, what)) return;
        for (std::size_t k = 0; k < v.size() && io.ok(); ++k) each(v[k]);
    } else {
        std::size_t n = io.Count(limit, what);
        v.clear();
        v.reserve(n);
        for (std::size_t k = 0; k < n && io.ok(); ++k) each(v.emplace_back());
    }
}
template <class IO>
void Fields(IO& io, RoomList& m) {
    List(io, m.rooms, kMaxListItems, "rooms", [&](RoomInfo& r) { Fields(io, r); });
    Num(io, m.playersOnline);
    Num(io, m.playersInRooms);
    Num(io, m.delta);
    List(io, m.removed, kMaxListItems, "removed rooms",
         [&](std::string& n) { Str(io, n, kMaxNameBytes, "room name"); });
    Num(io, m.roomCount);
}
template <class IO>
void Fields(IO& io, RoomJoined& m) {
    Str(io, m.name, kMaxNameBytes, "room name");
    Num(io, m.self);
    Num(io, m.master);
    Num(io, m.maxPlayers);
    Num(io, m.created);
    List(io, m.players, kMaxListItems, "players", [&](Actor& a) { Num(io, a); });
    Str(io, m.seat, kMaxNameBytes, "seat");
}
template <class IO>
void Fields(IO& io, RoomFailed& m) {
    Num(io, m.create);
    std::uint16_t c = std::uint16_t(m.code);
    Num(io, c);
    m.code = Code(c);
    Str(io, m.reason, kMaxTextBytes, "reason");
}
template <class IO>
void Fields(IO&, RoomLeft&) {}
template <class IO>
void Fields(IO& io, PlayerEntered& m) {
    Num(io, m.actor);
}
template <class IO>
void Fields(IO& io, PlayerLeft& m) {
    Num(io, m.actor);
}
template <class IO>
void Fields(IO& io, MasterChanged& m) {
    Num(io, m.actor);
}
template <class IO>
void Fields(IO& io, Redirect& m) {
    Str(io, m.host, kMaxPathBytes, "host");
    Num(io, m.port);
    Str(io, m.room, kMaxNameBytes, "room name");
}
template <class IO>
void Fields(IO& io, Status& m) {
    Str(io, m.node, kMaxNameBytes, "node name");
    Num(io, m.rooms);
    Num(io, m.players);
    Num(io, m.playersInRooms);
    Str(io, m.figures, kMaxTextBytes, "figures");
}
template <class IO>
void Fields(IO& io, CallNotKept& m) {
    Num(io, m.object);
    Str(io, m.method, kMaxNameBytes, "method name");
    std::uint16_t c = std::uint16_t(m.code);
    Num(io, c);
    m.code = Code(c);
    Str(io, m.reason, kMaxTextBytes, "reason");
}
// A kind byte, then just the member that kind uses: Int 5 is 01 05 00 00 00, Player 3 is 04 03 00.
// The check runs in both directions, so an unknown kind is neither sent nor accepted. Without it
// the switch would read no payload and the next argument would start at the wrong byte.
template <class IO>
void ValueFields(IO& io, Value& v) {
    Num(io, v.kind);
    if (v.kind < Value::Kind::Int || v.kind > Value::Kind::Player) {
        io.Fail("unknown argument type");
        return;
    }
    switch (v.kind) {
        case Value::Kind::Int:
            Num(io, v.i);
            break;
        case Value::Kind::Float:
            Num(io, v.f);
            break;
        case Value::Kind::Text:
            Str(io, v.s, kMaxTextBytes, "text argument");
            break;
        case Value::Kind::Player: {
            // An actor number is held in the 32-bit i but travels as 16 bits, the width of Actor.
            std::uint16_t a = std::uint16_t(v.i);
            Num(io, a);
            v.i = a;
            break;
        }
    }
}
template <class IO>
void Fields(IO& io, Call& m) {
    Num(io, m.sender);
    Num(io, m.object);
    Num(io, m.target);
    // Num casts any byte to Target, so the range is checked here. Settled must stay the highest
    // value, or this bound has to move with the enum.
    if (std::uint8_t(m.target) > std::uint8_t(Target::Settled)) io.Fail("unknown call target");
    Str(io, m.method, kMaxNameBytes, "method name");
    List(io, m.args, kMaxArgs, "arguments", [&](Value& v) { ValueFields(io, v); });
}
// Each settled call is written by Call's own Fields, so a change to Call's layout changes this
// message as well.
template <class IO>
void Fields(IO& io, Reclaimed& m) {
    Num(io, m.found);
    List(io, m.calls, kMaxSettledCalls, "settled calls", [&](Call& c) { Fields(io, c); });
}
template <class IO>
void Fields(IO& io, Create& m) {
    Num(io, m.sender);
    Num(io, m.object);
    Str(io, m.path, kMaxPathBytes, "template path");
    Num(io, m.x);
    Num(io, m.y);
    Num(io, m.z);
    Num(io, m.rotation);
}
template <class IO>
void Fields(IO& io, Remove& m) {
    Num(io, m.sender);
    Num(io, m.object);
}
// PeekState reads this same layout by hand: sender, count, then object id, length and data per
// entry. A change here must be repeated there, in its quick pass and in its careful one.
template <class IO>
void Fields(IO& io, State& m) {
    Num(io, m.sender);
    List(io, m.entries, kMaxStreamEntries, "state entries", [&](StateEntry& e) {
        Num(io, e.object);
        if constexpr (std::is_same_v<IO, Out>) {
            io.Bytes(e.data, kMaxStreamBytes);
        } else {
            e.data = io.Bytes(kMaxStreamBytes);
        }
    });
}

// Turns the run-time index into a compile-time type by trying the alternatives in turn. The chosen
// one is emplaced afresh, so nothing of out's former content survives. true means that the index
// exists, not that the fields were readable; that is told by in.ok().
template <std::size_t I = 0>
bool DecodeAs(std::size_t index, In& in, Message& out) {
    if constexpr (I < std::variant_size_v<Message>) {
        if (index == I) {
            auto& m = out.emplace<I>();
            Fields(in, m);
            return true;
        }
        return DecodeAs<I + 1>(index, in, out);
    } else {
        return false;
    }
}

// Indexed by type byte minus one, so the names must stand in the order of Message. The assertion
// below compares the lengths alone and would not notice two swapped names.
constexpr const char* kTypeNames[] = {
    "Hello",         "JoinLobby",     "LeaveLobby",    "CreateRoom", "JoinRoom",   "LeaveRoom",
    "SetRoomOpen",   "StatusRequest", "DropBuffered",  "Reclaim",    "Welcome",    "Refused",
    "LobbyJoined",   "LobbyLeft",     "RoomList",      "RoomJoined", "RoomFailed", "RoomLeft",
    "PlayerEntered", "PlayerLeft",    "MasterChanged", "Redirect",   "Status",     "CallNotKept",
    "Reclaimed",     "Call",          "Create",        "Remove",     "State"};
static_assert(std::size(kTypeNames) == std::variant_size_v<Message>);

}  // namespace

const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Int:
            return "int";
        case Value::Kind::Float:
            return "float";
        case Value::Kind::Text:
            return "text";
        case Value::Kind::Player:
            return "player";
    }
    // Reached for values outside the enum, which a one-byte Kind can hold.
    return "?";
}

const char* CodeName(Code c) {
    switch (c) {
        case Code::Ok:
            return "ok";
        case Code::WrongApplication:
            return "wrong application";
        case Code::WrongVersion:
            return "wrong protocol version";
        case Code::Malformed:
            return "malformed message";
        case Code::TooLarge:
            return "message too large";
        case Code::RateLimited:
            return "too many messages";
        case Code::LimitReached:
            return "limit reached";
        case Code::NotAllowed:
            return "not allowed";
        case Code::RoomExists:
            return "a room with that name exists";
        case Code::RoomFull:
            return "room full";
        case Code::RoomClosed:
            return "room closed";
        case Code::RoomMissing:
            return "no room with that name";
        case Code::NotInRoom:
            return "not in a room";
        case Code::AlreadyInRoom:
            return "already in a room";
        case Code::ServerFull:
            return "server full";
        case Code::TimedOut:
            return "timed out";
        case Code::ShuttingDown:
            return "server shutting down";
        case Code::DirectoryUnavailable:
            return "room directory unavailable";
        case Code::BadName:
            return "bad room name";
        case Code::TooManyFromYourAddress:
            return "too many from your address";
    }
    return "unknown";
}

// The position in Message is the wire number, so inserting or reordering alternatives renumbers
// the types behind them. Adding one keeps 0 free as a value no message uses.
std::uint8_t TypeOf(const Message& m) { return std::uint8_t(m.index() + 1); }

const char* TypeName(std::uint8_t type) {
    if (type == 0 || type > std::size(kTypeNames)) return "unknown";
    return kTypeNames[type - 1];
}

// Runs the message's Fields over a buffer that already holds the type byte. bytes is replaced in
// either case: emptied on failure, filled on success. error is written only on failure.
bool Encode(const Message& m, std::vector<std::uint8_t>& bytes, std::string& error) {
    Out out;
    out.U8(TypeOf(m));
    std::visit(
        [&](const auto& msg) {
            auto copy = msg;  // Fields takes a mutable reference for both directions
            Fields(out, copy);
        },
        m);
    bytes.clear();
    if (!out.ok()) {
        error = std::string(TypeName(TypeOf(m))) + ": " + out.error;
        return false;
    }
    bytes = std::move(out.bytes);
    return true;
}

std::vector<std::uint8_t> Encode(const Message& m) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!Encode(m, bytes, error)) throw EncodeError("cannot send " + error);
    return bytes;
}

// Accepts a packet only if its fields use up exactly all its bytes: 02 is a JoinLobby, while 02 00
// is refused for the byte left over. An empty packet or unknown type leaves out untouched; a later
// failure can leave it partly filled, so use it only when this returns true.
bool Decode(std::span<const std::uint8_t> bytes, Message& out, std::string& error) {
    In in(bytes);
    std::uint8_t type = in.U8();
    if (!in.ok()) {
        error = "empty message";
        return false;
    }
    if (type == 0 || type > std::variant_size_v<Message>) {
        error = "unknown message type " + std::to_string(type);
        return false;
    }
    // The result can be ignored because the type was checked against the variant's size just
    // above.
    DecodeAs(type - 1u, in, out);
    if (in.ok() && !in.AtEnd()) in.Fail("bytes after the end of a " + std::string(TypeName(type)));
    if (!in.ok()) {
        error = std::string(TypeName(type)) + ": " + in.error;
        return false;
    }
    return true;
}

// Use ids only when this returns true: the careful reader can leave the ids it read before the
// fault in the list.
bool PeekState(std::span<const std::uint8_t> bytes, std::vector<ObjectId>& ids, std::string& error) {
    ids.clear();
    // Most of the traffic: one pass over a well-formed packet. Anything unusual is read again
    // below by the careful reader, which names the fault; both accept the same packets.
    const std::uint8_t* b = bytes.data();
    const std::size_t size = bytes.size();
    // The fixed part takes 5 bytes: type at 0, sender at 1 and 2, entry count at 3 and 4. Each
    // entry adds 6 bytes of id and length plus its data, so one entry with 3 bytes of data makes a
    // packet of 14.
    if (size >= 5 && b[0] == kStateType) {
        std::size_t n = std::size_t(b[3] | (b[4] << 8)), pos = 5;
        bool fine = n <= kMaxStreamEntries;
        for (std::size_t k = 0; fine && k < n; ++k) {
            if (size - pos < 6) {
                fine = false;
                break;
            }
            // Each byte is widened to ObjectId before the shift; a plain byte would be promoted to
            // a signed int, and a high byte of 0x80 or more would shift into its sign bit.
            ObjectId id = ObjectId(b[pos]) | ObjectId(b[pos + 1]) << 8 | ObjectId(b[pos + 2]) << 16 |
                          ObjectId(b[pos + 3]) << 24;
            std::size_t len = std::size_t(b[pos + 4] | (b[pos + 5] << 8));
            pos += 6;
            // After a bad length pos may point past the end, but the loop condition tests fine
            // first, so neither pos nor the size difference is used for another read.
            if (len > kMaxStreamBytes || size - pos < len) fine = false;
            pos += len;
            ids.push_back(id);
        }
        if (fine && pos == size) return true;
        ids.clear();
    }
    In in(bytes);
    // An empty packet also ends here, as U8 gives 0 when nothing is left and type bytes start at
    // 1.
    if (in.U8() != kStateType) {
        error = "not a State";
        return false;
    }
    in.U16();  // sender
    std::size_t n = in.Count(kMaxStreamEntries, "state entries");
    for (std::size_t k = 0; k < n && in.ok(); ++k) {
        ObjectId id = in.U32();
        std::size_t len = in.U16();
        if (in.ok() && len > kMaxStreamBytes)
            in.Fail("state of one object longer than " + std::to_string(kMaxStreamBytes) + " bytes");
        // Also ends the loop after the over-limit failure just above, since Skip refuses once an
        // error is set. The id is listed only when its data is fully present.
        if (!in.Skip(len)) break;
        ids.push_back(id);
    }
    if (in.ok() && !in.AtEnd()) in.Fail("bytes after the end of a State");
    if (!in.ok()) {
        error = "State: " + in.error;
        return false;
    }
    return true;
}

// Five bytes per value: the kind as a tag, then the number low byte first. Int(258) appends 01 02
// 01 00 00. Shifting an unsigned copy gives negative numbers their two's complement bytes.
void StreamWriter::Int(std::int32_t v) {
    bytes_.push_back(std::uint8_t(Value::Kind::Int));
    auto u = std::uint32_t(v);
    for (int k = 0; k < 4; ++k) bytes_.push_back(std::uint8_t(u >> (8 * k)));
}

void StreamWriter::Float(float v) {
    bytes_.push_back(std::uint8_t(Value::Kind::Float));
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int k = 0; k < 4; ++k) bytes_.push_back(std::uint8_t(u >> (8 * k)));
}

namespace {
// Reads one five-byte value if it is complete and carries the wanted tag. On false neither pos nor
// u changes; since pos moves by 5 only after the size check, it stays within b and the subtraction
// cannot wrap.
bool ReadTagged(std::span<const std::uint8_t> b, std::size_t& pos, Value::Kind want, std::uint32_t& u) {
    if (b.size() - pos < 5 || b[pos] != std::uint8_t(want)) return false;
    u = std::uint32_t(b[pos + 1]) | std::uint32_t(b[pos + 2]) << 8 | std::uint32_t(b[pos + 3]) << 16 |
        std::uint32_t(b[pos + 4]) << 24;
    pos += 5;
    return true;
}
}  // namespace

// One failed read makes all later ones return 0, even if the next tag would match, because the
// position no longer agrees with what the writer wrote. A 0 can also be a real value, so check
// ok() before using what was read.
std::int32_t StreamReader::Int() {
    std::uint32_t u = 0;
    if (!ok_ || !ReadTagged(b_, pos_, Value::Kind::Int, u)) {
        ok_ = false;
        return 0;
    }
    return std::int32_t(u);
}

// Asks for the Float tag, so an Int at this position is a failure and is not converted.
float StreamReader::Float() {
    std::uint32_t u = 0;
    if (!ok_ || !ReadTagged(b_, pos_, Value::Kind::Float, u)) {
        ok_ = false;
        return 0;
    }
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

}  // namespace proto
