/*
 * Passes packets between its owner and a Transport, straight through or, while the simulation is
 * active, by way of two queues sorted by due time. Send fills the outgoing queue; Poll sends what
 * is due from it, files what the transport received in the incoming queue and hands over what is
 * due there. Delayed packets therefore move only when Poll runs, or in Close, which sends the
 * outgoing ones at once. DueFor decides delay and loss for both directions from one random
 * generator.
 */
#include "platform/net/Connection.h"

#include <algorithm>
#include <sstream>

#include "protocol/Protocol.h"

namespace platform::net {

bool NetSimulation::Parse(const std::string& text, NetSimulation& out, std::string& error) {
    NetSimulation s;
    std::stringstream in(text);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (parts.empty() || parts.size() > 3) {
        error = "network simulation wants LATENCY_MS[,JITTER_MS[,LOSS]], e.g. 80,20,0.05";
        return false;
    }
    try {
        std::size_t used = 0;
        s.latencyMs = std::stoi(parts[0], &used);
        // stoi stops at the first character it cannot use, so the count must match the length:
        // "80ms" uses 2 of 4 characters and is refused.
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
    // Written as !(loss >= 0) so that a NaN, which stod accepts, is refused as well.
    if (s.latencyMs < 0 || s.latencyMs > 10000 || s.jitterMs < 0 || s.jitterMs > 10000 || !(s.loss >= 0) ||
        s.loss > 1) {
        error = "network simulation: latency and jitter 0..10000 ms, loss 0..1";
        return false;
    }
    out = s;
    return true;
}

// A null transport is replaced by the default one here and in SetTransport, so the other methods
// use transport_ without a null check.
Connection::Connection(std::unique_ptr<Transport> transport)
    : transport_(transport ? std::move(transport) : MakeDefaultTransport()) {}

Connection::~Connection() { Close(); }

void Connection::SetTransport(std::unique_ptr<Transport> transport) {
    Close();
    transport_ = transport ? std::move(transport) : MakeDefaultTransport();
}

bool Connection::Open(const std::string& host, std::uint16_t port, std::string& error) {
    Close();
    return transport_->Open(host, port, error);
}

void Connection::Close() {
    if (transport_->IsOpen()) {
        // Anything the simulator still holds goes now, so a goodbye is not lost.
        for (auto& d : outgoing_) transport_->Send(d.ev.bytes, d.ev.channel);
    }
    transport_->Close();
    outgoing_.clear();
    incoming_.clear();
}

void Connection::SetSimulation(const NetSimulation& s, std::uint64_t seed) {
    sim_ = s;
    rng_.seed(seed);
}

// Returns when a packet sent or received now is to be delivered, or time_point::max() when it is
// lost. With latency 80 and jitter 20, a packet waits 80 to 100 ms; a lost reliable one waits
// max(50, 180) more, so 260 to 280 ms. lastReliable is kept per direction by the caller.
Connection::Clock::time_point Connection::DueFor(bool reliable, Clock::time_point& lastReliable) {
    auto now = Clock::now();
    int ms = sim_.latencyMs;
    if (sim_.jitterMs > 0) ms += int(std::uniform_int_distribution<int>(0, sim_.jitterMs)(rng_));
    bool lost = sim_.loss > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < sim_.loss;
    if (reliable && lost) ms += std::max(50, 2 * sim_.latencyMs + sim_.jitterMs);  // one resend later
    if (!reliable && lost) return Clock::time_point::max();
    auto due = now + std::chrono::milliseconds(ms);
    if (reliable) {
        due = std::max(due, lastReliable);  // reliable delivery keeps its order
        lastReliable = due;
    }
    return due;
}

void Connection::Send(std::vector<std::uint8_t> bytes, std::uint8_t channel) {
    if (!transport_->IsOpen()) return;
    if (!sim_.Active()) return transport_->Send(bytes, channel);
    auto due = DueFor(channel == proto::kReliableChannel, lastOutReliable_);
    if (due == Clock::time_point::max()) return;
    // Only the bytes and the channel of this event are used when it is sent; the kind is a filler.
    Event ev{Event::Kind::Received, std::move(bytes), channel, 0};
    Delayed d{due, ++seqOut_, std::move(ev)};
    // Keep the queue sorted by due time; equal times stay in sending order.
    auto at = std::upper_bound(outgoing_.begin(), outgoing_.end(), d.due,
                               [](Clock::time_point t, const Delayed& x) { return t < x.due; });
    outgoing_.insert(at, std::move(d));
}

void Connection::Poll(std::vector<Event>& out) {
    if (!transport_->IsOpen()) return;
    auto now = Clock::now();
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        transport_->Send(outgoing_.front().ev.bytes, outgoing_.front().ev.channel);
        outgoing_.pop_front();
    }
    arrived_.clear();
    transport_->Poll(arrived_);
    for (Event& e : arrived_) {
        if (!sim_.Active() || e.kind != Event::Kind::Received) {
            // Connection changes pass at once, but after what the simulator already holds.
            if (e.kind != Event::Kind::Received) {
                for (auto& d : incoming_) out.push_back(std::move(d.ev));
                incoming_.clear();
            }
            out.push_back(std::move(e));
            continue;
        }
        // Numbered in order of arrival, after the loss check, so that the delivery loop below can
        // tell which packets were overtaken.
        bool reliable = e.channel == proto::kReliableChannel;
        auto due = DueFor(reliable, lastInReliable_);
        if (due == Clock::time_point::max()) continue;
        Delayed d{due, ++seqIn_, std::move(e)};
        auto at = std::upper_bound(incoming_.begin(), incoming_.end(), d.due,
                                   [](Clock::time_point t, const Delayed& x) { return t < x.due; });
        incoming_.insert(at, std::move(d));
    }
    // Read again, because a packet that just got no delay has a due time later than the first
    // reading and would otherwise wait for the next Poll.
    now = Clock::now();
    while (!incoming_.empty() && incoming_.front().due <= now) {
        auto& d = incoming_.front();
        // If packets 4 and 5 arrive in that order but 5 falls due first, lastStreamDelivered_
        // becomes 5 and 4 is then discarded. Reliable packets skip this test, as DueFor already
        // keeps them in order.
        bool stream = d.ev.channel != proto::kReliableChannel;
        // A state packet overtaken by a newer one is stale: ENet's sequencing drops it too.
        if (!stream || d.seq > lastStreamDelivered_) {
            if (stream) lastStreamDelivered_ = d.seq;
            out.push_back(std::move(d.ev));
        }
        incoming_.pop_front();
    }
}

}  // namespace platform::net
