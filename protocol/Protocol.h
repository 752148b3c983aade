// The room service's wire protocol, shared by spinshot-server and the engine's client.
//
// Every ENet packet holds exactly one message: a type byte, then the message's fields in
// little-endian order. Texts are a 16-bit length and UTF-8 bytes; lists are a 16-bit count.
// The protocol version travels in Hello and nowhere else. Decoding never trusts a length:
// a message that is short, long, over a limit or of an unknown type is refused whole; and
// encoding refuses a message with a field over its limit rather than cut or garble it.
//
// Channels: room operations, remote calls, object creation and removal travel reliable and
// ordered on kReliableChannel; state streams travel unreliable and sequenced on kStreamChannel.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace proto {

inline constexpr std::uint16_t kProtocolVersion = 3;
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kStreamChannel = 1;
inline constexpr std::uint8_t kChannelCount = 2;

/// Hard limits of the codec; the server may set tighter ones of its own.
inline constexpr std::size_t kMaxNameBytes = 64;      // room names, method names, application id
inline constexpr std::size_t kMaxPathBytes = 128;     // template paths, host names
inline constexpr std::size_t kMaxTextBytes = 1024;    // text arguments and refusal reasons
inline constexpr std::size_t kMaxArgs = 16;           // arguments of one remote call
inline constexpr std::size_t kMaxListItems = 4096;    // rooms in a list, players in a room
inline constexpr std::size_t kMaxStreamEntries = 64;  // objects in one state message
inline constexpr std::size_t kMaxStreamBytes = 512;   // one object's state in one message

/// Actor numbers: 1, 2, ... in the order players entered a room; 0 is "nobody" (the service).
using Actor = std::uint16_t;
/// Network object ids: below kFirstPlayerObjectId they are scene objects with fixed ids;
/// above it, ids are (owner's actor << kActorShift) | sequence, so the owner is in the id.
using ObjectId = std::uint32_t;
inline constexpr ObjectId kFirstPlayerObjectId = 1u << 20;
inline constexpr int kActorShift = 20;
inline constexpr Actor kMaxActor = 4095;
inline constexpr Actor OwnerOf(ObjectId id) {
    return id < kFirstPlayerObjectId ? 0 : Actor(id >> kActorShift);
}
inline constexpr ObjectId MakeObjectId(Actor owner, std::uint32_t seq) {
    return (ObjectId(owner) << kActorShift) | (seq & (kFirstPlayerObjectId - 1));
}

/// A remote call's argument: a 32-bit integer, a 32-bit float, text or a player record
/// (the player's actor number; whether it is the local player is the receiver's to know).
struct Value {
    enum class Kind : std::uint8_t { Int = 1, Float = 2, Text = 3, Player = 4 };
    Kind kind = Kind::Int;
    std::int32_t i = 0;  // Int, or the actor number of a Player
    float f = 0;
    std::string s;

    static Value Int(std::int32_t v) { return {Kind::Int, v, 0, {}}; }
    static Value Float(float v) { return {Kind::Float, 0, v, {}}; }
    static Value Text(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
    static Value Player(Actor a) { return {Kind::Player, a, 0, {}}; }
    bool operator==(const Value&) const = default;
};
const char* KindName(Value::Kind k);

/// Why a request failed or a client was sent away. Shown to players through the client.
enum class Code : std::uint16_t {
    Ok = 0,
    WrongApplication = 1,
    WrongVersion = 2,
    Malformed = 3,
    TooLarge = 4,
    RateLimited = 5,
    LimitReached = 6,
    NotAllowed = 7,
    RoomExists = 8,
    RoomFull = 9,
    RoomClosed = 10,
    RoomMissing = 11,
    NotInRoom = 12,
    AlreadyInRoom = 13,
    ServerFull = 14,
    TimedOut = 15,
    ShuttingDown = 16,
    DirectoryUnavailable = 17,
    BadName = 18,
    TooManyFromYourAddress = 19,
};
const char* CodeName(Code c);

/// How a remote call is addressed on the wire. The client runs calls to all peers at once
/// itself, so the server relays them to the others only. Settled is the room's outcome (the
/// end of a match): the server relays it to every player in the room, the sender included,
/// and keeps it a while for each of them, so that a player whose link was cut meanwhile learns
/// it when it comes back (Reclaim); the sender runs it only when it comes back, so that no
/// player has an outcome the others cannot learn. In a room of one player it is refused
/// (CallNotKept) and reaches nobody.
enum class Target : std::uint8_t { Others = 0, OthersBuffered = 1, Master = 2, Settled = 3 };

// --- messages from clients ---
struct Hello {
    std::string appId;
    std::uint16_t version = kProtocolVersion;
};
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;
    std::uint16_t maxPlayers = 0;  // 0: no limit
    std::uint32_t emptyTtlMs = 0;  // 0: the room ends the moment its last player leaves
};
struct JoinRoom {
    std::string name;
};
struct LeaveRoom {};
struct SetRoomOpen {
    bool open = true;
};
struct StatusRequest {};
/// Drops the calls this player buffered on object (kept for later joiners) that no longer
/// matter, such as the previous match's announcements at a rematch. Creations stay.
struct DropBuffered {
    ObjectId object = 0;
};
/// Asks, on a new connection, for the outcome kept for a seat this client held in a room
/// (RoomJoined::seat) before its link was cut; answered with Reclaimed. A seat still in its
/// room on an older connection leaves it first.
struct Reclaim {
    std::string seat;
};

// --- messages from the server ---
struct Welcome {
    std::string node;  // the node's name in its region
};
/// A refusal of the connection or a reason for dropping it; the server disconnects after it.
struct Refused {
    Code code = Code::Ok;
    std::string reason;
};
struct LobbyJoined {};
struct LobbyLeft {};
struct RoomInfo {
    std::string name;
    std::uint16_t players = 0, maxPlayers = 0;
    bool open = true;
    bool operator==(const RoomInfo&) const = default;
};
/// The lobby's rooms: a page (delta false: the rooms a player sees, joinable first, replacing
/// what came before), or what changed since the last list (delta true: rooms added or
/// changed, given whole, and the names of rooms that left the page). The counts are whole.
struct RoomList {
    std::vector<RoomInfo> rooms;
    std::uint32_t playersOnline = 0;  // connected and not in a room
    std::uint32_t playersInRooms = 0;
    bool delta = false;
    std::vector<std::string> removed;
    std::uint32_t roomCount = 0;  // rooms in the region, listed or not
};
struct RoomJoined {
    std::string name;
    Actor self = 0, master = 0;
    std::uint16_t maxPlayers = 0;
    bool created = false;
    std::vector<Actor> players;  // in the order they entered, self included
    std::string seat;            // this client's place in the room, known only to it (Reclaim)
};
struct RoomFailed {
    bool create = false;  // a failed creation (else a failed join)
    Code code = Code::Ok;
    std::string reason;
};
struct RoomLeft {};
struct PlayerEntered {
    Actor actor = 0;
};
struct PlayerLeft {
    Actor actor = 0;
};
struct MasterChanged {
    Actor actor = 0;
};
/// Sends the client to the node that holds the room it asked to join.
struct Redirect {
    std::string host;
    std::uint16_t port = 0;
    std::string room;
};
struct Status {
    std::string node;
    std::uint32_t rooms = 0, players = 0, playersInRooms = 0;
    std::string figures;  // the node's figures in one line of "name=value" words
};
/// A buffered call the server relayed to the players in the room but did not keep for later
/// joiners (the node holds as much kept data as it may); the sender logs it.
struct CallNotKept {
    ObjectId object = 0;
    std::string method;
    Code code = Code::Ok;
    std::string reason;
};

// --- relayed both ways; the server overwrites sender with the player it saw ---
struct Call {
    Actor sender = 0;
    ObjectId object = 0;
    Target target = Target::Others;
    std::string method;
    std::vector<Value> args;
};
struct Create {
    Actor sender = 0;
    ObjectId object = 0;
    std::string path;
    float x = 0, y = 0, z = 0, rotation = 0;  // world units, degrees
};
struct Remove {
    Actor sender = 0;
    ObjectId object = 0;
};
struct StateEntry {
    ObjectId object = 0;
    std::vector<std::uint8_t> data;
};
struct State {
    Actor sender = 0;
    std::vector<StateEntry> entries;
};
/// The answer to Reclaim: the settled calls of the seat's room (found), or nothing kept for
/// that seat (the room settled nothing while the seat was in it, or it was long ago).
struct Reclaimed {
    bool found = false;
    std::vector<Call> calls;
};
inline constexpr std::size_t kMaxSettledCalls = 8;  // per seat

using Message =
    std::variant<Hello, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, LeaveRoom, SetRoomOpen, StatusRequest,
                 DropBuffered, Reclaim, Welcome, Refused, LobbyJoined, LobbyLeft, RoomList, RoomJoined,
                 RoomFailed, RoomLeft, PlayerEntered, PlayerLeft, MasterChanged, Redirect, Status,
                 CallNotKept, Reclaimed, Call, Create, Remove, State>;

/// The type byte of a message (its index in Message, plus one).
std::uint8_t TypeOf(const Message& m);
/// The type byte of State, the bulk of the traffic, known without building a message.
inline constexpr std::uint8_t kStateType = std::uint8_t(std::variant_size_v<Message>);
static_assert(std::is_same_v<std::variant_alternative_t<kStateType - 1, Message>, State>);
const char* TypeName(std::uint8_t type);

/// A message with a field over the codec's limits (a text, a list, one object's state).
struct EncodeError : std::length_error {
    using std::length_error::length_error;
};

/// Encodes m into bytes. A field over its limit (see the limits above) is never cut or sent
/// malformed: returns false, leaves bytes empty and names the message and field in error.
bool Encode(const Message& m, std::vector<std::uint8_t>& bytes, std::string& error);
/// The same for messages known to fit; throws EncodeError when one does not.
std::vector<std::uint8_t> Encode(const Message& m);
/// Decodes one whole packet. On failure returns false and says why in error.
bool Decode(std::span<const std::uint8_t> bytes, Message& out, std::string& error);

/// Checks a State packet in place, without building it, and lists the objects it streams
/// (ids is cleared first). Accepts and refuses exactly what Decode does for a State. The
/// server's hot path: state is most of what it relays.
bool PeekState(std::span<const std::uint8_t> bytes, std::vector<ObjectId>& ids, std::string& error);

/// State-stream values, written by one object's components and read in the same order.
class StreamWriter {
  public:
    void Int(std::int32_t v);
    void Float(float v);
    void Bool(bool v) { Int(v ? 1 : 0); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};
/// Reads what a StreamWriter wrote; past the end or on a type mismatch it reads zeros and
/// ok() turns false, so a short or garbled stream never reads outside its bytes.
class StreamReader {
  public:
    explicit StreamReader(std::span<const std::uint8_t> b) : b_(b) {}
    std::int32_t Int();
    float Float();
    bool Bool() { return Int() != 0; }
    bool ok() const { return ok_; }
    bool AtEnd() const { return pos_ == b_.size(); }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace proto
