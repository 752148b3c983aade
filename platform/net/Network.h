// The engine's client of the room service, one per engine (Engine::Service<Network>()).
//
// The engine calls Poll() between frames (Engine::beforeFrame): it services the connection, delivers
// notifications to listeners, creates and removes network objects, runs remote calls on
// the components that receive them and sends this peer's state streams at sendRate.
// Everything the server sends while a scene loads through LoadScene is held and applied
// in order once the scene has loaded, so nothing that arrives meanwhile is lost.
//
// Outside a room the client works offline: Instantiate creates plain local objects owned
// by this peer, and remote calls run here only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/Connection.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetworkListener.h"
#include "platform/net/NetworkView.h"
#include "platform/net/Rpc.h"
#include "protocol/Protocol.h"

namespace platform::net {

struct NetSettings {
    std::string appId = "spinshot";
    NetSimulation simulation;  // off by default
    int connectTimeoutMs = 5000;
};

class Network {
  public:
    explicit Network(Engine& engine);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    NetSettings settings;
    /// State stream messages per second.
    int sendRate = 20;

    // --- connection ---
    /// Carries this client's packets over another transport than the build's default (see
    /// Transport.h); disconnects first.
    void SetTransport(std::unique_ptr<Transport> transport);
    /// Starts connecting to a region's address; OnConnectedToMaster or OnDisconnected follow.
    bool Connect(const std::string& host, std::uint16_t port);
    void Disconnect();
    /// Connected and accepted by the server.
    bool IsConnected() const { return welcomed_; }
    bool IsConnecting() const { return conn_.IsOpen() && !welcomed_; }
    void JoinLobby();
    void LeaveLobby();
    bool InLobby() const { return inLobby_; }
    /// The last room list received in the lobby.
    /// The lobby's page of rooms (joinable ones first); RoomsInRegion counts them all.
    const std::vector<NetRoomInfo>& RoomList() const { return roomList_; }
    int RoomsInRegion() const { return roomsInRegion_; }
    int PlayersOnMaster() const { return playersOnMaster_; }
    int PlayersInRooms() const { return playersInRooms_; }
    std::uint32_t RoundTripMs() const { return conn_.RoundTripMs(); }

    // --- rooms ---
    bool CreateRoom(const std::string& name, const RoomOptions& options = {});
    bool JoinRoom(const std::string& name);
    void LeaveRoom();
    bool InRoom() const { return inRoom_; }
    const std::string& RoomName() const { return roomName_; }
    int RoomMaxPlayers() const { return roomMaxPlayers_; }
    /// Opens or closes the room to joiners (master client only).
    void SetRoomOpen(bool open);
    /// After the link was cut in a room: connects again to the node of that room and asks
    /// for what the room settled while this peer was in it (OnReclaimed answers, after
    /// OnConnectedToMaster). False when there is no such room, or it was left on purpose.
    bool Reclaim();
    bool CanReclaim() const { return !seat_.seat.empty(); }
    /// The cut-off room's name and this peer's number in it (for the outcome's report; still
    /// valid during OnReclaimed).
    const std::string& ReclaimRoom() const { return seat_.room; }
    int ReclaimActor() const { return seat_.actor; }
    /// The room's players in the order they entered, the local one included.
    const std::vector<NetPlayer>& Players() const { return players_; }
    int PlayerCount() const { return int(players_.size()); }
    NetPlayer LocalPlayer() const { return {localActor_, true}; }
    /// Whether this peer is the master client (also when not in a room).
    bool IsMasterClient() const { return !inRoom_ || master_ == localActor_; }
    NetPlayer MasterClient() const { return {master_, master_ == localActor_}; }

    // --- network objects ---
    /// Creates the template at path for every peer of the room, owned by this peer.
    Object* Instantiate(const std::string& path, Vec3 position, float rotationDeg);
    /// Removes an object this peer owns, for every peer. False (and nothing happens) for an
    /// object owned by someone else.
    bool Destroy(Object* obj);
    /// The view with that id in this peer's scene, or null.
    NetworkView* Find(proto::ObjectId id) const;

    // --- remote calls ---
    template <class... A>
    void Rpc(NetworkView& view, const std::string& method, RpcTarget target, const A&... args) {
        RpcValues(view, method, target, {ToValue(args)...});
    }
    void RpcValues(NetworkView& view, const std::string& method, RpcTarget target, std::vector<Value> args);
    /// Drops the calls this peer buffered on view for later joiners (those of a finished
    /// match, say), so that a room's kept calls do not pile up over rematches.
    void DropBufferedCalls(const NetworkView& view);
    /// The player whose call is being run (during a remote call's method), else the local one.
    NetPlayer CallSender() const { return inCall_ ? callSender_ : LocalPlayer(); }
    /// Calls from other peers not run because their method's sender rule (Rpc.h) refused them.
    std::uint64_t DroppedCalls() const { return droppedCalls_; }

    // --- scenes ---
    /// Loads a scene on this peer (at the end of the frame, like Engine::LoadScene) and holds
    /// what arrives meanwhile until it has loaded.
    void LoadScene(const std::string& name);
    /// LoadScene that starts realSeconds later, as on a slow device: what arrives meanwhile
    /// is held the same way.
    void LoadSceneAfter(const std::string& name, double realSeconds);
    bool LoadingScene() const { return loading_; }
    /// Messages held until the scene has loaded.
    std::size_t HeldCount() const { return held_.size(); }

    // --- the pump ---
    /// Runs before every frame of the engine (Engine::beforeFrame); a test that waits without
    /// running frames may call it itself.
    void Poll();
    /// l hears the notifications while owner lives (a component passes its Token()); a second
    /// call for the same owner replaces its listener.
    void AddListener(const std::weak_ptr<LifeToken>& owner, NetworkListener& l);
    /// Ends owner's listening before its life does.
    void RemoveListener(const std::weak_ptr<LifeToken>& owner);

    // --- used by NetworkView ---
    void Adopt(NetworkView& v);
    void Forget(NetworkView& v);

  private:
    using Clock = std::chrono::steady_clock;
    void Send(const proto::Message& m);
    void AskForLobby();
    void OnReceived(const std::vector<std::uint8_t>& bytes);
    void Apply(proto::Message& m);
    void ApplyRoom(proto::Message& m);
    void OnLost(DisconnectCause cause, const std::string& reason);
    void EnterRoom(const proto::RoomJoined& m);
    void ClearRoom();
    void Dispatch(NetworkView& view, const std::string& method, const std::vector<Value>& args, int sender);
    void SendStreams();
    template <class F>
    void Notify(F&& f);

    Engine& engine_;
    std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();  // ends its pump connection
    Connection conn_;
    using Notice = std::function<void(NetworkListener&)>;
    Signal<const Notice&> notices_;
    std::string host_;
    std::uint16_t port_ = 0;
    bool welcomed_ = false, inLobby_ = false, lobbyAsked_ = false, wantLobby_ = false, inRoom_ = false,
         loading_ = false;
    bool userDisconnect_ = false, pendingLost_ = false;
    std::string refusal_;
    int refusalCode_ = 0;
    Clock::time_point connectStarted_{};
    // A redirect to the node that holds a room: the switch is hidden from listeners.
    bool redirecting_ = false;
    std::string redirectRoom_;
    // The node the connection is open to (the home node, or the one of a redirect).
    std::string nodeHost_;
    std::uint16_t nodePort_ = 0;
    // The seat this peer holds (or held, when the link was cut) in a room, on which node.
    struct Seat {
        std::string seat, room, host;
        std::uint16_t port = 0;
        int actor = 0, master = 0;
    } seat_;
    bool reclaiming_ = false;
    std::vector<NetRoomInfo> roomList_;
    int roomsInRegion_ = 0;
    int playersOnMaster_ = 0, playersInRooms_ = 0;
    std::string roomName_;
    int roomMaxPlayers_ = 0;
    std::vector<NetPlayer> players_;
    int localActor_ = 0, master_ = 0;
    std::uint32_t nextObjectSeq_ = 1;
    std::map<proto::ObjectId, Ref<NetworkView>> views_;
    std::set<proto::ObjectId> missing_;  // created remotely from a template we could not load
    std::deque<proto::Message> held_;
    std::string lateScene_;
    Clock::time_point lateSceneAt_{};
    proto::ObjectId pendingId_ = 0;
    int pendingOwner_ = 0;
    NetPlayer callSender_{};
    bool inCall_ = false;  // a remote call's method is running (callSender_ is its sender)
    std::uint64_t droppedCalls_ = 0;
    Clock::time_point lastStream_{};
    std::vector<Connection::Event> events_;
};

}  // namespace platform::net
