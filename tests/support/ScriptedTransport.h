// A transport in memory that plays the room service's part for one client: it answers Hello
// with Welcome and a room request with a room of its own making, records what the client
// sent, and delivers whatever the test queues (calls stamped with any sender, ...).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/Transport.h"
#include "protocol/Protocol.h"

namespace nettest {

struct ScriptedTransport : platform::net::Transport {
    using TransportEvent = platform::net::TransportEvent;
    struct Log {
        std::vector<std::string> said;  // the messages the client sent, by kind
        int closes = 0;
        bool dropNext = false;  // report a lost connection on the next Poll
        // The room a CreateRoom or JoinRoom enters: this peer's number, the master's, everyone.
        proto::Actor self = 1, master = 1;
        std::vector<proto::Actor> players{1};
        std::vector<TransportEvent> pending;  // delivered on the next Poll
        void Deliver(const proto::Message& m) {
            TransportEvent e{TransportEvent::Kind::Received, {}, proto::kReliableChannel, 0};
            std::string error;
            if (proto::Encode(m, e.bytes, error)) pending.push_back(std::move(e));
        }
    };
    explicit ScriptedTransport(std::shared_ptr<Log> l) : log(std::move(l)) {}

    bool Open(const std::string& host, std::uint16_t, std::string& error) override {
        if (host == "nowhere") {
            error = "unknown host 'nowhere'";
            return false;
        }
        open = true;
        log->pending.push_back({TransportEvent::Kind::Connected, {}, 0, 0});
        return true;
    }
    void Close() override {
        if (open) ++log->closes;
        open = connected = false;
        log->pending.clear();
    }
    bool IsOpen() const override { return open; }
    bool IsConnected() const override { return connected; }
    void Send(std::span<const std::uint8_t> bytes, std::uint8_t) override {
        if (!connected) return;
        proto::Message m;
        std::string error;
        if (!proto::Decode({bytes.begin(), bytes.end()}, m, error)) {
            log->said.push_back("garbled: " + error);
        } else if (std::holds_alternative<proto::Hello>(m)) {
            log->said.push_back("hello");
            log->Deliver(proto::Welcome{"scripted"});
        } else if (std::holds_alternative<proto::JoinLobby>(m)) {
            log->said.push_back("joinLobby");
        } else if (auto* c = std::get_if<proto::CreateRoom>(&m)) {
            log->said.push_back("createRoom");
            log->Deliver(proto::RoomJoined{c->name, log->self, log->master, 0, true, log->players, "seat"});
        } else if (std::holds_alternative<proto::Call>(m)) {
            log->said.push_back("call");
        } else {
            log->said.push_back("other");
        }
    }
    void Poll(std::vector<TransportEvent>& out) override {
        if (log->dropNext && connected) {
            log->dropNext = false;
            log->pending.push_back({TransportEvent::Kind::Disconnected, {}, 0, 0});
        }
        auto now = std::move(log->pending);
        log->pending.clear();
        for (auto& e : now) {
            if (e.kind == TransportEvent::Kind::Connected) connected = true;
            if (e.kind == TransportEvent::Kind::Disconnected) open = connected = false;
            out.push_back(std::move(e));
            if (!open) break;
        }
    }
    std::uint32_t RoundTripMs() const override { return 7; }

    std::shared_ptr<Log> log;
    bool open = false, connected = false;
};

}  // namespace nettest
