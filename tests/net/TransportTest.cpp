// The client is the same code over any transport: a scripted one in memory stands in for
// the network, and the client speaks the protocol over it, simulator included.
#include <gtest/gtest.h>

#include "NetPeer.h"
#include "platform/net/Transport.h"

using namespace nettest;
using platform::net::TransportEvent;

namespace {

// Answers Hello with Welcome and records what it was asked to do.
struct ScriptedTransport : platform::net::Transport {
    struct Log {
        std::vector<std::string> said;  // the messages the client sent, by kind
        int closes = 0;
        bool dropNext = false;  // report a lost connection on the next Poll
    };
    explicit ScriptedTransport(std::shared_ptr<Log> l) : log(std::move(l)) {}

    bool Open(const std::string& host, std::uint16_t, std::string& error) override {
        if (host == "nowhere") {
            error = "unknown host 'nowhere'";
            return false;
        }
        open = true;
        pending.push_back({TransportEvent::Kind::Connected, {}, 0, 0});
        return true;
    }
    void Close() override {
        if (open) ++log->closes;
        open = connected = false;
        pending.clear();
    }
    bool IsOpen() const override { return open; }
    bool IsConnected() const override { return connected; }
    void Send(std::span<const std::uint8_t> bytes, std::uint8_t channel) override {
        if (!connected) return;
        proto::Message m;
        std::string error;
        ASSERT_TRUE(proto::Decode({bytes.begin(), bytes.end()}, m, error)) << error;
        if (std::holds_alternative<proto::Hello>(m)) {
            log->said.push_back("hello");
            Reply(proto::Welcome{"scripted"});
        } else if (std::holds_alternative<proto::JoinLobby>(m)) {
            log->said.push_back("joinLobby");
        } else {
            log->said.push_back("other");
        }
    }
    void Poll(std::vector<TransportEvent>& out) override {
        if (log->dropNext && connected) {
            log->dropNext = false;
            pending.push_back({TransportEvent::Kind::Disconnected, {}, 0, 0});
        }
        for (auto& e : pending) {
            if (e.kind == TransportEvent::Kind::Connected) connected = true;
            if (e.kind == TransportEvent::Kind::Disconnected) open = connected = false;
            out.push_back(std::move(e));
            if (!open) break;
        }
        pending.clear();
    }
    std::uint32_t RoundTripMs() const override { return 7; }

    void Reply(const proto::Message& m) {
        TransportEvent e{TransportEvent::Kind::Received, {}, proto::kReliableChannel, 0};
        std::string error;
        ASSERT_TRUE(proto::Encode(m, e.bytes, error)) << error;
        pending.push_back(std::move(e));
    }

    std::shared_ptr<Log> log;
    std::vector<TransportEvent> pending;
    bool open = false, connected = false;
};

}  // namespace

TEST(Transport, TheClientSpeaksTheProtocolOverAnyTransport) {
    for (bool simulated : {false, true}) {
        SCOPED_TRACE(simulated ? "through the simulator" : "direct");
        Peer a;
        auto log = std::make_shared<ScriptedTransport::Log>();
        a.net->SetTransport(std::make_unique<ScriptedTransport>(log));
        if (simulated) a.net->settings.simulation = {20, 10, 0};

        EXPECT_FALSE(a.net->Connect("nowhere", 1));
        EXPECT_TRUE(a.net->Connect("127.0.0.1", 1));
        a.net->JoinLobby();
        ASSERT_TRUE(Until({&a}, [&] { return a.rec.Has("connected"); }));
        EXPECT_TRUE(a.net->IsConnected());
        EXPECT_EQ(a.net->RoundTripMs(), 7u);
        ASSERT_TRUE(Until({&a}, [&] { return log->said.size() >= 2; }));
        EXPECT_EQ(log->said, (std::vector<std::string>{"hello", "joinLobby"}));

        // The transport loses the peer: the client says so, as it does for a real one.
        log->dropNext = true;
        ASSERT_TRUE(Until({&a}, [&] { return a.rec.Has("disconnected"); }));
        EXPECT_EQ(a.rec.lastCause, platform::net::DisconnectCause::Lost);
        EXPECT_FALSE(a.net->IsConnected());

        // A new connection over the same transport, closed by the player.
        EXPECT_TRUE(a.net->Connect("127.0.0.1", 1));
        ASSERT_TRUE(Until({&a}, [&] { return a.net->IsConnected(); }));
        const int closes = log->closes;
        a.net->Disconnect();
        EXPECT_EQ(log->closes, closes + 1);
        ASSERT_TRUE(Until({&a}, [&] { return !a.net->IsConnected(); }));
        EXPECT_EQ(a.rec.lastCause, platform::net::DisconnectCause::ClientRequest);
    }
}
