#include "server/RoomServer.h"

#include <enet/protocol.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "spinshot/Version.h"

namespace server {

namespace {

using Clock = RoomServer::Clock;

// Reliable messages waiting for a lobby player (queued or not yet acknowledged) past which it
// is behind: about two seconds of pushes.
constexpr std::size_t kLobbyBacklog = 8;

long long MsSince(Clock::time_point t, Clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
}

std::string PeerAddress(const ENetPeer* peer) {
    char ip[64] = "?";
    enet_address_get_host_ip(&peer->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(peer->address.port);
}

// ENet copies the bytes, so the caller's buffer may go once this returns. Flag 0 means unreliable
// but sequenced: a late packet is dropped instead of arriving after a newer one.
ENetPacket* MakePacket(std::span<const std::uint8_t> bytes, std::uint8_t channel) {
    return enet_packet_create(bytes.data(), bytes.size(),
                              channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
}

// ENet takes a packet only when the send succeeds; a peer that is going away (disconnecting,
// or gone and not yet reported) refuses it, and a packet nobody took must be freed by the
// sender of the message or it leaks with every notification to a leaving peer.
void FreeUntaken(Outgoing& m) {
    auto* packet = static_cast<ENetPacket*>(m.packet);
    if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
    m.packet = nullptr;
}

std::string HostText(std::uint32_t host) {
    ENetAddress a{host, 0};
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return ip;
}

// The address of a link without its port ("host:port", "[v6]:port"): the per-address key.
std::string HostOf(const std::string& address) {
    auto colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

// What a room is charged for one kept message: its bytes and the entry around them.
constexpr std::size_t kEntryOverhead = 64;
// Peer slots beyond maxClients, so that a client who comes to a full node is told so; and
// connections of an address past its share that may be let in to be told that.
constexpr std::size_t kDoorSlots = 64;
constexpr std::size_t kToldPerAddress = 4;
// An ENet client sent away that does not acknowledge its goodbye is dropped after this.
constexpr long long kLeaveGraceMs = 1000;
// How long a room's settled calls are kept for a player whose link was cut (Reclaim).
constexpr long long kOutcomeKeptMs = 60000;
// The door's counts of ENet's peers are taken this often.
constexpr long long kDoorSweepMs = 50;

// The server polling on this thread; ENet's intercept callback has no user data.
thread_local RoomServer* t_polling = nullptr;

class EnetLink final : public Link {
  public:
    explicit EnetLink(ENetPeer* peer) : peer_(peer), address_(PeerAddress(peer)) {}
    bool Send(Outgoing& m) override {
        if (!m.packet) m.packet = MakePacket(m.bytes, m.channel);
        return enet_peer_send(peer_, m.channel, static_cast<ENetPacket*>(m.packet)) == 0;
    }
    void Close(proto::Code code, const std::string&) override {
        enet_peer_disconnect_later(peer_, std::uint32_t(code));
    }
    const std::string& Address() const override { return address_; }
    bool IsWebSocket() const override { return false; }
    std::size_t Backlog() const override {
        return enet_list_size(&peer_->outgoingCommands) + enet_list_size(&peer_->sentReliableCommands);
    }

  private:
    ENetPeer* peer_;
    std::string address_;
};

}  // namespace

// Counts bytes, not characters, so a name in a multi-byte encoding reaches the limit with fewer
// characters. The loop variable is unsigned on purpose: as signed values, bytes from 0x80 up would
// be negative and fail the test for control characters.
bool ValidRoomName(const std::string& name) {
    if (name.empty() || name.size() > proto::kMaxNameBytes) return false;
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f) return false;
    return true;
}

RoomServer::RoomServer(ServerConfig cfg, std::unique_ptr<Directory> directory)
    : cfg_(std::move(cfg)), directory_(std::move(directory)), lobby_(cfg_.lobbyPageRooms) {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) throw std::runtime_error("ENet could not be initialised");
    });
    if (!directory_) directory_ = std::make_unique<LocalDirectory>();
    // Both travel to clients (Welcome, Status, Redirect), whose texts have limits.
    if (cfg_.node.size() > proto::kMaxNameBytes)
        throw std::runtime_error("node name '" + cfg_.node + "' is longer than " +
                                 std::to_string(proto::kMaxNameBytes) + " bytes");
    if (cfg_.advertiseHost.size() > proto::kMaxPathBytes)
        throw std::runtime_error("advertised host '" + cfg_.advertiseHost + "' is longer than " +
                                 std::to_string(proto::kMaxPathBytes) + " bytes");
    ENetAddress addr{};
    if (enet_address_set_host_ip(&addr, cfg_.bind.c_str()) != 0)
        throw std::runtime_error("bad bind address '" + cfg_.bind + "' (give an IPv4 address)");
    addr.port = cfg_.port;
    auto& lim = cfg_.limits;
    // The Hello deadline is always shorter than the idle time-out.
    lim.helloTimeoutMs = std::min(lim.helloTimeoutMs, lim.peerTimeoutMs / 2);
    std::size_t slots = std::min<std::size_t>(lim.maxClients + kDoorSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    host_ = enet_host_create(&addr, slots, proto::kChannelCount, 0, 0);
    if (!host_)
        throw std::runtime_error("cannot listen on " + cfg_.bind + ":" + std::to_string(cfg_.port) +
                                 " (in use or not allowed)");
    // ENet silently drops anything larger than it will reassemble; up to that size our own,
    // tighter check sees the packet and disconnects its sender with a reason.
    host_->maximumPacketSize = std::max<std::size_t>(65536, cfg_.limits.maxMessageBytes * 4);
    host_->maximumWaitingData = host_->maximumPacketSize * 4;
    // The door (Intercept) sees every datagram first; ENet's own cap of peers from one address
    // stays behind it as a backstop.
    host_->intercept = &RoomServer::Intercept;
    host_->duplicatePeers =
        std::min<std::size_t>(lim.maxConnectionsPerAddress + lim.maxHandshakesPerAddress + kToldPerAddress,
                              ENET_PROTOCOL_MAXIMUM_PEER_ID);
    handshakes_.resize(host_->peerCount);
    // Room for bursts between two rounds of the loop.
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 2 << 20);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 2 << 20);
    ENetAddress bound{};
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    if (cfg_.node.empty()) cfg_.node = cfg_.bind + ":" + std::to_string(port_);
    spdlog::info("spinshot-server {}: node {} listening on {}:{} for application '{}'", SPINSHOT_VERSION,
                 cfg_.node, cfg_.bind, port_, cfg_.appId);
}

RoomServer::~RoomServer() {
    // The goodbyes need the open host, so this comes before it is destroyed.
    if (!shutDown_) Shutdown();
    if (host_) enet_host_destroy(host_);
}

void RoomServer::AddSource(std::unique_ptr<LinkSource> source) {
    source_ = std::move(source);
    if (source_) source_->Start(*this);
}

void RoomServer::SetLimits(const Limits& limits) {
    const std::size_t clients = cfg_.limits.maxClients;
    cfg_.limits = limits;
    cfg_.limits.maxClients = clients;
    cfg_.limits.helloTimeoutMs = std::min(cfg_.limits.helloTimeoutMs, cfg_.limits.peerTimeoutMs / 2);
    host_->maximumPacketSize = std::max<std::size_t>(65536, cfg_.limits.maxMessageBytes * 4);
    host_->duplicatePeers = std::min<std::size_t>(
        cfg_.limits.maxConnectionsPerAddress + cfg_.limits.maxHandshakesPerAddress + kToldPerAddress,
        ENET_PROTOCOL_MAXIMUM_PEER_ID);
}

void RoomServer::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    for (auto& [link, c] : clients_) {
        if (c->leaving) continue;
        Send(*c, proto::Refused{proto::Code::ShuttingDown, "the server is shutting down"});
        c->leaving = true;
        link->Close(proto::Code::ShuttingDown, "the server is shutting down");
    }
    // Give the goodbyes a moment to leave; peers that do not answer are dropped.
    enet_host_flush(host_);
    if (source_) source_->Drain(300);
    auto until = Clock::now() + std::chrono::milliseconds(300);
    ENetEvent ev;
    while (Clock::now() < until && !clients_.empty()) {
        if (enet_host_service(host_, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (Client* c = static_cast<Client*>(ev.peer->data)) clients_.erase(c->link);
                ev.peer->data = nullptr;
            }
        }
    }
    for (auto& r : rooms_) directory_->ReleaseRoom(r->name);
    directory_->Leave();
    FlushRefusalLog(Clock::now(), true);
    spdlog::info("ENet traffic: {} bytes in, {} out (UDP payload; {} and {} datagrams)", enetIn_, enetOut_,
                 enetDatagramsIn_, enetDatagramsOut_);
    spdlog::info("node {} stopped", cfg_.node);
}

// Walks all clients. playersInRooms is a part of clients, so callers subtract it to get those
// outside rooms: 10 clients with 4 in rooms give 6, and the difference cannot go below zero.
ServerCounts RoomServer::Counts() const {
    ServerCounts n;
    n.rooms = rooms_.size();
    for (auto& [p, c] : clients_)
        if (c->hello && !c->leaving) {
            ++n.clients;
            if (c->room) ++n.playersInRooms;
        }
    return n;
}

void RoomServer::Poll(int timeoutMs) {
    // One round: read the socket once (enet_host_service reads up to 256 datagrams), handle
    // everything that brought (check_events does no I/O), run the periodic work, send.
    // Every ENet call that sends walks all peers, so a round per packet would cost O(peers)
    // each; under load the rounds are short anyway and packets gather by themselves.
    ENetEvent ev;
    if (source_) {  // waits for either transport, then serves ENet without waiting
        source_->Serve(timeoutMs, int(host_->socket));
        timeoutMs = 0;
    }
    t_polling = this;
    int r = enet_host_service(host_, &ev, std::uint32_t(timeoutMs));
    t_polling = nullptr;
    auto started = roundStart_ = Clock::now();
    auto relayedAtStart = relayed_;
    int handled = 0;
    for (; r > 0 && handled < 16384; ++handled) {
        Handle(ev);
        r = enet_host_check_events(host_, &ev);
    }
    if (r < 0) spdlog::warn("ENet service failed");
    // ENet's own counters are 32 bits wide: taken into ours every round.
    enetIn_ += host_->totalReceivedData;
    enetOut_ += host_->totalSentData;
    enetDatagramsIn_ += host_->totalReceivedPackets;
    enetDatagramsOut_ += host_->totalSentPackets;
    host_->totalReceivedData = host_->totalSentData = host_->totalReceivedPackets = host_->totalSentPackets =
        0;
    Periodic();
    enet_host_flush(host_);
    if (auto n = relayed_ - relayedAtStart) {
        // What this round relayed left with the flush: each message waited at most this long.
        double s = std::chrono::duration<double>(Clock::now() - started).count();
        std::size_t b = 0;
        while (b < NodeFigures::kRelayBounds.size() && s > NodeFigures::kRelayBounds[b]) ++b;
        relayLatency_[b] += n;
        relayLatencySum_ += s * double(n);
    }
    // A light round waits a moment for more packets to gather; a busy one does not, so that
    // nothing piles up in the socket (a connection storm would lose packets there).
    if (cfg_.batchMicros > 0 && handled < 64) {
        auto spent = Clock::now() - started;
        auto batch = std::chrono::microseconds(cfg_.batchMicros);
        if (spent < batch) std::this_thread::sleep_for(batch - spent);
    }
}

void RoomServer::Handle(ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            auto link = std::make_unique<EnetLink>(ev.peer);
            auto t = std::uint32_t(cfg_.limits.peerTimeoutMs);
            enet_peer_timeout(ev.peer, 0, t / 2, t);
            if (auto k = door_.find(HostText(ev.peer->address.host));
                k != door_.end() && k->second.handshakes)
                --k->second.handshakes;  // no longer shaking hands
            OnLinkOpened(*link);
            Client* c = Find(*link);
            c->ownLink = std::move(link);
            c->peer = ev.peer;
            ev.peer->data = c;
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (auto* c = static_cast<Client*>(ev.peer->data)) {
                ev.peer->data = nullptr;
                OnLinkClosed(*c->link);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            current_ = ev.packet;
            if (auto* c = static_cast<Client*>(ev.peer->data); c && !c->leaving)
                OnPacket(*c, {ev.packet->data, ev.packet->dataLength}, ev.channelID);
            current_ = nullptr;
            // A relayed packet goes out as it came in; ENet frees it once it has been sent.
            if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

// --- the door ---

int RoomServer::Intercept(ENetHost* host, ENetEvent*) {
    RoomServer* self = t_polling;
    if (!self || self->host_ != host) return 0;
    return self->AdmitDatagram() ? 0 : 1;  // 1: ENet skips the datagram
}

bool RoomServer::AdmitDatagram() {
    // Only a connection request (a datagram to no peer yet, whose first command is CONNECT)
    // is looked at; everything else goes to ENet as it came.
    const std::uint8_t* d = host_->receivedData;
    std::size_t n = host_->receivedDataLength;
    if (n < 2) return true;
    std::uint16_t peerId = std::uint16_t(d[0] << 8 | d[1]);
    std::size_t at = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    peerId &= ~std::uint16_t(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID || n <= at) return true;
    if ((d[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return true;
    const auto& lim = cfg_.limits;
    std::string from = HostText(host_->receivedAddress.host);
    DoorCount& k = door_[from];
    // (A retransmitted request of a handshake under way, which ENet ignores, counts once more
    // until the next sweep.)
    if (k.handshakes >= lim.maxHandshakesPerAddress) {
        LogRefusal(from, proto::Code::TooManyFromYourAddress,
                   "connection from " + from + " not answered: more than " +
                       std::to_string(lim.maxHandshakesPerAddress) +
                       " handshakes under way from that address");
        return false;
    }
    if (k.peers >= lim.maxConnectionsPerAddress + kToldPerAddress) {
        LogRefusal(from, proto::Code::TooManyFromYourAddress,
                   "connection from " + from + " not answered: more than " +
                       std::to_string(lim.maxConnectionsPerAddress) + " connections from that address");
        return false;
    }
    ++k.peers;
    ++k.handshakes;
    return true;
}

void RoomServer::SweepDoor(Clock::time_point now) {
    // Counts ENet's peers per address afresh, and drops the handshakes that take too long: a
    // request that is never completed would otherwise hold its slot for ENet's 30 s.
    door_.clear();
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        HandshakeSeen& seen = handshakes_[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            seen.connectId = 0;
            continue;
        }
        std::string from = HostText(p.address.host);
        DoorCount& k = door_[from];
        ++k.peers;
        bool shaking = p.state < ENET_PEER_STATE_CONNECTED && !p.data;
        if (!shaking) {
            seen.connectId = 0;
            continue;
        }
        ++k.handshakes;
        if (seen.connectId != p.connectID || seen.since == Clock::time_point{}) {
            seen = {p.connectID, now};
        } else if (MsSince(seen.since, now) > cfg_.limits.handshakeTimeoutMs) {
            LogRefusal(from, proto::Code::TimedOut,
                       "connection from " + from + " dropped: handshake not completed in " +
                           std::to_string(cfg_.limits.handshakeTimeoutMs) + " ms");
            enet_peer_reset(&p);
            seen.connectId = 0;
            --k.peers;
            --k.handshakes;
        }
    }
}

bool RoomServer::RefuseAtConnect(Client& c) {
    const auto& lim = cfg_.limits;
    if (liveClients_ >= lim.maxClients) {
        Kick(c, proto::Code::ServerFull,
             "the server is full (" + std::to_string(lim.maxClients) + " players); try again later");
        return true;
    }
    if (Use(c.host).connections >= lim.maxConnectionsPerAddress) {
        Kick(c, proto::Code::TooManyFromYourAddress,
             "more than " + std::to_string(lim.maxConnectionsPerAddress) + " connections from your address");
        return true;
    }
    return false;
}

void RoomServer::LogRefusal(const std::string& host, proto::Code code, std::string line) {
    std::pair<std::string, proto::Code> key{host, code};
    if (refusalLog_.size() >= 4096 && !refusalLog_.count(key)) key.first.clear();  // one bucket for the rest
    auto [it, fresh] = refusalLog_.try_emplace(key);
    if (fresh) {
        it->second.start = roundStart_;
        spdlog::warn("{}", line);
    } else {
        ++it->second.more;
        it->second.last = std::move(line);
    }
}

void RoomServer::FlushRefusalLog(Clock::time_point now, bool all) {
    for (auto it = refusalLog_.begin(); it != refusalLog_.end();) {
        auto& w = it->second;
        if (!all && MsSince(w.start, now) < cfg_.limits.refusalLogIntervalMs) {
            ++it;
            continue;
        }
        if (w.more)
            spdlog::warn("{} more refusals ({}) from {} in {} s; the last: {}", w.more,
                         proto::CodeName(it->first.second),
                         it->first.first.empty() ? "elsewhere" : it->first.first,
                         MsSince(w.start, now) / 1000, w.last);
        it = refusalLog_.erase(it);
    }
}

// --- accounting ---

void RoomServer::Tidy(const std::string& host) {
    if (auto it = use_.find(host); it != use_.end() && it->second.Empty()) use_.erase(it);
}

void RoomServer::Keep(Room& r, Entry e) {
    std::size_t n = e.bytes.size() + kEntryOverhead;
    r.keptBytes += n;
    Use(e.host).keptBytes += n;
    keptBytes_ += n;
    if (!e.creation) ++r.bufferedCalls;
    r.kept.push_back(std::move(e));
}

template <class Pred>
void RoomServer::Forget(Room& r, Pred pred) {
    std::erase_if(r.kept, [&](const Entry& e) {
        if (!pred(e)) return false;
        std::size_t n = e.bytes.size() + kEntryOverhead;
        r.keptBytes -= n;
        Use(e.host).keptBytes -= n;
        Tidy(e.host);
        keptBytes_ -= n;
        if (!e.creation) --r.bufferedCalls;
        return true;
    });
}

void RoomServer::Uncount(Client& c) {
    if (!c.counted) return;
    c.counted = false;
    --liveClients_;
    --Use(c.host).connections;
    Tidy(c.host);
}

void RoomServer::Discard(Client& c) {
    // Sent away and silent past the grace: ENet forgets the peer (and reports nothing more),
    // and the client goes as if it had disconnected.
    ENetPeer* peer = c.peer;
    enet_peer_reset(peer);
    peer->data = nullptr;
    OnLinkClosed(*c.link);
}

// --- clients ---

void RoomServer::OnLinkOpened(Link& link) {
    auto c = std::make_unique<Client>();
    c->link = &link;
    c->id = nextClientId_++;
    c->address = link.Address();
    c->connectedAt = Clock::now();
    c->tokensAt = roundStart_ = c->connectedAt;
    c->tokens = cfg_.limits.messageBurst;
    c->host = HostOf(c->address);
    spdlog::debug("client {} connected from {}{}", c->id, c->address,
                  link.IsWebSocket() ? " (WebSocket)" : "");
    link.user = c.get();
    Client& client = *c;
    clients_[&link] = std::move(c);
    if (RefuseAtConnect(client)) return;
    client.counted = true;
    ++liveClients_;
    ++Use(client.host).connections;
}

void RoomServer::OnLinkMessage(Link& link, std::span<const std::uint8_t> bytes, std::uint8_t channel) {
    roundStart_ = Clock::now();
    if (Client* c = Find(link); c && !c->leaving) OnPacket(*c, bytes, channel);
}

void RoomServer::OnLinkClosed(Link& link) {
    Client* c = Find(link);
    if (!c) return;
    if (!c->leaving) spdlog::debug("client {} disconnected", c->id);
    if (c->room) LeaveRoom(*c, false);
    if (c->hello) lobbyDirty_ = true;
    Uncount(*c);
    link.user = nullptr;
    clients_.erase(&link);
}

void RoomServer::Kick(Client& c, proto::Code code, const std::string& reason) {
    if (c.leaving) return;
    LogRefusal(c.host, code,
               "client " + std::to_string(c.id) + " (" + c.address + ") dropped: " + proto::CodeName(code) +
                   ": " + reason);
    ++refusals_[code];
    Send(c, proto::Refused{code, reason});
    if (c.room) LeaveRoom(c, false);
    c.leaving = true;
    c.leavingSince = roundStart_;
    Uncount(c);
    lobbyDirty_ = true;
    c.link->Close(code, reason);
}

void RoomServer::Send(Client& c, const proto::Message& m) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!proto::Encode(m, bytes, error)) {
        spdlog::error("client {}: not sent, {}", c.id, error);
        return;
    }
    auto channel = std::holds_alternative<proto::State>(m) ? proto::kStreamChannel : proto::kReliableChannel;
    SendBytes(c, bytes, channel);
}

void RoomServer::SendBytes(Client& c, std::span<const std::uint8_t> bytes, std::uint8_t channel) {
    Outgoing out{bytes, channel};
    if (c.link->Send(out)) {
        ++messagesOut_;
        bytesOut_ += bytes.size();
    }
    FreeUntaken(out);
}

void RoomServer::OnPacket(Client& c, std::span<const std::uint8_t> raw, std::uint8_t channel) {
    const auto& lim = cfg_.limits;
    ++messagesIn_;
    bytesIn_ += raw.size();
    auto now = roundStart_;  // one clock read per round of the loop is precise enough here
    c.tokens =
        std::min(lim.messageBurst,
                 c.tokens + lim.messagesPerSecond * std::chrono::duration<double>(now - c.tokensAt).count());
    c.tokensAt = now;
    if (c.tokens < 1) return Kick(c, proto::Code::RateLimited, "more than the allowed messages per second");
    c.tokens -= 1;
    if (raw.size() > lim.maxMessageBytes)
        return Kick(
            c, proto::Code::TooLarge,
            std::to_string(raw.size()) + " bytes, the limit is " + std::to_string(lim.maxMessageBytes));
    if (c.waitingFor) {  // state meanwhile reaches no room; the rest waits its turn
        if (channel != proto::kReliableChannel) return;
        if (c.held.size() >= lim.maxHeldWhileWaiting)
            return Kick(c, proto::Code::LimitReached,
                        "more than " + std::to_string(lim.maxHeldWhileWaiting) +
                            " messages while a room request waits");
        c.held.emplace_back(raw.begin(), raw.end());
        return;
    }
    // State is most of the traffic: checked in place and relayed as it came.
    if (channel == proto::kStreamChannel && c.hello && !raw.empty() && raw[0] == proto::kStateType) {
        std::string error;
        if (!proto::PeekState(raw, stateIds_, error)) return Kick(c, proto::Code::Malformed, error);
        return OnStateInPlace(c, raw);
    }
    proto::Message m;
    std::string error;
    if (!proto::Decode(raw, m, error)) return Kick(c, proto::Code::Malformed, error);
    Apply(c, m, raw, channel);
}

void RoomServer::Apply(Client& c, proto::Message& m, std::span<const std::uint8_t> raw,
                       std::uint8_t channel) {
    using namespace proto;
    if (std::holds_alternative<StatusRequest>(m)) {  // the health check, before or after Hello
        auto n = Counts();
        Send(c, Status{cfg_.node, std::uint32_t(n.rooms), std::uint32_t(n.clients),
                       std::uint32_t(n.playersInRooms), FiguresLine(Figures())});
        return;
    }
    if (!c.hello) {
        auto* h = std::get_if<Hello>(&m);
        if (!h) return Kick(c, Code::NotAllowed, "the first message must be Hello");
        if (h->appId != cfg_.appId) {
            spdlog::info("client {} refused: application '{}'", c.id, h->appId);
            return Kick(c, Code::WrongApplication,
                        "this server does not serve the application '" + h->appId + "'");
        }
        if (h->version != kProtocolVersion) {
            spdlog::info("client {} refused: protocol version {}", c.id, h->version);
            return Kick(c, Code::WrongVersion,
                        "protocol version " + std::to_string(h->version) +
                            " is not served (the server speaks " + std::to_string(kProtocolVersion) + ")");
        }
        c.hello = true;
        lobbyDirty_ = true;
        Send(c, Welcome{cfg_.node});
        return;
    }
    // State travels on its own unreliable channel; anything else there is a client fault.
    if ((channel == kStreamChannel) != std::holds_alternative<State>(m))
        return Kick(c, Code::Malformed, std::string(TypeName(TypeOf(m))) + " on the wrong channel");
    std::visit(
        [&](auto& msg) {
            using T = std::decay_t<decltype(msg)>;
            if constexpr (std::is_same_v<T, proto::JoinLobby>) {
                c.wantsLobby = true;
                Send(c, LobbyJoined{});
                if (!c.room) SendLobbyPage(c);
            } else if constexpr (std::is_same_v<T, proto::LeaveLobby>) {
                c.wantsLobby = c.lobbySynced = false;
                Send(c, LobbyLeft{});
            } else if constexpr (std::is_same_v<T, proto::CreateRoom>) {
                OnCreateRoom(c, msg);
            } else if constexpr (std::is_same_v<T, proto::JoinRoom>) {
                OnJoinRoom(c, msg);
            } else if constexpr (std::is_same_v<T, proto::LeaveRoom>) {
                if (c.room)
                    LeaveRoom(c, true);
                else
                    Send(c, RoomLeft{});
            } else if constexpr (std::is_same_v<T, proto::SetRoomOpen>) {
                if (!c.room) return;
                if (c.room->master != c.actor)
                    return Kick(c, Code::NotAllowed, "only the master client opens or closes the room");
                c.room->open = msg.open;
                lobbyDirty_ = true;
            } else if constexpr (std::is_same_v<T, proto::DropBuffered>) {
                if (!c.room) return;
                Forget(*c.room, [&](const Entry& e) {
                    return !e.creation && e.sender == c.actor && e.object == msg.object;
                });
            } else if constexpr (std::is_same_v<T, proto::Reclaim>) {
                OnReclaim(c, msg);
            } else if constexpr (std::is_same_v<T, proto::Call>) {
                OnCall(c, msg, raw);
            } else if constexpr (std::is_same_v<T, proto::Create>) {
                OnCreate(c, msg, raw);
            } else if constexpr (std::is_same_v<T, proto::Remove>) {
                OnRemove(c, msg, raw);
            } else if constexpr (std::is_same_v<T, proto::State>) {
                OnState(c, msg, raw);
            } else if constexpr (std::is_same_v<T, proto::Hello>) {
                Kick(c, Code::NotAllowed, "Hello sent twice");
            } else {
                Kick(c, Code::NotAllowed, std::string(TypeName(TypeOf(m))) + " is sent by the server only");
            }
        },
        m);
}

void RoomServer::RoomRequestFailed(Client& c, bool create, const std::string& name, proto::Code code,
                                   std::string why) {
    if (create) spdlog::info("client {} could not create room '{}': {}", c.id, name, why);
    ++refusals_[code];
    Send(c, proto::RoomFailed{create, code, std::move(why)});
}

void RoomServer::OnCreateRoom(Client& c, const proto::CreateRoom& m) {
    using namespace proto;
    const auto& lim = cfg_.limits;
    auto fail = [&](Code code, std::string why) { RoomRequestFailed(c, true, m.name, code, std::move(why)); };
    if (c.room) return fail(Code::AlreadyInRoom, "already in room '" + c.room->name + "'");
    if (!ValidRoomName(m.name))
        return fail(Code::BadName, "a room name has 1 to 64 characters and no control characters");
    if (c.roomsCreated >= lim.maxRoomsPerClient)
        return fail(Code::LimitReached,
                    "at most " + std::to_string(lim.maxRoomsPerClient) + " rooms per client");
    if (const AddressUse& u = Use(c.host); u.rooms + u.pendingCreates >= lim.maxRoomsPerAddress)
        return fail(Code::TooManyFromYourAddress,
                    "at most " + std::to_string(lim.maxRoomsPerAddress) + " rooms from one address");
    if (rooms_.size() + claiming_.size() >= lim.maxRooms)
        return fail(Code::LimitReached, "this server holds as many rooms as it can");
    if (m.emptyTtlMs > lim.maxEmptyTtlMs)
        return fail(Code::LimitReached,
                    "empty-room time to live above " + std::to_string(lim.maxEmptyTtlMs) + " ms");
    if (m.maxPlayers > lim.maxPlayersPerRoom)
        return fail(Code::LimitReached, "more than " + std::to_string(lim.maxPlayersPerRoom) + " players");
    if (roomsByName_.count(m.name) || claiming_.count(m.name))
        return fail(Code::RoomExists, "a room named '" + m.name + "' exists");
    claiming_.insert(m.name);
    Ask(c, true, m);
}

void RoomServer::OnJoinRoom(Client& c, const proto::JoinRoom& m) {
    using namespace proto;
    if (c.room)
        return RoomRequestFailed(c, false, m.name, Code::AlreadyInRoom,
                                 "already in room '" + c.room->name + "'");
    if (Room* r = Listed(m.name)) return JoinNow(c, *r);
    if (auto it = roomsByName_.find(m.name); it != roomsByName_.end())
        return RoomRequestFailed(
            c, false, m.name, Code::DirectoryUnavailable,
            "room '" + m.name + "' cannot be joined while the room directory does not answer");
    if (!ValidRoomName(m.name))
        return RoomRequestFailed(c, false, m.name, Code::RoomMissing, "no room named '" + m.name + "'");
    Ask(c, false, CreateRoom{m.name, 0, 0});  // perhaps another node holds it
}

void RoomServer::Ask(Client& c, bool create, const proto::CreateRoom& request) {
    auto ticket = nextTicket_++;
    pending_[ticket] = Pending{c.link, c.id, c.host, create, request};
    c.waitingFor = ticket;
    if (create) ++Use(c.host).pendingCreates;
    if (create)
        directory_->ClaimRoom(ticket, request.name);
    else
        directory_->FindRoom(ticket, request.name);
    // A directory that knows at once (a node alone) answers within this message.
    TakeDirectoryAnswers();
}

void RoomServer::TakeDirectoryAnswers() {
    // Answering may replay held messages that ask again; their answers are taken by a nested
    // call, so each call works on a list of its own.
    std::vector<Directory::Answer> answers;
    if (directory_->TakeAnswers(answers)) lobbyDirty_ = true;
    for (auto& a : answers) OnDirectoryAnswer(a);
}

void RoomServer::OnDirectoryAnswer(const Directory::Answer& a) {
    using namespace proto;
    auto it = pending_.find(a.ticket);
    if (it == pending_.end()) return;
    Pending p = std::move(it->second);
    pending_.erase(it);
    if (p.create) {
        claiming_.erase(p.request.name);
        --Use(p.host).pendingCreates;
        Tidy(p.host);
    }
    auto ci = clients_.find(p.link);
    Client* c = ci != clients_.end() && ci->second->id == p.client ? ci->second.get() : nullptr;
    if (!c || c->leaving || c->waitingFor != a.ticket) {  // gone, or gave up meanwhile
        if (p.create && a.claim == Directory::Claim::Claimed) directory_->ReleaseRoom(p.request.name);
        return;
    }
    c->waitingFor = 0;
    const std::string& name = p.request.name;
    if (p.create) {
        switch (a.claim) {
            case Directory::Claim::Claimed:
                CreateNow(*c, p.request);
                break;
            case Directory::Claim::Taken:
                RoomRequestFailed(*c, true, name, Code::RoomExists, "a room named '" + name + "' exists");
                break;
            case Directory::Claim::Unavailable:
                RoomRequestFailed(*c, true, name, Code::DirectoryUnavailable,
                                  "the room directory does not answer");
                break;
        }
    } else if (Room* r = Listed(name)) {
        JoinNow(*c, *r);  // created here while the directory was asked
    } else if (a.where && c->link->IsWebSocket() && a.where->wsPort == 0) {
        RoomRequestFailed(*c, false, name, Code::RoomMissing,
                          "room '" + name + "' is on a node that serves no WebSocket players");
    } else if (a.where) {
        // A player goes to the other node on the transport it came with.
        auto port = c->link->IsWebSocket() ? a.where->wsPort : a.where->port;
        spdlog::info("client {} sent to node {} for room '{}'", c->id, a.where->node, name);
        Send(*c, Redirect{a.where->host, port, name});
    } else {
        RoomRequestFailed(*c, false, name, Code::RoomMissing, "no room named '" + name + "'");
    }
    ReplayHeld(*c);
}

// Two rooms of one name must never both be in the region. A node that cannot refresh a name
// for nearly its claim's life takes the room out of the region before the claim can expire:
// nobody finds or joins it, its players play on; it comes back when the name is kept again.
// A name another node took meanwhile is gone for good: a room with a match on plays it out
// unlisted, one that waits for a player (who would be sent to the other room) ends, and its
// player is told as a failed creation.
void RoomServer::ApplyClaimNews(const ClaimNews& news) {
    auto find = [&](const std::string& name) -> Room* {
        auto it = roomsByName_.find(name);
        return it == roomsByName_.end() ? nullptr : it->second;
    };
    for (auto& name : news.lapsed)
        if (Room* r = find(name); r && !r->withdrawn) {
            r->withdrawn = true;
            lobbyDirty_ = true;
            spdlog::warn(
                "room '{}' withdrawn from the region: the room directory has not answered for nearly its "
                "claim's life; its {} players play on",
                name, r->players.size());
        }
    for (auto& name : news.kept)
        if (Room* r = find(name); r && r->withdrawn && !r->nameLost) {
            r->withdrawn = false;
            lobbyDirty_ = true;
            spdlog::info("room '{}' back in the region: its name is still this node's", name);
        }
    for (auto& name : news.lost) {
        Room* r = find(name);
        if (!r || r->nameLost) continue;
        if (!r->withdrawn)
            spdlog::warn("room '{}' withdrawn from the region: another node holds its name", name);
        r->withdrawn = r->nameLost = true;
        roomsByName_.erase(name);
        lobbyDirty_ = true;
        if (r->players.size() >= 2) {
            spdlog::warn("room '{}' plays on out of the region until its {} players leave", name,
                         r->players.size());
            continue;
        }
        std::vector<Client*> players = r->players;
        for (auto* p : players) {
            Send(*p,
                 proto::RoomFailed{true, proto::Code::RoomExists,
                                   "room '" + name +
                                       "' lost its name to another server while this one was cut off from "
                                       "the region; host a new room"});
            LeaveRoom(*p, true);
        }
        // Empty now; a room kept for a while after its last player is ended all the same.
        if (std::any_of(rooms_.begin(), rooms_.end(), [&](auto& x) { return x.get() == r; })) EndRoom(*r);
    }
}

// When a replayed message asks the directory and is answered at once, a nested call drains the
// rest and this loop then finds the list empty. When it has to wait, the remaining messages stay
// and new ones queue up behind them. Either way, messages left over after this call mean that the
// client is waiting or leaving.
void RoomServer::ReplayHeld(Client& c) {
    // In the order they came; one of them may be a request that waits again.
    while (!c.held.empty() && !c.waitingFor && !c.leaving) {
        auto bytes = std::move(c.held.front());
        c.held.pop_front();
        proto::Message m;
        std::string error;
        if (!proto::Decode(bytes, m, error)) return Kick(c, proto::Code::Malformed, error);
        // Only reliable packets are ever held, so the channel is known. These bytes are not the
        // current packet, so Relay makes a new one from them.
        Apply(c, m, bytes, proto::kReliableChannel);
    }
}

void RoomServer::CreateNow(Client& c, const proto::CreateRoom& m) {
    using namespace proto;
    const auto& lim = cfg_.limits;
    auto room = std::make_unique<Room>();
    Room& r = *room;
    r.name = m.name;
    r.maxPlayers = m.maxPlayers == 0 ? lim.maxPlayersPerRoom : m.maxPlayers;
    r.emptyTtlMs = m.emptyTtlMs;
    r.creator = c.id;
    r.creatorHost = c.host;
    roomsByName_[r.name] = &r;
    rooms_.push_back(std::move(room));
    ++c.roomsCreated;
    ++Use(c.host).rooms;
    spdlog::info("room '{}' created by client {} (max {} players, empty-room time to live {} ms)", r.name,
                 c.id, r.maxPlayers, r.emptyTtlMs);
    c.room = &r;
    c.lobbySynced = false;
    c.actor = r.nextActor++;
    c.seat = NewSeat();
    r.master = c.actor;
    r.players.push_back(&c);
    lobbyDirty_ = true;
    Send(c, RoomJoined{r.name, c.actor, r.master, r.maxPlayers, true, {c.actor}, c.seat});
}

void RoomServer::JoinNow(Client& c, Room& r) {
    using namespace proto;
    auto fail = [&](Code code, std::string why) {
        RoomRequestFailed(c, false, r.name, code, std::move(why));
    };
    if (!r.open) return fail(Code::RoomClosed, "room '" + r.name + "' is closed");
    if (r.players.size() >= r.maxPlayers || r.nextActor > kMaxActor)
        return fail(Code::RoomFull, "room '" + r.name + "' is full");
    c.room = &r;
    c.lobbySynced = false;
    c.actor = r.nextActor++;
    c.seat = NewSeat();
    bool becameMaster = r.players.empty();
    if (becameMaster) r.master = c.actor;
    r.players.push_back(&c);
    lobbyDirty_ = true;
    RoomJoined joined{r.name, c.actor, r.master, r.maxPlayers, false, {}, c.seat};
    for (auto* p : r.players) joined.players.push_back(p->actor);
    Send(c, joined);
    for (auto& e : r.kept) SendBytes(c, e.bytes, kReliableChannel);
    for (auto* p : r.players)
        if (p != &c) Send(*p, PlayerEntered{c.actor});
}

void RoomServer::LeaveRoom(Client& c, bool tellLeaver) {
    using namespace proto;
    Room& r = *c.room;
    Actor actor = c.actor;
    std::erase(r.players, &c);
    c.room = nullptr;
    c.actor = 0;
    c.seat.clear();
    lobbyDirty_ = true;
    // Its objects go with it, and so do the calls it buffered.
    std::vector<ObjectId> owned;
    for (auto& [id, owner] : r.objects)
        if (owner == actor) owned.push_back(id);
    for (auto id : owned) RemoveObject(r, id, actor);
    Forget(r, [&](const Entry& e) { return !e.creation && e.sender == actor; });
    for (auto* p : r.players) Send(*p, PlayerLeft{actor});
    if (r.master == actor) {
        r.master = r.players.empty()
                       ? 0
                       : (*std::min_element(r.players.begin(), r.players.end(), [](auto* a, auto* b) {
                             return a->actor < b->actor;
                         }))->actor;
        for (auto* p : r.players) Send(*p, MasterChanged{r.master});
    }
    if (tellLeaver) {
        Send(c, RoomLeft{});
        if (c.wantsLobby) {
            Send(c, LobbyJoined{});
            SendLobbyPage(c);
        }
    }
    if (r.players.empty()) {
        r.emptySince = Clock::now();
        if (r.emptyTtlMs == 0) EndRoom(r);
    }
}

void RoomServer::RemoveObject(Room& r, proto::ObjectId id, proto::Actor owner, const Client* except) {
    r.objects.erase(id);
    Forget(r, [&](const Entry& e) { return e.object == id; });
    auto bytes = proto::Encode(proto::Remove{owner, id});
    Relay(r, except, bytes, owner, proto::kReliableChannel);
}

void RoomServer::EndRoom(Room& r) {
    spdlog::info("room '{}' ended", r.name);
    if (!r.nameLost) directory_->ReleaseRoom(r.name);
    for (auto& [p, c] : clients_)
        if (c->id == r.creator && c->roomsCreated > 0) --c->roomsCreated;
    Forget(r, [](const Entry&) { return true; });
    --Use(r.creatorHost).rooms;
    Tidy(r.creatorHost);
    for (auto* p : r.players) {  // only on shutdown paths; normally the room is empty
        p->room = nullptr;
        p->actor = 0;
    }
    if (auto it = roomsByName_.find(r.name); it != roomsByName_.end() && it->second == &r)
        roomsByName_.erase(it);
    std::erase_if(rooms_, [&](const std::unique_ptr<Room>& x) { return x.get() == &r; });
    lobbyDirty_ = true;
}

void RoomServer::Relay(Room& r, const Client* except, std::span<const std::uint8_t> raw, proto::Actor sender,
                       std::uint8_t channel, Client* only) {
    // The ENet packet being handled is sent on as it is; anything else is a new message. The
    // sender field is stamped in place: every receiver gets the same bytes.
    bool reuse = current_ && raw.data() == current_->data && raw.size() == current_->dataLength;
    if (reuse) current_->flags = channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    std::vector<std::uint8_t> copy;
    if (!reuse) {
        copy.assign(raw.begin(), raw.end());
        raw = copy;
    }
    auto* bytes = const_cast<std::uint8_t*>(raw.data());
    if (raw.size() >= 3) {
        bytes[1] = std::uint8_t(sender);
        bytes[2] = std::uint8_t(sender >> 8);
    }
    Outgoing out{raw, channel, reuse ? current_ : nullptr};
    for (auto* p : r.players) {
        if (p == except || (only && p != only)) continue;
        if (p->link->Send(out)) {
            ++relayed_;
            ++messagesOut_;
            bytesOut_ += raw.size();
        }
    }
    if (!reuse) FreeUntaken(out);
}

void RoomServer::OnCall(Client& c, const proto::Call& m, std::span<const std::uint8_t> raw) {
    using namespace proto;
    if (!c.room) return;  // a call that crossed the client's leaving
    Room& r = *c.room;
    for (auto& a : m.args)
        if (a.kind == Value::Kind::Text && a.s.size() > cfg_.limits.maxTextBytes)
            return Kick(c, Code::TooLarge,
                        "text argument of '" + m.method + "' longer than " +
                            std::to_string(cfg_.limits.maxTextBytes) + " bytes");
    if (m.method.empty()) return Kick(c, Code::Malformed, "remote call without a method name");
    if (m.object >= kFirstPlayerObjectId && !r.objects.count(m.object)) return;  // removed meanwhile
    switch (m.target) {
        case Target::Others:
            Relay(r, &c, raw, c.actor, kReliableChannel);
            break;
        case Target::OthersBuffered:
            OnCallKept(c, r, m, raw);
            break;
        case Target::Settled:
            OnSettled(c, r, m, raw);
            break;
        case Target::Master: {
            auto it = std::find_if(r.players.begin(), r.players.end(),
                                   [&](auto* p) { return p->actor == r.master; });
            if (it != r.players.end()) Relay(r, nullptr, raw, c.actor, kReliableChannel, *it);
            break;
        }
    }
}

std::string RoomServer::NewSeat() {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(seats_()));
    return text;
}

// An outcome every player of the room learns, or none does: it is relayed only while another
// player is there to learn it, to the sender as well (whose client runs it only then), and
// kept for every seat of the room, so that a player whose link was cut while it went out
// learns it when it comes back. The sender stamps and the bounds are those of a kept call.
void RoomServer::OnSettled(Client& c, Room& r, const proto::Call& m, std::span<const std::uint8_t> raw) {
    using namespace proto;
    if (r.players.size() < 2)
        return Send(
            c, CallNotKept{m.object, m.method, Code::NotInRoom, "nobody else is in the room to learn it"});
    // Few per match: a room that settles more than a match's worth is a client fault.
    for (auto* p : r.players)
        if (auto it = outcomes_.find(p->seat);
            it != outcomes_.end() && it->second.calls.size() >= kMaxSettledCalls)
            return Kick(c, Code::LimitReached,
                        "more than " + std::to_string(kMaxSettledCalls) + " settled calls in one room");
    Call kept = m;
    kept.sender = c.actor;
    auto until = roundStart_ + std::chrono::milliseconds(kOutcomeKeptMs);
    for (auto* p : r.players) {
        Outcome& o = outcomes_[p->seat];
        o.calls.push_back(kept);
        o.until = until;
    }
    Relay(r, nullptr, raw, c.actor, kReliableChannel);
}

void RoomServer::OnReclaim(Client& c, const proto::Reclaim& m) {
    using namespace proto;
    if (c.room || m.seat.empty()) return Send(c, Reclaimed{});
    // The seat's older connection has not timed out yet: it is this player's, and it goes now,
    // before the answer, so that nothing settled after the answer can leave this player out.
    for (auto& [link, other] : clients_)
        if (other.get() != &c && other->room && other->seat == m.seat) {
            Kick(*other, Code::TimedOut, "the player came back on another connection");
            break;
        }
    auto it = outcomes_.find(m.seat);
    if (it == outcomes_.end()) return Send(c, Reclaimed{});
    spdlog::info("client {} learned the outcome of its room on a new connection", c.id);
    Send(c, Reclaimed{true, it->second.calls});
}

// The budgets of kept data, checked for every buffered call and creation: the room's and the
// sender's address's are limits like the others (the sender is dropped); the node's is not
// the sender's fault, so a buffered call past it is relayed without being kept.
void RoomServer::OnCallKept(Client& c, Room& r, const proto::Call& m, std::span<const std::uint8_t> raw) {
    using namespace proto;
    const auto& lim = cfg_.limits;
    if (r.bufferedCalls >= lim.maxBufferedPerRoom)
        return Kick(
            c, Code::LimitReached,
            "room '" + r.name + "' holds " + std::to_string(lim.maxBufferedPerRoom) + " buffered calls");
    const std::size_t n = raw.size() + kEntryOverhead;
    if (!KeptFits(c, r, n)) return;
    Entry e = KeptEntry(c, m.object, false, raw);
    Relay(r, &c, raw, c.actor, kReliableChannel);
    if (keptBytes_ + n > lim.maxKeptBytes) {
        LogRefusal(c.host, Code::LimitReached,
                   "client " + std::to_string(c.id) + " (" + c.address + "): buffered call '" + m.method +
                       "' relayed, not kept: the node keeps " + std::to_string(lim.maxKeptBytes) + " bytes");
        Send(c,
             CallNotKept{m.object, m.method, Code::LimitReached,
                         "the server keeps no more calls for later players (" +
                             std::to_string(lim.maxKeptBytes) + " bytes); the players in the room got it"});
        return;
    }
    Keep(r, std::move(e));
}

bool RoomServer::KeptFits(Client& c, const Room& r, std::size_t n) {
    const auto& lim = cfg_.limits;
    if (r.keptBytes + n > lim.maxKeptBytesPerRoom) {
        Kick(c, proto::Code::LimitReached,
             "room '" + r.name + "' keeps " + std::to_string(lim.maxKeptBytesPerRoom) +
                 " bytes of calls and objects for later players");
        return false;
    }
    if (Use(c.host).keptBytes + n > lim.maxKeptBytesPerAddress) {
        Kick(c, proto::Code::TooManyFromYourAddress,
             "your address keeps " + std::to_string(lim.maxKeptBytesPerAddress) +
                 " bytes of calls and objects in this server's rooms");
        return false;
    }
    return true;
}

RoomServer::Entry RoomServer::KeptEntry(const Client& c, proto::ObjectId object, bool creation,
                                        std::span<const std::uint8_t> raw) {
    Entry e{object, c.actor, creation, {raw.begin(), raw.end()}, c.host};
    e.bytes[1] = std::uint8_t(c.actor);
    e.bytes[2] = std::uint8_t(c.actor >> 8);
    return e;
}

void RoomServer::OnCreate(Client& c, const proto::Create& m, std::span<const std::uint8_t> raw) {
    using namespace proto;
    if (!c.room) return;
    Room& r = *c.room;
    if (OwnerOf(m.object) != c.actor)
        return Kick(c, Code::NotAllowed,
                    "object id " + std::to_string(m.object) + " belongs to another player");
    if (r.objects.count(m.object))
        return Kick(c, Code::NotAllowed, "object id " + std::to_string(m.object) + " exists");
    if (m.path.empty()) return Kick(c, Code::Malformed, "network object without a template path");
    if (r.objects.size() >= cfg_.limits.maxObjectsPerRoom)
        return Kick(
            c, Code::LimitReached,
            "room '" + r.name + "' holds " + std::to_string(cfg_.limits.maxObjectsPerRoom) + " objects");
    const auto& lim = cfg_.limits;
    const std::size_t n = raw.size() + kEntryOverhead;
    if (!KeptFits(c, r, n)) return;
    // An object must reach later players with its room, so it cannot be relayed unkept. Objects
    // have a quarter of the budget more than calls, so that the players of a match that only
    // makes its objects play on when buffered calls have used up the node's budget.
    if (keptBytes_ + n > lim.maxKeptBytes + lim.maxKeptBytes / 4)
        return Kick(c, Code::ServerFull,
                    "the server keeps no more objects for later players (" +
                        std::to_string(lim.maxKeptBytes) + " bytes)");
    r.objects[m.object] = c.actor;
    Keep(r, KeptEntry(c, m.object, true, raw));
    Relay(r, &c, raw, c.actor, kReliableChannel);
}

void RoomServer::OnRemove(Client& c, const proto::Remove& m, std::span<const std::uint8_t>) {
    using namespace proto;
    if (!c.room) return;
    Room& r = *c.room;
    auto it = r.objects.find(m.object);
    if (it == r.objects.end()) {
        // The object is unknown: a scene object or another player's id is an offence, while the
        // client's own id means a repeated removal and is ignored.
        if (m.object < kFirstPlayerObjectId)
            return Kick(c, Code::NotAllowed, "scene objects are not removed");
        if (OwnerOf(m.object) != c.actor)
            return Kick(c, Code::NotAllowed,
                        "object " + std::to_string(m.object) + " belongs to another player");
        return;  // its own, already gone
    }
    if (it->second != c.actor)
        return Kick(
            c, Code::NotAllowed,
            "object " + std::to_string(m.object) + " belongs to player " + std::to_string(it->second));
    // The remover is left out of the notice, since it asked for the removal itself.
    RemoveObject(r, m.object, c.actor, &c);
}

void RoomServer::OnStateInPlace(Client& c, std::span<const std::uint8_t> raw) {
    using namespace proto;
    if (!c.room) return;
    Room& r = *c.room;
    // Stays true while the packet can go out untouched. One scene object from a player who is not
    // the master makes it false, and the packet is then decoded so that OnState can drop that
    // entry.
    bool whole = true;
    for (ObjectId id : stateIds_) {
        if (id >= kFirstPlayerObjectId && OwnerOf(id) != c.actor)
            return Kick(c, Code::NotAllowed, "state for object " + std::to_string(id) + " of another player");
        // A state for an own object that was just removed reaches no one that minds (clients
        // skip unknown objects), so only scene objects need the slower check.
        whole = whole && (id >= kFirstPlayerObjectId || r.master == c.actor);
    }
    if (whole) return Relay(r, &c, raw, c.actor, kStreamChannel);
    Message m;
    std::string error;
    if (Decode(raw, m, error)) OnState(c, std::get<State>(m), raw);
}

void RoomServer::OnState(Client& c, proto::State& m, std::span<const std::uint8_t> raw) {
    using namespace proto;
    if (!c.room) return;
    Room& r = *c.room;
    // Tells whether the filter below removed anything. If 5 entries shrink to 3, the rest is
    // encoded anew; if all 5 stay, the original bytes go out.
    std::size_t before = m.entries.size();
    for (auto& e : m.entries)
        if (e.object >= kFirstPlayerObjectId && OwnerOf(e.object) != c.actor)
            return Kick(c, Code::NotAllowed,
                        "state for object " + std::to_string(e.object) + " of another player");
    // Scene objects are streamed by the master client; a packet from a master that just
    // handed over is dropped, not punished. Objects removed meanwhile are skipped.
    std::erase_if(m.entries, [&](const StateEntry& e) {
        if (e.object < kFirstPlayerObjectId) return r.master != c.actor;
        return !r.objects.count(e.object);
    });
    if (m.entries.empty()) return;
    if (m.entries.size() == before) return Relay(r, &c, raw, c.actor, kStreamChannel);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (Encode(m, bytes, error)) Relay(r, &c, bytes, c.actor, kStreamChannel);
}

proto::RoomInfo RoomServer::InfoOf(const Room& r) {
    return {r.name, std::uint16_t(r.players.size()), r.maxPlayers, r.open};
}

std::vector<proto::RoomInfo> RoomServer::AllRooms() const {
    std::vector<proto::RoomInfo> all;
    const auto& region = directory_->Region();
    all.reserve(rooms_.size() + region.rooms.size());
    for (auto& r : rooms_)
        if (!r->withdrawn) all.push_back(InfoOf(*r));
    for (auto& r : region.rooms)
        if (!Listed(r.name)) all.push_back(r);
    return all;
}

RoomServer::Room* RoomServer::Listed(const std::string& name) const {
    auto it = roomsByName_.find(name);
    return it == roomsByName_.end() || it->second->withdrawn ? nullptr : it->second;
}

void RoomServer::SendLobbyPage(Client& c) {
    // The page as the others in the lobby hold it, so that the next delta fits it too; it is
    // at most one push old, and that push is due when anything changed.
    auto bytes = proto::Encode(lobby_.Page());  // a page fits: its rooms are within the codec's limits
    SendBytes(c, bytes, proto::kReliableChannel);
    lobbyBytes_ += bytes.size();
    c.lobbySynced = true;
    c.lobbyBehind = false;
}

void RoomServer::PushLobby() {
    // The page is kept current whether anyone listens or not: a player who comes to the
    // lobby gets it as it stands and the deltas from there.
    auto n = Counts();
    const auto& region = directory_->Region();
    auto delta = lobby_.Update(AllRooms(), std::uint32_t(n.clients - n.playersInRooms) + region.playersOnline,
                               std::uint32_t(n.playersInRooms) + region.playersInRooms);
    bool news = !delta.rooms.empty() || !delta.removed.empty() || delta.roomCount != lastDelta_.roomCount ||
                delta.playersOnline != lastDelta_.playersOnline ||
                delta.playersInRooms != lastDelta_.playersInRooms;
    lastDelta_.roomCount = delta.roomCount;
    lastDelta_.playersOnline = delta.playersOnline;
    lastDelta_.playersInRooms = delta.playersInRooms;
    std::vector<Client*> listeners;
    for (auto& [p, c] : clients_) {
        if (!c->hello || !c->wantsLobby || c->room || c->leaving) continue;
        // A player whose link does not keep up gets no backlog: it skips deltas until its
        // queue drains, then gets the page whole.
        bool slow = c->link->Backlog() > kLobbyBacklog;
        if (slow) {
            c->lobbySynced = false;
            c->lobbyBehind = true;
            lobbyDirty_ = true;  // looked at again next push, whether anything changes or not
        } else if (!c->lobbySynced) {
            if (c->lobbyBehind) SendLobbyPage(*c);
        } else if (news) {
            listeners.push_back(c.get());
        }
    }
    if (listeners.empty()) return;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!proto::Encode(delta, bytes, error)) {
        spdlog::error("lobby not pushed: {}", error);
        return;
    }
    Outgoing out{bytes, proto::kReliableChannel};
    for (auto* c : listeners)
        if (c->link->Send(out)) {
            ++messagesOut_;
            bytesOut_ += bytes.size();
            lobbyBytes_ += bytes.size();
        }
    FreeUntaken(out);  // every listener was leaving
}

NodeFigures RoomServer::Figures() const {
    NodeFigures f;
    f.node = cfg_.node;
    for (auto& [link, c] : clients_) {
        if (!c->hello || c->leaving) continue;
        ++f.clients;
        if (c->room)
            ++f.inRooms;
        else if (c->wantsLobby)
            ++f.inLobby;
    }
    f.rooms = rooms_.size();
    f.regionRooms = lobby_.Page().roomCount;
    f.messagesIn = messagesIn_;
    f.messagesOut = messagesOut_;
    f.bytesIn = bytesIn_;
    f.bytesOut = bytesOut_;
    f.lobbyBytes = lobbyBytes_;
    f.bytesInPerSecond = bytesInPerSecond_;
    f.bytesOutPerSecond = bytesOutPerSecond_;
    f.refusals = refusals_;
    f.relay = relayLatency_;
    f.relaySum = relayLatencySum_;
    f.directory = directory_->Health();
    f.uptimeSeconds = std::chrono::duration<double>(Clock::now() - startedAt_).count();
    return f;
}

void RoomServer::Periodic() {
    auto now = Clock::now();
    if (MsSince(lastDoorSweep_, now) >= kDoorSweepMs) {
        lastDoorSweep_ = now;
        SweepDoor(now);
    }
    if (double dt = std::chrono::duration<double>(now - rateAt_).count(); dt >= 1.0) {
        bytesInPerSecond_ = double(bytesIn_ - rateBytesIn_) / dt;
        bytesOutPerSecond_ = double(bytesOut_ - rateBytesOut_) / dt;
        rateBytesIn_ = bytesIn_;
        rateBytesOut_ = bytesOut_;
        rateAt_ = now;
    }
    if (MsSince(lastSweep_, now) >= 100) {
        lastSweep_ = now;
        std::vector<Client*> silent;
        for (auto& [link, c] : clients_) {
            if (!c->hello && !c->leaving && MsSince(c->connectedAt, now) > cfg_.limits.helloTimeoutMs)
                Kick(*c, proto::Code::TimedOut, "no Hello in time");
            if (c->leaving && c->peer && MsSince(c->leavingSince, now) > kLeaveGraceMs)
                silent.push_back(c.get());
        }
        for (auto* c : silent) Discard(*c);
        FlushRefusalLog(now);
        std::vector<Room*> expired;
        for (auto& r : rooms_)
            if (r->players.empty() && MsSince(r->emptySince, now) >= r->emptyTtlMs)
                expired.push_back(r.get());
        for (auto* r : expired) EndRoom(*r);
        std::erase_if(outcomes_, [&](auto& kv) { return kv.second.until <= now; });
    }
    TakeDirectoryAnswers();
    if (MsSince(lastDirectory_, now) >= 1000) {
        lastDirectory_ = now;
        ApplyClaimNews(directory_->TakeClaimNews());
        NodeReport report;
        // A withdrawn room whose name is still free is taken back by the refresh.
        for (auto& r : rooms_)
            if (!r->nameLost) report.rooms.push_back(InfoOf(*r));
        auto n = Counts();
        report.playersOnline = std::uint32_t(n.clients - n.playersInRooms);
        report.playersInRooms = std::uint32_t(n.playersInRooms);
        directory_->Refresh(report);  // queued: the region's view comes with a later answer
    }
    if (lobbyDirty_ && MsSince(lastLobbyPush_, now) >= cfg_.limits.lobbyPushIntervalMs) {
        lobbyDirty_ = false;  // before the push, which may set it again
        lastLobbyPush_ = now;
        PushLobby();
    }
}

}  // namespace server
