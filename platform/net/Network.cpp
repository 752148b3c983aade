/*
 * Runs the client side of a networked room: the connection, lobby and room state, the objects
 * shared with other peers and the remote calls on them. Poll, hooked to the engine's beforeFrame,
 * drives it: it takes events from conn_, OnReceived decodes them, Apply handles connection and
 * room messages, and ApplyRoom handles those about objects. Object messages wait in held_ while a
 * scene loads. views_ maps object ids to their views, filled by Adopt and emptied by Forget,
 * ApplyRoom and ClearRoom. Outgoing messages leave through Send, and listeners hear of changes
 * through Notify.
 */
#include "platform/net/Network.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/net/NetTransform.h"

namespace platform::net {

const char* DisconnectCauseName(DisconnectCause c) {
    switch (c) {
        case DisconnectCause::ClientRequest:
            return "client request";
        case DisconnectCause::Refused:
            return "refused by the server";
        case DisconnectCause::ConnectFailed:
            return "no answer from the server";
        case DisconnectCause::Lost:
            return "connection lost";
    }
    return "?";
}

Network::Network(Engine& engine) : engine_(engine) {
    RegisterNetComponents();
    if (const std::string& sim = engine_.Config().netSim; !sim.empty()) {
        std::string error;
        if (NetSimulation::Parse(sim, settings.simulation, error))
            LogInfo("network: simulating " + sim + " (latency ms, jitter ms, loss)");
        else
            LogWarning("--net-sim: " + error + "; playing without simulation");
    }
    // Clearing loading_ lets the next Poll apply the room messages held back during the load.
    engine_.sceneLoaded.Connect(life_, [this](const std::string&) { loading_ = false; });
    engine_.beforeFrame.Connect(
        life_, [this] { Poll(); }, Engine::kClientPump);
}

Network::~Network() { conn_.Close(); }

// Wraps f by reference, so it is not copied and must live until Emit returns. The lambdas passed
// in this code capture locals by reference and rely on that too.
template <class F>
void Network::Notify(F&& f) {
    notices_.Emit(Notice(std::ref(f)));
}

void Network::AddListener(const std::weak_ptr<LifeToken>& owner, NetworkListener& l) {
    notices_.Disconnect(owner);  // one listener per owner
    // Keeps a plain reference to the listener, so the listener must live as long as its
    // connection, which ends with RemoveListener or the owner's token.
    notices_.Connect(owner, [&l](const Notice& notice) { notice(l); });
}

void Network::RemoveListener(const std::weak_ptr<LifeToken>& owner) { notices_.Disconnect(owner); }

// --- connection ---

void Network::SetTransport(std::unique_ptr<Transport> transport) {
    // Disconnect goes first so that the next Poll reports the loss; conn_.SetTransport would close
    // the connection without telling listeners.
    if (conn_.IsOpen()) Disconnect();
    conn_.SetTransport(std::move(transport));
}

// True means only that the attempt has started. The server's Welcome, handled in Apply, completes
// it, and Poll gives up after connectTimeoutMs.
bool Network::Connect(const std::string& host, std::uint16_t port) {
    conn_.Close();
    welcomed_ = inLobby_ = lobbyAsked_ = redirecting_ = userDisconnect_ = false;
    refusal_.clear();
    // host_ and port_ stay the home node, where OnLost returns after a failed redirect; nodeHost_
    // and nodePort_ follow the node in use.
    host_ = nodeHost_ = host;
    port_ = nodePort_ = port;
    reclaiming_ = false;
    conn_.SetSimulation(settings.simulation);
    std::string error;
    if (!conn_.Open(host, port, error)) {
        LogWarning("network: " + error);
        return false;
    }
    connectStarted_ = Clock::now();
    return true;
}

void Network::Disconnect() {
    bool was = conn_.IsOpen();
    userDisconnect_ = true;
    conn_.Close();
    // Reported from the next Poll, like every other notification.
    if (was) pendingLost_ = true;
}

void Network::JoinLobby() {
    // Remembered beyond this call, so that Apply asks for the lobby at the next Welcome, also
    // after a reconnect.
    wantLobby_ = true;
    if (welcomed_) AskForLobby();
}

void Network::AskForLobby() {
    // A listener that asks for the lobby when the server welcomes us would otherwise ask a
    // second time, and be told "in the lobby" twice.
    if (lobbyAsked_ || inLobby_) return;
    lobbyAsked_ = true;
    Send(proto::JoinLobby{});
}

void Network::LeaveLobby() {
    wantLobby_ = false;
    if (welcomed_) Send(proto::LeaveLobby{});
}

bool Network::CreateRoom(const std::string& name, const RoomOptions& o) {
    if (!welcomed_ || inRoom_ || redirecting_) return false;
    // Clamped before narrowing, so that the casts cannot wrap: 70000 players become 65535 and a
    // negative count or time becomes 0.
    Send(proto::CreateRoom{name, std::uint16_t(std::clamp(o.maxPlayers, 0, 65535)),
                           std::uint32_t(std::max(o.emptyRoomTtlMs, 0))});
    return true;
}

bool Network::JoinRoom(const std::string& name) {
    if (!welcomed_ || inRoom_ || redirecting_) return false;
    Send(proto::JoinRoom{name});
    return true;
}

void Network::LeaveRoom() {
    // Given up even outside a room: a player who leaves on purpose has nothing for Reclaim to
    // claim.
    seat_ = {};
    if (!inRoom_) return;
    Send(proto::LeaveRoom{});
    ClearRoom();  // OnLeftRoom follows when the server confirms
}

// Reconnects to the node that held the seat. The claim itself goes out when Welcome arrives, and
// the answer comes as Reclaimed.
bool Network::Reclaim() {
    if (seat_.seat.empty() || inRoom_) return false;
    Seat seat = seat_;
    if (!Connect(seat.host, seat.port)) return false;
    // Set after Connect, which clears it.
    reclaiming_ = true;
    return true;
}

void Network::SetRoomOpen(bool open) {
    if (inRoom_ && IsMasterClient()) Send(proto::SetRoomOpen{open});
}

void Network::Send(const proto::Message& m) {
    // Only State goes on the stream channel, where a loss is made good by the next one; everything
    // else needs reliable, ordered delivery.
    auto channel = std::holds_alternative<proto::State>(m) ? proto::kStreamChannel : proto::kReliableChannel;
    // A field over the protocol's limits would get this client dropped by the server.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!proto::Encode(m, bytes, error)) return LogWarningOnce("network: not sent, " + error);
    conn_.Send(std::move(bytes), channel);
}

// --- the pump ---

void Network::Poll() {
    // Handled before new events, so a Disconnect made by the game is reported ahead of anything
    // that happened since.
    if (pendingLost_) {
        pendingLost_ = false;
        OnLost(DisconnectCause::ClientRequest, "");
    }
    events_.clear();
    conn_.Poll(events_);
    for (auto& ev : events_) {
        switch (ev.kind) {
            case Connection::Event::Kind::Connected:
                Send(proto::Hello{settings.appId, proto::kProtocolVersion});
                break;
            case Connection::Event::Kind::Received:
                OnReceived(ev.bytes);
                break;
            case Connection::Event::Kind::Disconnected: {
                bool wasWelcomed = welcomed_;
                // A refusal comes as a message before the connection drops, so the text stored by
                // Apply decides the cause here. Without it, having been welcomed tells a lost
                // connection from one that never came about.
                if (!refusal_.empty())
                    OnLost(DisconnectCause::Refused, refusal_);
                else
                    OnLost(wasWelcomed ? DisconnectCause::Lost : DisconnectCause::ConnectFailed,
                           wasWelcomed ? "the server closed the connection" : "the server did not accept us");
                break;
            }
        }
    }
    // Covers a redirect too: Apply clears welcomed_ and restarts connectStarted_ when it moves to
    // another node.
    if (conn_.IsOpen() && !welcomed_ &&
        Clock::now() - connectStarted_ > std::chrono::milliseconds(settings.connectTimeoutMs)) {
        conn_.Close();
        OnLost(DisconnectCause::ConnectFailed, "no answer from " + host_ + ":" + std::to_string(port_));
    }
    // loading_ has been true since LoadSceneAfter, so the engine is called directly here.
    if (!lateScene_.empty() && Clock::now() >= lateSceneAt_) {
        engine_.LoadScene(lateScene_);
        lateScene_.clear();
    }
    // loading_ is tested before each message, because a held call may itself start a scene load;
    // the rest then waits for that scene. The message is moved out first, since applying it can
    // change held_.
    while (!loading_ && !held_.empty()) {
        auto m = std::move(held_.front());
        held_.pop_front();
        ApplyRoom(m);
    }
    // Streams go out only when someone else is in the room. The sendRate test also guards the
    // division: a rate of 20 gives 50000 microseconds between sends.
    if (inRoom_ && players_.size() > 1 && sendRate > 0 &&
        Clock::now() - lastStream_ >= std::chrono::microseconds(1000000 / sendRate)) {
        lastStream_ = Clock::now();
        SendStreams();
    }
}

void Network::OnLost(DisconnectCause cause, const std::string& reasonText) {
    std::string reason = reasonText;  // it may be refusal_, which is cleared below
    if (redirecting_ && cause != DisconnectCause::ClientRequest) {
        // The room's node did not take us: back home, and the join failed.
        redirecting_ = false;
        std::string room = redirectRoom_;
        // Connect resets the connection flags, and the listeners are told of the failed join only,
        // not of a disconnect.
        Connect(host_, port_);
        Notify([&](NetworkListener& l) {
            l.OnJoinRoomFailed(int(proto::Code::RoomMissing),
                               "the node that holds room '" + room + "' does not answer");
        });
        return;
    }
    bool hadRoom = inRoom_;
    // State is reset before listeners are told, so that OnDisconnected sees a client that is out
    // of the room and may start a new connection.
    welcomed_ = inLobby_ = lobbyAsked_ = redirecting_ = false;
    if (hadRoom) ClearRoom();
    refusal_.clear();
    if (cause != DisconnectCause::ClientRequest && !reason.empty())
        LogInfo("network: disconnected: " + reason);
    Notify([&](NetworkListener& l) { l.OnDisconnected(cause, reason); });
}

void Network::OnReceived(const std::vector<std::uint8_t>& bytes) {
    proto::Message m;
    std::string error;
    if (!proto::Decode(bytes, m, error)) {
        LogWarningOnce("network: a message from the server was not understood: " + error);
        return;
    }
    bool roomLevel = std::holds_alternative<proto::Call>(m) || std::holds_alternative<proto::Create>(m) ||
                     std::holds_alternative<proto::Remove>(m) || std::holds_alternative<proto::State>(m);
    // Messages about objects need the scene they refer to, so they are held during a load. They
    // also queue behind messages already held, because a Remove or a call must not overtake the
    // Create before it.
    if (roomLevel) {
        if (!inRoom_) return;  // crossed our leaving
        if (loading_ || !held_.empty()) {
            held_.push_back(std::move(m));
            return;
        }
        ApplyRoom(m);
        return;
    }
    Apply(m);
}

void Network::Apply(proto::Message& msg) {
    using namespace proto;
    if (auto* w = std::get_if<proto::Welcome>(&msg)) {
        (void)w;
        welcomed_ = true;
        // On a redirect, Welcome comes from the room's node: the join is sent at once, and
        // listeners do not hear OnConnectedToMaster a second time.
        if (redirecting_) {
            Send(proto::JoinRoom{redirectRoom_});
            return;
        }
        // Sent before the listeners are notified, so that the claim goes ahead of anything they
        // send from OnConnectedToMaster.
        if (reclaiming_) Send(proto::Reclaim{seat_.seat});
        Notify([](NetworkListener& l) { l.OnConnectedToMaster(); });
        if (wantLobby_) AskForLobby();
    } else if (auto* r = std::get_if<proto::Refused>(&msg)) {
        // Only stored here; Poll reports it when the Disconnected event follows.
        refusal_ = r->reason.empty() ? CodeName(r->code) : r->reason;
        refusalCode_ = int(r->code);
    } else if (std::holds_alternative<proto::LobbyJoined>(msg)) {
        inLobby_ = true;
        lobbyAsked_ = false;
        Notify([](NetworkListener& l) { l.OnJoinedLobby(); });
    } else if (std::holds_alternative<proto::LobbyLeft>(msg)) {
        inLobby_ = lobbyAsked_ = false;
        Notify([](NetworkListener& l) { l.OnLeftLobby(); });
    } else if (auto* list = std::get_if<proto::RoomList>(&msg)) {
        // A page replaces the list; a delta changes it: rooms that left the page go, rooms
        // added or changed come whole. The rooms a search can join stay in front.
        if (!list->delta) roomList_.clear();
        for (auto& gone : list->removed)
            std::erase_if(roomList_, [&](const NetRoomInfo& x) { return x.name == gone; });
        for (auto& room : list->rooms) {
            NetRoomInfo info{room.name, int(room.players), int(room.maxPlayers), room.open};
            auto at = std::find_if(roomList_.begin(), roomList_.end(),
                                   [&](const NetRoomInfo& x) { return x.name == room.name; });
            if (at != roomList_.end())
                *at = info;
            else
                roomList_.push_back(info);
        }
        if (list->delta) {
            // An open room with 1 of 4 players ranks 0, one with 2 of 4 ranks 1, and a full or
            // closed one 2. The stable sort keeps the existing order within a rank.
            auto rank = [](const NetRoomInfo& x) {
                if (!x.isOpen || x.playerCount >= x.maxPlayers) return 2;
                return x.playerCount == 1 ? 0 : 1;
            };
            std::stable_sort(roomList_.begin(), roomList_.end(),
                             [&](const NetRoomInfo& a, const NetRoomInfo& b) { return rank(a) < rank(b); });
        }
        roomsInRegion_ = int(list->roomCount);
        playersOnMaster_ = int(list->playersOnline);
        playersInRooms_ = int(list->playersInRooms);
        Notify([&](NetworkListener& l) { l.OnRoomListUpdate(roomList_); });
    } else if (auto* joined = std::get_if<proto::RoomJoined>(&msg)) {
        redirecting_ = false;
        EnterRoom(*joined);
    } else if (auto* failed = std::get_if<proto::RoomFailed>(&msg)) {
        // The Welcome of a redirect returned before asking for the lobby, so a failed join there
        // has to make up for it.
        bool wasRedirect = redirecting_;
        redirecting_ = false;
        if (wasRedirect && wantLobby_) AskForLobby();
        if (failed->create) {
            Notify([&](NetworkListener& l) { l.OnCreateRoomFailed(int(failed->code), failed->reason); });
        } else {
            Notify([&](NetworkListener& l) { l.OnJoinRoomFailed(int(failed->code), failed->reason); });
        }
    } else if (std::holds_alternative<proto::RoomLeft>(msg)) {
        // After our own LeaveRoom the room is already cleared and this only confirms it; otherwise
        // the server took us out and the clearing happens here.
        if (inRoom_) ClearRoom();
        Notify([](NetworkListener& l) { l.OnLeftRoom(); });
    } else if (auto* entered = std::get_if<proto::PlayerEntered>(&msg)) {
        if (!inRoom_) return;
        NetPlayer p{entered->actor, false};
        players_.push_back(p);
        Notify([&](NetworkListener& l) { l.OnPlayerEnteredRoom(p); });
    } else if (auto* left = std::get_if<proto::PlayerLeft>(&msg)) {
        if (!inRoom_) return;
        NetPlayer p{left->actor, false};
        // The comparison includes isLocal, which is false in p, so the entry for this peer is not
        // removed by this.
        std::erase(players_, p);
        Notify([&](NetworkListener& l) { l.OnPlayerLeftRoom(p); });
    } else if (auto* mc = std::get_if<proto::MasterChanged>(&msg)) {
        if (!inRoom_) return;
        // Also kept in the seat, because ClearRoom zeroes master_ while a later Reclaimed still
        // needs to know who was master.
        master_ = seat_.master = mc->actor;
        NetPlayer p = MasterClient();
        Notify([&](NetworkListener& l) { l.OnMasterClientSwitched(p); });
    } else if (auto* back = std::get_if<proto::Reclaimed>(&msg)) {
        if (!reclaiming_) return;
        reclaiming_ = false;
        // The last field is true only for a Settled call sent by the player who was master as far
        // as this peer knew, which lets listeners tell such a call from the others.
        std::vector<NetworkListener::SettledCall> calls;
        for (auto& c : back->calls)
            calls.push_back(
                {c.method, c.args, c.target == proto::Target::Settled && c.sender == seat_.master});
        Notify([&](NetworkListener& l) { l.OnReclaimed(back->found, calls); });
        // The seat is used up whether or not the room was found, so a further Reclaim returns
        // false until another room is joined.
        seat_ = {};
    } else if (auto* nk = std::get_if<proto::CallNotKept>(&msg)) {
        // Relayed to the players in the room, but a player who joins later will not get it.
        LogWarningOnce("network: the room service did not keep '" + nk->method +
                       "' for later players: " + nk->reason);
    } else if (auto* rd = std::get_if<proto::Redirect>(&msg)) {
        // The room lives on another node of the region: go there and join it; listeners
        // see the join's result as if nothing had happened. host_ stays the home node.
        redirecting_ = true;
        redirectRoom_ = rd->room;
        nodeHost_ = rd->host;
        nodePort_ = rd->port;
        welcomed_ = inLobby_ = lobbyAsked_ = false;
        conn_.Close();
        conn_.SetSimulation(settings.simulation);
        connectStarted_ = Clock::now();
        std::string error;
        // redirecting_ is still true here, so OnLost goes back to the home node and reports a
        // failed join.
        if (!conn_.Open(rd->host, rd->port, error)) OnLost(DisconnectCause::ConnectFailed, error);
    }
}

// Sets up all room state before the notifications at the end, since a listener may create objects
// or send calls from OnJoinedRoom and those need inRoom_ and localActor_.
void Network::EnterRoom(const proto::RoomJoined& m) {
    inRoom_ = true;
    inLobby_ = lobbyAsked_ = false;
    roomName_ = m.name;
    roomMaxPlayers_ = m.maxPlayers;
    localActor_ = m.self;
    master_ = m.master;
    players_.clear();
    for (auto a : m.players) players_.push_back({a, a == m.self});
    nextObjectSeq_ = 1;
    held_.clear();
    // Records the node in use rather than the home node, so that Reclaim goes straight to where
    // the room lives. ClearRoom leaves it in place, so it survives a lost connection.
    seat_ = {m.seat, m.name, nodeHost_, nodePort_, m.self, m.master};
    if (m.created) Notify([](NetworkListener& l) { l.OnCreatedRoom(); });
    Notify([](NetworkListener& l) { l.OnJoinedRoom(); });
}

// Destroys the objects that players created and forgets the room. Scene objects, with ids below
// kFirstPlayerObjectId, stay alive and registered.
void Network::ClearRoom() {
    for (auto& [id, ref] : views_) {
        if (id < proto::kFirstPlayerObjectId) continue;
        if (NetworkView* v = ref.get()) {
            // Both flags are set before Destroy: with registered_ false, Forget returns at once,
            // so it neither sends a Remove nor erases from views_ during this loop.
            v->removeSent_ = true;
            v->registered_ = false;
            engine_.Destroy(v->object());
        }
    }
    std::erase_if(views_, [](auto& kv) { return kv.first >= proto::kFirstPlayerObjectId; });
    missing_.clear();
    held_.clear();
    players_.clear();
    inRoom_ = false;
    localActor_ = master_ = 0;
    roomName_.clear();
}

// --- objects ---

Object* Network::Instantiate(const std::string& path, Vec3 position, float rotationDeg) {
    // Outside a room this is a plain local object with no network id.
    if (!inRoom_) return engine_.Instantiate(path, position, rotationDeg);
    proto::ObjectId id = 0;
    // The sequence wraps to 1 on reaching kFirstPlayerObjectId, so after a wrap the loop steps
    // past ids that are still in views_.
    do {
        id = proto::MakeObjectId(proto::Actor(localActor_), nextObjectSeq_++);
        if (nextObjectSeq_ >= proto::kFirstPlayerObjectId) nextObjectSeq_ = 1;
    } while (views_.count(id) || (id & (proto::kFirstPlayerObjectId - 1)) == 0);
    // The creation goes out first, so that calls sent from the new object's Awake follow it.
    Send(proto::Create{0, id, path, position.x, position.y, position.z, rotationDeg});
    // Adopt takes the pending id when the new object's view registers, and sets it to 0. An id
    // still pending after Instantiate means that no view has taken it.
    pendingId_ = id;
    pendingOwner_ = localActor_;
    Object* obj = engine_.Instantiate(path, position, rotationDeg);
    if (obj && !obj->GetComponent<NetworkView>()) obj->AddComponent<NetworkView>();
    if (obj && pendingId_) {  // an inactive template: its view has not woken yet
        auto* v = obj->GetComponent<NetworkView>();
        Adopt(*v);
    }
    pendingId_ = 0;
    // The Create has already gone out, so peers are told to remove what they may have made from
    // it.
    if (!obj) {
        Send(proto::Remove{0, id});
        return nullptr;
    }
    return obj;
}

// Returns false when nothing was removed: for null, for another player's object and for a scene
// object while in a room. An unregistered object is simply destroyed locally.
bool Network::Destroy(Object* obj) {
    if (!obj) return false;
    auto* v = obj->GetComponent<NetworkView>();
    if (!v || !v->registered_) {
        engine_.Destroy(obj);
        return true;
    }
    if (!v->IsMine()) {
        LogWarningOnce("network: '" + obj->name + "' belongs to another player and was not removed");
        return false;
    }
    if (v->id_ < proto::kFirstPlayerObjectId && inRoom_) {
        LogWarningOnce("network: scene object '" + obj->name + "' is not removed for the room");
        return false;
    }
    if (inRoom_ && !v->removeSent_) Send(proto::Remove{0, v->id_});
    // Keeps Forget from sending a second Remove when the object goes.
    v->removeSent_ = true;
    engine_.Destroy(obj);
    return true;
}

// Null both for an unknown id and for an entry whose view no longer exists.
NetworkView* Network::Find(proto::ObjectId id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
}

// Gives a view its id and owner: the pending ones for an object being created over the network, or
// its sceneId and owner 0 for a scene object. With neither, the view stays unregistered and local.
void Network::Adopt(NetworkView& v) {
    if (v.registered_) return;
    if (pendingId_) {
        v.id_ = pendingId_;
        v.owner_ = pendingOwner_;
        // Cleared at once so that a second view waking in the same Instantiate does not take the
        // same id.
        pendingId_ = 0;
    } else if (v.sceneId > 0) {
        if (proto::ObjectId(v.sceneId) >= proto::kFirstPlayerObjectId) {
            LogWarningOnce("network: sceneId " + std::to_string(v.sceneId) + " of '" + v.object()->name +
                           "' is too large; it stays a local object");
            return;
        }
        v.id_ = proto::ObjectId(v.sceneId);
        v.owner_ = 0;
        // A view whose object is already being destroyed may be replaced, as its entry can outlast
        // it for a while; a living one keeps the id.
        if (NetworkView* old = Find(v.id_); old && old != &v && !old->object()->IsDestroying()) {
            LogWarningOnce("network: two scene objects share sceneId " + std::to_string(v.sceneId));
            return;
        }
    } else {
        return;  // a local object: not part of the room
    }
    v.registered_ = true;
    views_[v.id_] = MakeRef(&v);
}

void Network::Forget(NetworkView& v) {
    if (!v.registered_) return;
    v.registered_ = false;
    auto it = views_.find(v.id_);
    // The id may by now belong to a newer view, whose entry must stay.
    if (it != views_.end() && it->second.get() == &v) views_.erase(it);
    // An owned object that goes with its scene goes for everyone.
    if (inRoom_ && welcomed_ && v.id_ >= proto::kFirstPlayerObjectId && v.owner_ == localActor_ &&
        !v.removeSent_) {
        v.removeSent_ = true;
        Send(proto::Remove{0, v.id_});
    }
}

// --- calls ---

void Network::RpcValues(NetworkView& view, const std::string& method, RpcTarget target,
                        std::vector<Value> args) {
    // Checked before anything is sent or run, so that a call over the limits has no effect here
    // either, rather than running on this peer alone.
    if (method.empty() || method.size() > proto::kMaxNameBytes || args.size() > proto::kMaxArgs) {
        LogWarningOnce("network: remote call '" + method + "' has a bad name or too many arguments");
        return;
    }
    // Offline, or on a local object, the switch is skipped and every target simply runs here.
    bool online = inRoom_ && view.registered_;
    if (online) {
        proto::Call c{0, view.id_, proto::Target::Others, method, args};
        switch (target) {
            case RpcTarget::All:
                break;
            case RpcTarget::AllBuffered:
                c.target = proto::Target::OthersBuffered;
                break;
            case RpcTarget::MasterClient:
                c.target = proto::Target::Master;
                break;
            case RpcTarget::Settled:
                // Runs here when the room service sends it back, as everywhere else.
                c.target = proto::Target::Settled;
                Send(c);
                return;
        }
        // All and AllBuffered are sent to the others and also run here. MasterClient is sent and
        // not run here, unless this peer is the master: then it runs here and is not sent.
        if (target != RpcTarget::MasterClient || !IsMasterClient()) Send(c);
        if (target == RpcTarget::MasterClient && !IsMasterClient()) return;
    }
    Dispatch(view, method, args, localActor_);
}

void Network::DropBufferedCalls(const NetworkView& view) {
    if (inRoom_ && view.registered_) Send(proto::DropBuffered{view.id_});
}

void Network::Dispatch(NetworkView& view, const std::string& method, const std::vector<Value>& args,
                       int sender) {
    // A call may send calls of its own, which run here at once: the outer call's sender
    // holds again once they are done.
    const NetPlayer outerSender = callSender_;
    const bool outerInCall = inCall_;
    callSender_ = {sender, sender == localActor_};
    inCall_ = true;
    // Copied first, because a running call may add components and so invalidate an iteration over
    // the object's own list.
    std::vector<Component*> comps;
    for (auto& c : view.object()->Components()) comps.push_back(c.get());
    // Only what arrives from another peer is checked against the method's sender rule.
    const bool remote = sender != localActor_;
    int handled = 0;
    for (Component* c : comps) {
        // Looked up by the component's exact dynamic type. Each component that has the method runs
        // it, so one call can run several times on an object.
        const RpcEntry* entry = RpcRegistry::Get().Find(std::type_index(typeid(*c)), method);
        if (!entry) continue;
        ++handled;
        std::string error;
        if (!entry->fits(args, error)) {
            LogWarningOnce("network: call on '" + view.object()->name + "' not run: " + error);
            continue;
        }
        // Calls made here pass without this check. The others are judged by the method's rule
        // against the view's owner and the current master, and refusals are counted in
        // droppedCalls_.
        if (remote && !SenderAllowed(entry->sender, sender, view.Owner(), master_)) {
            ++droppedCalls_;
            LogWarning("network: dropped '" + method + "' on '" + view.object()->name + "' from player " +
                       std::to_string(sender) + ": " + SenderRuleText(entry->sender));
            continue;
        }
        entry->run(*c, args, localActor_);
    }
    // handled counts matching components even when their arguments or sender were refused, so this
    // warning means that the method was not found at all.
    if (handled == 0)
        LogWarningOnce("network: no component of '" + view.object()->name + "' receives '" + method + "'");
    callSender_ = outerSender;
    inCall_ = outerInCall;
}

void Network::ApplyRoom(proto::Message& msg) {
    using namespace proto;
    if (auto* c = std::get_if<Call>(&msg)) {
        NetworkView* v = Find(c->object);
        if (!v) {
            // An object that could not be created here was already reported, so calls for it are
            // dropped without a further warning.
            if (!missing_.count(c->object))
                LogWarningOnce("network: call '" + c->method + "' for object " + std::to_string(c->object) +
                               " that this peer does not have");
            return;
        }
        Dispatch(*v, c->method, c->args, c->sender);
    } else if (auto* cr = std::get_if<Create>(&msg)) {
        // A second Create for a known id is ignored, so the existing object keeps its state.
        if (views_.count(cr->object)) return;
        if (!std::isfinite(cr->x) || !std::isfinite(cr->y) || !std::isfinite(cr->z) ||
            !std::isfinite(cr->rotation)) {
            // No body can be placed there; the calls that follow for it are dropped quietly.
            missing_.insert(cr->object);
            LogWarning("network: dropped the object '" + cr->path + "' of player " +
                       std::to_string(cr->sender) + ": its place is not a number");
            return;
        }
        // The same hand-over as in Instantiate, but with the sender as owner and nothing sent
        // back.
        pendingId_ = cr->object;
        pendingOwner_ = cr->sender;
        Object* obj = engine_.Instantiate(cr->path, {cr->x, cr->y, cr->z}, cr->rotation);
        if (obj && !obj->GetComponent<NetworkView>()) obj->AddComponent<NetworkView>();
        // Still pending when no view woke during creation, as with an inactive template.
        if (obj && pendingId_) Adopt(*obj->GetComponent<NetworkView>());
        pendingId_ = 0;
        if (!obj) {
            missing_.insert(cr->object);
            LogWarningOnce("network: cannot create network object from '" + cr->path + "'");
        }
    } else if (auto* rm = std::get_if<Remove>(&msg)) {
        missing_.erase(rm->object);
        if (NetworkView* v = Find(rm->object)) {
            // Marked as sent because the removal came from the network; erased and unregistered
            // before Destroy so that Forget has nothing left to do.
            v->removeSent_ = true;
            views_.erase(rm->object);
            v->registered_ = false;
            engine_.Destroy(v->object());
        }
    } else if (auto* st = std::get_if<State>(&msg)) {
        for (auto& e : st->entries) {
            NetworkView* v = Find(e.object);
            // The owner's own state is the source, so a packet about it must not overwrite it.
            if (!v || v->IsMine()) continue;
            StreamReader r(e.data);
            // All streamers share one reader, so they must read in the order SendStreams wrote
            // them and each take exactly what its counterpart put in.
            for (auto* s : v->Streamers()) s->OnStreamRead(r);
        }
    }
}

void Network::SendStreams() {
    proto::State msg;
    std::size_t bytes = 0;
    // Sends nothing when no entries are waiting, so it may be called before an entry that exceeds
    // the size limit by itself.
    auto flush = [&] {
        if (!msg.entries.empty()) Send(msg);
        msg.entries.clear();
        bytes = 0;
    };
    for (auto& [id, ref] : views_) {
        NetworkView* v = ref.get();
        // Only active objects of this peer are streamed; the others get their state from their
        // owners.
        if (!v || !v->IsMine() || !v->object()->ActiveInHierarchy()) continue;
        auto streamers = v->Streamers();
        if (streamers.empty()) continue;
        proto::StreamWriter w;
        for (auto* s : streamers) s->OnStreamWrite(w);
        // An object with nothing to say is left out, and so is one over the protocol's limit,
        // which would make the whole message fail to encode.
        if (w.Bytes().empty() || w.Bytes().size() > proto::kMaxStreamBytes) continue;
        // Starts a new message before the estimate passes 1000 bytes, counting 6 extra per entry.
        // With entries of 300 bytes, three add up to 918, and a fourth would give 1218, so it goes
        // into the next message.
        if (msg.entries.size() == proto::kMaxStreamEntries || bytes + w.Bytes().size() > 1000) flush();
        bytes += w.Bytes().size() + 6;
        msg.entries.push_back({id, std::move(w.Bytes())});
    }
    flush();
}

// --- scenes ---

void Network::LoadScene(const std::string& name) {
    // Set before the engine is asked, so that object messages arriving meanwhile are held for the
    // new scene.
    loading_ = true;
    // Drops a delayed load still waiting, which would otherwise replace this scene later.
    lateScene_.clear();
    engine_.LoadScene(name);
}

// Returns at once; Poll starts the load when the time is up. Object messages are held from now on,
// not just from the load, so they meet the new scene. A delay of 1.5 becomes 1500000 microseconds,
// and a second call replaces the first.
void Network::LoadSceneAfter(const std::string& name, double realSeconds) {
    loading_ = true;
    lateScene_ = name;
    lateSceneAt_ = Clock::now() + std::chrono::microseconds(static_cast<long long>(realSeconds * 1e6));
}

}  // namespace platform::net
