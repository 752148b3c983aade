// The client is the same code over any transport: a scripted one in memory stands in for
// the network, and the client speaks the protocol over it, simulator included.
#include <gtest/gtest.h>

#include "NetPeer.h"
#include "ScriptedTransport.h"

using namespace nettest;
using nettest::ScriptedTransport;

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
