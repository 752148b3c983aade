// The room service of one node: ENet peers, the lobby, rooms with their players, master
// client, network objects and buffered calls, and the relay of calls and state streams.
//
// One thread runs it: Poll() receives, validates, applies, relays and sends, in that order.
// It never waits on the region's directory: a create or join that needs the directory's
// answer is completed when the answer comes, and that client's later messages wait for it.
// Every relayed message carries the sender the server saw, written over whatever the client
// put there. A client that breaks a limit or sends what a correct client never sends is told
// why (Refused) and disconnected; its room plays on.
#pragma once

#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "protocol/Protocol.h"
#include "server/Directory.h"
#include "server/Limits.h"
#include "server/Link.h"
#include "server/Lobby.h"
#include "server/Metrics.h"

namespace server {

struct ServerConfig {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 7350;
    std::string appId = "spinshot";
    std::string node;                   // the node's name; host:port when empty
    std::string advertiseHost;          // where clients sent here should connect; bind when empty
    std::uint16_t advertisePort = 0;    // port when 0
    std::uint16_t advertiseWsPort = 0;  // the WebSocket port others send players to; the listener's when 0
    int batchMicros = 250;              // the shortest round of the loop; packets gather meanwhile
    std::size_t lobbyPageRooms = 100;   // rooms a lobby player is shown (joinable ones first)
    Limits limits;
};

struct ServerCounts {
    std::size_t clients = 0, rooms = 0, playersInRooms = 0;
};

class RoomServer : private LinkEvents {
  public:
    using Clock = std::chrono::steady_clock;

    /// Binds the ENet host; throws std::runtime_error when it cannot.
    RoomServer(ServerConfig cfg, std::unique_ptr<Directory> directory);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    /// Serves for up to timeoutMs waiting for traffic, then runs the periodic work.
    void Poll(int timeoutMs);
    /// Tells every client the node is going away, gives the goodbyes a moment, leaves the
    /// directory. Poll must not be called afterwards.
    void Shutdown();

    /// New limits while the node runs (a reload): each check reads them from the next message
    /// on. The number of clients stays what the node started with (its socket is made for it).
    void SetLimits(const Limits& limits);
    const Limits& CurrentLimits() const { return cfg_.limits; }

    /// Puts the node behind a region directory; call before the first Poll.
    void SetDirectory(std::unique_ptr<Directory> d) {
        directory_ = d ? std::move(d) : std::make_unique<LocalDirectory>();
    }

    /// Serves a second transport (the WebSocket listener) in the same loop; call before the
    /// first Poll.
    void AddSource(std::unique_ptr<LinkSource> source);

    std::uint16_t Port() const { return port_; }
    /// The second transport's port; 0 without one.
    std::uint16_t WebSocketPort() const { return source_ ? source_->Port() : 0; }
    const std::string& NodeName() const { return cfg_.node; }
    ServerCounts Counts() const;
    /// Packets relayed to peers so far (calls, creations, removals and state).
    std::uint64_t RelayedPackets() const { return relayed_; }
    /// Bytes the node keeps for later joiners (buffered calls and creations), all rooms.
    std::size_t KeptBytes() const { return keptBytes_; }
    /// What a host scrapes (see Metrics.h).
    NodeFigures Figures() const;

  private:
    struct Room;
    struct Client {
        Link* link = nullptr;
        std::unique_ptr<Link> ownLink;  // ENet's; a WebSocket's belongs to its listener
        ENetPeer* peer = nullptr;       // ENet's peer, for an ENet link
        std::uint32_t id = 0;
        std::string address;
        std::string host;  // the address without the port: the key of the per-address budgets
        bool hello = false, wantsLobby = false, leaving = false;
        bool counted = false;  // among the live connections of its address
        Clock::time_point leavingSince;
        // Holds the lobby's current page (and gets its deltas); else it gets the page whole
        // when it next comes to the lobby or catches up.
        bool lobbySynced = false, lobbyBehind = false;
        Room* room = nullptr;
        proto::Actor actor = 0;
        std::string seat;  // its place in room, told to it alone (Reclaim)
        Clock::time_point connectedAt;
        double tokens = 0;
        Clock::time_point tokensAt;
        std::size_t roomsCreated = 0;  // rooms it created that still exist
        // A create or join that waits for the directory's answer; what the client sends
        // meanwhile waits too, so that it is handled in the order it was sent.
        std::uint64_t waitingFor = 0;
        std::deque<std::vector<std::uint8_t>> held;
    };
    struct Pending {  // a room request sent to the directory
        Link* link = nullptr;
        std::uint32_t client = 0;
        std::string host;
        bool create = false;
        proto::CreateRoom request;  // a join uses only the name
    };
    struct Entry {  // kept for later joiners: a creation or a buffered call, in arrival order
        proto::ObjectId object;
        proto::Actor sender;
        bool creation;
        std::vector<std::uint8_t> bytes;
        std::string host;  // the sender's address, charged with the bytes
    };
    struct Room {
        std::string name;
        std::uint16_t maxPlayers = 0;
        std::uint32_t emptyTtlMs = 0;
        bool open = true;
        std::uint32_t creator = 0;     // client id
        std::string creatorHost;       // its address, charged with the room while it exists
        std::vector<Client*> players;  // in the order they entered
        proto::Actor nextActor = 1, master = 0;
        std::map<proto::ObjectId, proto::Actor> objects;  // live network objects and owners
        std::deque<Entry> kept;
        std::size_t bufferedCalls = 0;
        std::size_t keptBytes = 0;  // of kept
        Clock::time_point emptySince;
        // Out of the region: neither listed nor joined, its players play on. Its name's claim
        // lapsed (it comes back when a refresh keeps the name) or was lost to another node
        // (for good: the room is no longer known by its name).
        bool withdrawn = false, nameLost = false;
    };
    // What one address holds on the node, kept up to date as it changes.
    struct AddressUse {
        std::size_t connections = 0;  // live clients (not being sent away)
        std::size_t rooms = 0, pendingCreates = 0;
        std::size_t keptBytes = 0;
        bool Empty() const { return !connections && !rooms && !pendingCreates && !keptBytes; }
    };
    // ENet's peers of one address, counted by the door's sweep, plus those let in since.
    struct DoorCount {
        std::size_t peers = 0, handshakes = 0;
    };
    struct HandshakeSeen {  // per peer slot: the connection seen shaking hands, and since when
        std::uint32_t connectId = 0;
        Clock::time_point since;
    };
    // Refusals are logged once per reason and address, then summed up once per interval, so
    // that a flood of bad clients cannot flood the log.
    struct RefusalWindow {
        Clock::time_point start;
        std::size_t more = 0;
        std::string last;
    };

    // The door: every per-address and node-wide check of a new connection is here.
    static int Intercept(ENetHost* host, ENetEvent* event);
    bool AdmitDatagram();
    void SweepDoor(Clock::time_point now);
    bool RefuseAtConnect(Client& c);
    void LogRefusal(const std::string& host, proto::Code code, std::string line);
    void FlushRefusalLog(Clock::time_point now, bool all = false);

    // Accounting of what rooms keep and what each address holds.
    AddressUse& Use(const std::string& host) { return use_[host]; }
    void Tidy(const std::string& host);
    void Keep(Room& r, Entry e);
    template <class Pred>
    void Forget(Room& r, Pred pred);
    void Uncount(Client& c);
    void Discard(Client& c);  // removes an ENet client that was sent away and does not answer

    void Handle(ENetEvent& ev);
    void OnLinkOpened(Link& link) override;
    void OnLinkMessage(Link& link, std::span<const std::uint8_t> bytes, std::uint8_t channel) override;
    void OnLinkClosed(Link& link) override;
    void OnPacket(Client& c, std::span<const std::uint8_t> raw, std::uint8_t channel);
    void Apply(Client& c, proto::Message& m, std::span<const std::uint8_t> raw, std::uint8_t channel);
    void OnCreateRoom(Client& c, const proto::CreateRoom& m);
    void OnJoinRoom(Client& c, const proto::JoinRoom& m);
    void RoomRequestFailed(Client& c, bool create, const std::string& name, proto::Code code,
                           std::string why);
    void Ask(Client& c, bool create, const proto::CreateRoom& request);
    void TakeDirectoryAnswers();
    void ApplyClaimNews(const ClaimNews& news);
    /// The room of that name that the region sees here, or null.
    Room* Listed(const std::string& name) const;
    void OnDirectoryAnswer(const Directory::Answer& a);
    void CreateNow(Client& c, const proto::CreateRoom& m);
    void JoinNow(Client& c, Room& r);
    void ReplayHeld(Client& c);
    void OnCall(Client& c, const proto::Call& m, std::span<const std::uint8_t> raw);
    void OnCreate(Client& c, const proto::Create& m, std::span<const std::uint8_t> raw);
    void OnRemove(Client& c, const proto::Remove& m, std::span<const std::uint8_t> raw);
    void OnState(Client& c, proto::State& m, std::span<const std::uint8_t> raw);
    void OnStateInPlace(Client& c, std::span<const std::uint8_t> raw);
    void OnCallKept(Client& c, Room& r, const proto::Call& m, std::span<const std::uint8_t> raw);
    void OnSettled(Client& c, Room& r, const proto::Call& m, std::span<const std::uint8_t> raw);
    void OnReclaim(Client& c, const proto::Reclaim& m);
    std::string NewSeat();
    /// Whether n more kept bytes fit the room's and the sender's address's budgets; when they do
    /// not, the sender is dropped with the budget it went past.
    bool KeptFits(Client& c, const Room& r, std::size_t n);
    /// What is kept of raw from c: the bytes with c stamped as their sender, as every receiver
    /// gets them.
    static Entry KeptEntry(const Client& c, proto::ObjectId object, bool creation,
                           std::span<const std::uint8_t> raw);
    void LeaveRoom(Client& c, bool tellLeaver);
    void RemoveObject(Room& r, proto::ObjectId id, proto::Actor owner, const Client* except = nullptr);
    void EndRoom(Room& r);
    void Kick(Client& c, proto::Code code, const std::string& reason);
    void Send(Client& c, const proto::Message& m);
    void SendBytes(Client& c, std::span<const std::uint8_t> bytes, std::uint8_t channel);
    /// Sends bytes whose sender field (bytes 1 and 2) is stamped with sender.
    void Relay(Room& r, const Client* except, std::span<const std::uint8_t> raw, proto::Actor sender,
               std::uint8_t channel, Client* only = nullptr);
    void Periodic();
    void PushLobby();
    void SendLobbyPage(Client& c);
    std::vector<proto::RoomInfo> AllRooms() const;
    static proto::RoomInfo InfoOf(const Room& r);
    static Client* Find(Link& link) { return static_cast<Client*>(link.user); }

    ServerConfig cfg_;
    std::unique_ptr<Directory> directory_;
    ENetHost* host_ = nullptr;
    std::uint16_t port_ = 0;
    std::unique_ptr<LinkSource> source_;
    std::unordered_map<Link*, std::unique_ptr<Client>> clients_;
    std::vector<std::unique_ptr<Room>> rooms_;  // in creation order
    std::unordered_map<std::string, Room*> roomsByName_;
    // The settled calls of rooms, by the seats that were in the room then, kept a while for a
    // player whose link was cut to learn them (Reclaim).
    struct Outcome {
        std::vector<proto::Call> calls;
        Clock::time_point until;
    };
    std::unordered_map<std::string, Outcome> outcomes_;
    std::mt19937_64 seats_{std::random_device{}()};
    std::uint32_t nextClientId_ = 1;
    std::unordered_map<std::uint64_t, Pending> pending_;  // by ticket
    std::unordered_set<std::string> claiming_;            // names whose claim is under way
    std::uint64_t nextTicket_ = 1;
    LobbyFeed lobby_;
    proto::RoomList lastDelta_;  // its counts, to skip a push that would change nothing
    bool lobbyDirty_ = true;
    Clock::time_point lastLobbyPush_{}, lastSweep_{}, lastDirectory_{};
    std::uint64_t relayed_ = 0;
    std::size_t keptBytes_ = 0;
    std::size_t liveClients_ = 0;  // connected and not being sent away
    std::unordered_map<std::string, AddressUse> use_;
    std::unordered_map<std::string, DoorCount> door_;
    std::vector<HandshakeSeen> handshakes_;  // by ENet peer slot
    Clock::time_point lastDoorSweep_{};
    std::map<std::pair<std::string, proto::Code>, RefusalWindow> refusalLog_;
    std::uint64_t enetIn_ = 0, enetOut_ = 0, enetDatagramsIn_ = 0, enetDatagramsOut_ = 0;
    // For the figures.
    std::uint64_t messagesIn_ = 0, messagesOut_ = 0, bytesIn_ = 0, bytesOut_ = 0, lobbyBytes_ = 0;
    std::map<proto::Code, std::uint64_t> refusals_;
    std::array<std::uint64_t, NodeFigures::kRelayBounds.size() + 1> relayLatency_{};
    double relayLatencySum_ = 0;
    Clock::time_point startedAt_ = Clock::now(), rateAt_ = Clock::now();
    std::uint64_t rateBytesIn_ = 0, rateBytesOut_ = 0;
    double bytesInPerSecond_ = 0, bytesOutPerSecond_ = 0;
    Clock::time_point roundStart_ = Clock::now();
    ENetPacket* current_ = nullptr;          // the packet being handled
    std::vector<proto::ObjectId> stateIds_;  // objects of the state packet being handled
    bool shutDown_ = false;
};

/// Whether a room name may be used: 1 to 64 bytes, no control characters.
bool ValidRoomName(const std::string& name);

}  // namespace server
