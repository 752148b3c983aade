/*
 * Carries packets over one ENet host with a single peer, with a delay queue in each direction for
 * a simulated bad network. After Open, the owner must keep calling Poll, which services ENet,
 * releases packets whose time has come and reports what happened. When the simulation is off,
 * packets pass straight through; otherwise DueFor gives each one a due time, and it waits in
 * outgoing_ or incoming_, both sorted by that time. Connection changes skip the delay. Close sends
 * what is left and clears the state, so the object can be opened again.
 */
#include "platform/net/Connection.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "protocol/Protocol.h"

namespace platform::net {

// Works on a local copy and assigns out only after every check, so a failed parse leaves out as it
// was. Parts left off the end keep their zero defaults: "80" means 80 ms latency without jitter or
// loss.
bool NetSimulation::Parse(const std::string& text, NetSimulation& out, std::string& error) {
    NetSimulation s;
    std::stringstream in(text);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(in, part, ',')) parts.push_back(part);
    // Empty text yields no parts, because the first getline already fails.
    if (parts.empty() || parts.size() > 3) {
        error = "network simulation wants LATENCY_MS[,JITTER_MS[,LOSS]], e.g. 80,20,0.05";
        return false;
    }
    try {
        std::size_t used = 0;
        s.latencyMs = std::stoi(parts[0], &used);
        // stoi stops at the first character it cannot use: "80ms" gives 80 with used at 2, and the
        // length of 4 exposes the rest. The throw shares the catch below with stoi's own
        // exceptions for missing or oversized numbers.
        if (used != parts[0].size()) throw std::invalid_argument("");
        if (parts.size() > 1) {
            s.jitterMs = std::stoi(parts[1], &used);
            if (used != parts[1].size()) throw std::invalid_argument("");
        }
        if (parts.size() > 2) {
            s.loss = std::stod(parts[2], &used);
            if (used != parts[2].size()) throw std::invalid_argument("");
        }
    } catch (const std::exception&) {
        error = "network simulation: '" + text + "' is not LATENCY_MS[,JITTER_MS[,LOSS]]";
        return false;
    }
    // The negated comparison also rejects NaN, which stod accepts as "nan" and which would pass a
    // plain s.loss < 0 test.
    if (s.latencyMs < 0 || s.latencyMs > 10000 || s.jitterMs < 0 || s.jitterMs > 10000 || !(s.loss >= 0) ||
        s.loss > 1) {
        error = "network simulation: latency and jitter 0..10000 ms, loss 0..1";
        return false;
    }
    out = s;
    return true;
}

// ENet's set-up is global to the process, so it runs once however many connections are made.
Connection::Connection() {
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

Connection::~Connection() { Close(); }

// On return host_ and peer_ are either both set or both null. True means only that the attempt has
// begun; connected_ turns true in a later Poll.
bool Connection::Open(const std::string& host, std::uint16_t port, std::string& error) {
    Close();
    ENetAddress addr{};
    if (enet_address_set_host(&addr, host.c_str()) != 0) {
        error = "unknown host '" + host + "'";
        return false;
    }
    addr.port = port;
    // The null address makes a client host that accepts no incoming connections. It has room for
    // one peer, and the zeros leave bandwidth unlimited.
    host_ = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
    if (!host_) {
        error = "cannot open a UDP socket";
        return false;
    }
    peer_ = enet_host_connect(host_, &addr, proto::kChannelCount, 0);
    if (!peer_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        error = "cannot start a connection";
        return false;
    }
    // Zero keeps ENet's default retry limit; an unresponsive peer is given up between 3 and 8
    // seconds.
    enet_peer_timeout(peer_, 0, 3000, 8000);
    return true;
}

void Connection::Close() {
    if (peer_) {
        // Anything the simulator still holds goes now, so a goodbye is not lost.
        for (auto& d : outgoing_) Transmit(d.ev.bytes, d.ev.channel);
        if (connected_) {
            // The disconnect goes out only after the packets already queued, and ENet needs
            // servicing to send them. Hence the loop, which blocks the caller for about 200 ms at
            // most.
            enet_peer_disconnect_later(peer_, 0);
            ENetEvent ev;
            auto until = Clock::now() + std::chrono::milliseconds(200);
            while (Clock::now() < until && enet_host_service(host_, &ev, 5) >= 0) {
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) break;
            }
        }
        // The peer's storage belongs to the host, so it is let go before the host is destroyed.
        enet_peer_reset(peer_);
        peer_ = nullptr;
    }
    if (host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    // The sequence counters are kept on purpose with their partner lastStreamDelivered_: the next
    // connection's packets still get higher numbers than the last one delivered.
    connected_ = false;
    outgoing_.clear();
    incoming_.clear();
}

// The same seed repeats the same draws. Both directions share rng_, so the outcome also depends on
// the order in which packets are sent and received.
void Connection::SetSimulation(const NetSimulation& s, std::uint64_t seed) {
    sim_ = s;
    rng_.seed(seed);
}

// With 80 ms latency and 20 ms jitter a packet waits 80 to 100 ms. A "lost" reliable one waits
// max(50, 2 * 80 + 20) = 180 ms more. A lost unreliable one gets time_point::max(), which callers
// must check for and drop.
Connection::Clock::time_point Connection::DueFor(bool reliable, Clock::time_point& lastReliable) {
    auto now = Clock::now();
    int ms = sim_.latencyMs;
    if (sim_.jitterMs > 0) ms += int(std::uniform_int_distribution<int>(0, sim_.jitterMs)(rng_));
    bool lost = sim_.loss > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < sim_.loss;
    if (reliable && lost) ms += std::max(50, 2 * sim_.latencyMs + sim_.jitterMs);  // one resend later
    if (!reliable && lost) return Clock::time_point::max();
    auto due = now + std::chrono::milliseconds(ms);
    if (reliable) {
        // If an earlier packet is due at 270 ms and this one at 95 ms, this one is raised to 270
        // ms.
        due = std::max(due, lastReliable);  // reliable delivery keeps its order
        lastReliable = due;
    }
    return due;
}

// Before the connection is established, and after it is gone, the packet is discarded.
void Connection::Transmit(std::vector<std::uint8_t>& bytes, std::uint8_t channel) {
    if (!peer_ || !connected_) return;
    auto flags = channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    // A peer the server has just dropped (not reported yet) refuses the packet; ENet then leaves
    // it to us.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
}

void Connection::Send(std::vector<std::uint8_t> bytes, std::uint8_t channel) {
    if (!peer_) return;
    if (!sim_.Active()) return Transmit(bytes, channel);
    auto due = DueFor(channel == proto::kReliableChannel, lastOutReliable_);
    if (due == Clock::time_point::max()) return;
    // Event serves as a plain container here; only bytes and channel are read when the packet is
    // released.
    Event ev{Event::Kind::Received, std::move(bytes), channel, 0};
    Delayed d{due, ++seqOut_, std::move(ev)};
    // Keep the queue sorted by due time; equal times stay in sending order.
    auto at = std::upper_bound(outgoing_.begin(), outgoing_.end(), d.due,
                               [](Clock::time_point t, const Delayed& x) { return t < x.due; });
    outgoing_.insert(at, std::move(d));
}

void Connection::Poll(std::vector<Event>& out) {
    if (!host_) return;
    auto now = Clock::now();
    // Released before ENet is serviced, so these packets can leave in this same call.
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        Transmit(outgoing_.front().ev.bytes, outgoing_.front().ev.channel);
        outgoing_.pop_front();
    }
    ENetEvent ev;
    while (host_ && enet_host_service(host_, &ev, 0) > 0) {
        Event e{Event::Kind::Received, {}, 0, 0};
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected_ = true;
                e.kind = Event::Kind::Connected;
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                e.kind = Event::Kind::Disconnected;
                e.data = ev.data;
                connected_ = false;
                peer_ = nullptr;  // ENet has reset it
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                // The bytes are copied because the packet is destroyed right after.
                e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                e.channel = ev.channelID;
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_NONE:
                continue;
        }
        if (!sim_.Active() || e.kind != Event::Kind::Received) {
            // Connection changes pass at once, but after what the simulator already holds.
            if (e.kind != Event::Kind::Received)
                for (auto& d : incoming_) out.push_back(std::move(d.ev));
            if (e.kind != Event::Kind::Received) incoming_.clear();
            out.push_back(std::move(e));
            if (!peer_) break;
            continue;
        }
        bool reliable = e.channel == proto::kReliableChannel;
        auto due = DueFor(reliable, lastInReliable_);
        if (due == Clock::time_point::max()) continue;
        Delayed d{due, ++seqIn_, std::move(e)};
        auto at = std::upper_bound(incoming_.begin(), incoming_.end(), d.due,
                                   [](Clock::time_point t, const Delayed& x) { return t < x.due; });
        incoming_.insert(at, std::move(d));
    }
    // The time is read again so that packets which arrived just now with no delay, as when only
    // loss is simulated, are delivered in this call.
    now = Clock::now();
    while (!incoming_.empty() && incoming_.front().due <= now) {
        auto& d = incoming_.front();
        // seq numbers packets in order of arrival. If 6 falls due before 5, lastStreamDelivered_
        // becomes 6 and 5 is then dropped.
        bool stream = d.ev.channel != proto::kReliableChannel;
        // A state packet overtaken by a newer one is stale: ENet's sequencing drops it too.
        if (!stream || d.seq > lastStreamDelivered_) {
            if (stream) lastStreamDelivered_ = d.seq;
            out.push_back(std::move(d.ev));
        }
        incoming_.pop_front();
    }
    // After a disconnect the host is destroyed only here, once the loop that services it has
    // ended.
    if (!peer_ && host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
}

}  // namespace platform::net
