// Who sent the call being run: the receipt checks of the game rest on it, also when a call's
// method sends calls of its own (which run here at once) and outside any call.
#include <gtest/gtest.h>

#include <algorithm>

#include "NetPeer.h"

namespace {

using namespace nettest;
using platform::net::RpcTarget;

/// On "Pass" notes its sender, sends a call of its own, and notes the sender again.
class SenderEcho : public platform::Component {
  public:
    std::vector<NetPlayer> before, after;
    void Pass(int) {
        auto& n = engine().Service<platform::net::Network>();
        before.push_back(n.CallSender());
        n.Rpc(*object()->GetComponent<platform::net::NetworkView>(), "Count", RpcTarget::All, 1);
        after.push_back(n.CallSender());
    }
    static void Register() {
        if (!platform::ComponentRegistry::Get().Find("SenderEcho"))
            platform::ComponentRegistry::Get().Add<SenderEcho>("SenderEcho");
        platform::net::RegisterRpc<SenderEcho>("Pass", &SenderEcho::Pass, platform::net::Sender::Anyone);
    }
};

TEST(CallSender, IsTheLocalPlayerOutsideCallsAndTheSenderThroughoutACallThatSendsCalls) {
    SenderEcho::Register();
    ServerThread server;
    Peer a, b;
    ASSERT_TRUE(Meet(a, b, server.Port()));
    // No call has run on b yet: its own code is the local player's.
    EXPECT_EQ(b.net->CallSender(), (NetPlayer{b.net->LocalPlayer().actorNumber, true}));
    auto* echo = b.ManagerView()->object()->AddComponent<SenderEcho>();
    a.ManagerView()->object()->AddComponent<SenderEcho>();

    a.net->Rpc(*a.ManagerView(), "Pass", RpcTarget::All, 0);
    ASSERT_TRUE(Until({&a, &b}, [&] { return echo->after.size() == 1; }));
    const NetPlayer fromA{a.net->LocalPlayer().actorNumber, false};
    EXPECT_EQ(echo->before.front(), fromA);
    EXPECT_EQ(echo->after.front(), fromA) << "the call b sent from inside a's call took a's place";
    // b's own call ran at once with b as its sender.
    const auto& seen = b.Manager()->senders;
    EXPECT_NE(std::find(seen.begin(), seen.end(), NetPlayer{b.net->LocalPlayer().actorNumber, true}),
              seen.end());
    EXPECT_EQ(b.net->CallSender(), (NetPlayer{b.net->LocalPlayer().actorNumber, true}));
}

}  // namespace
