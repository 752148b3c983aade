// Two or more engines, each with its own network client, driven frame by frame in one test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NetFixtures.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/net/Network.h"

namespace nettest {

using platform::net::NetPlayer;

/// A component that receives remote calls and streams one int.
class NetProbe : public platform::Component, public platform::net::NetStreamed {
  public:
    // Each call appends here in the order it ran. Only Count() fills senders, so counts and
    // senders have matching indexes.
    std::vector<int> counts;
    std::vector<std::string> said;
    std::vector<NetPlayer> players, senders;
    // received starts at -1, so a test can tell a streamed 0 from nothing received yet.
    int streamed = 0, received = -1;

    void Count(int n) {
        counts.push_back(n);
        // The sender has to be read while the call runs; outside a call CallSender() gives the
        // local player.
        senders.push_back(engine().Service<platform::net::Network>().CallSender());
    }
    // The float is kept as whole tenths, cut off and not rounded, so that it compares as text: "x"
    // with 1.5 becomes "x:15".
    void Say(const std::string& s, float f) { said.push_back(s + ":" + std::to_string(int(f * 10))); }
    void Init(NetPlayer p) { players.push_back(p); }
    void OnStreamWrite(proto::StreamWriter& w) override { w.Int(streamed); }
    void OnStreamRead(proto::StreamReader& r) override {
        // The value is taken over only if the reader is still ok, so a stream that ends early
        // leaves the last good number in place.
        int v = r.Int();
        if (r.ok()) received = v;
    }
    // Has to run before a scene that uses NetProbe loads. The strings are the names that callers
    // pass to Rpc().
    static void Register() {
        platform::ComponentRegistry::Get().Add<NetProbe>("NetProbe");
        platform::net::RegisterRpc<NetProbe>("Count", &NetProbe::Count, platform::net::Sender::Anyone);
        platform::net::RegisterRpc<NetProbe>("Say", &NetProbe::Say, platform::net::Sender::Anyone);
        platform::net::RegisterRpc<NetProbe>("Init", &NetProbe::Init, platform::net::Sender::Anyone);
    }
};

/// Records every notification by name.
class Recorder : public platform::net::NetworkListener {
  public:
    std::vector<std::string> events;
    // Shared by disconnects and both kinds of room failure, so it holds the reason of the latest
    // of them.
    std::string lastReason;
    platform::net::DisconnectCause lastCause{};
    // Searches the whole history, so an event from an earlier step of the test counts as well.
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    void OnConnectedToMaster() override { events.push_back("connected"); }
    void OnDisconnected(platform::net::DisconnectCause c, const std::string& r) override {
        events.push_back("disconnected");
        lastCause = c;
        lastReason = r;
    }
    void OnJoinedLobby() override { events.push_back("lobby"); }
    void OnRoomListUpdate(const std::vector<platform::net::NetRoomInfo>&) override {
        events.push_back("list");
    }
    void OnCreatedRoom() override { events.push_back("created"); }
    void OnJoinedRoom() override { events.push_back("joined"); }
    void OnLeftRoom() override { events.push_back("left"); }
    void OnCreateRoomFailed(int, const std::string& m) override {
        events.push_back("createFailed");
        lastReason = m;
    }
    void OnJoinRoomFailed(int, const std::string& m) override {
        events.push_back("joinFailed");
        lastReason = m;
    }
    void OnPlayerEnteredRoom(const NetPlayer& p) override {
        // The actor number is part of the name, so player 2 entering is recorded as "entered2".
        events.push_back("entered" + std::to_string(p.actorNumber));
    }
    void OnPlayerLeftRoom(const NetPlayer& p) override {
        events.push_back("leftRoom" + std::to_string(p.actorNumber));
    }
    void OnMasterClientSwitched(const NetPlayer& p) override {
        events.push_back("master" + std::to_string(p.actorNumber));
    }
    /// Events other than room lists, in order.
    std::vector<std::string> Plain() const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e != "list") out.push_back(e);
        return out;
    }
};

struct Peer {
    std::unique_ptr<platform::Engine> engine;
    // Not owned: it points to a service of the engine above and is valid only as long as that
    // engine.
    platform::net::Network* net = nullptr;
    Recorder rec;
    std::shared_ptr<platform::LifeToken> life = std::make_shared<platform::LifeToken>();  // rec's

    /// netSim: the engine's simulated bad network (EngineConfig::netSim).
    explicit Peer(const std::string& scene = "Menu", const std::string& netSim = "") {
        // A static local is initialised once, so the registration runs for the first Peer of the
        // process and not again for later ones.
        static bool registered = [] {
            NetProbe::Register();
            return true;
        }();
        (void)registered;
        platform::EngineConfig cfg;
        cfg.resourceDir = SPINSHOT_TEST_DATA "/net";
        cfg.netSim = netSim;
        engine = std::make_unique<platform::Engine>(cfg);
        net = &engine->Service<platform::net::Network>();
        // Added before the scene loads, so that notifications raised during loading are recorded
        // too.
        net->AddListener(life, rec);
        // An empty name leaves the engine without a scene, and Manager() and ManagerView() then
        // have no object to find.
        if (!scene.empty()) engine->LoadSceneNow(scene);
    }
    // Members are destroyed in reverse order, so rec goes before the engine. Removing the listener
    // first keeps the network from notifying a recorder that no longer exists.
    ~Peer() { net->RemoveListener(life); }
    /// One frame (the engine pumps the network first).
    void Step() { engine->Tick(engine->Config().frameStep); }
    NetProbe* Manager() {
        auto* o = engine->FindObject("Manager");
        return o ? o->GetComponent<NetProbe>() : nullptr;
    }
    platform::net::NetworkView* ManagerView() {
        auto* o = engine->FindObject("Manager");
        return o ? o->GetComponent<platform::net::NetworkView>() : nullptr;
    }
};

/// Steps every peer until pred holds (at most timeout of wall time).
inline bool Until(std::vector<Peer*> peers, const std::function<bool()>& pred,
                  std::chrono::milliseconds timeout = 3000ms) {
    return WaitFor(pred, timeout, [&] {
        // All peers share this thread, and a message needs frames on both the sending and the
        // receiving side, so leaving out a peer would stall the exchange.
        for (auto* p : peers) p->Step();
    });
}

/// Connects a and b to the server, a creates the room and b joins it.
inline bool Meet(Peer& a, Peer& b, std::uint16_t port, const std::string& room = "ROOM1",
                 int maxPlayers = 0) {
    a.net->Connect("127.0.0.1", port);
    b.net->Connect("127.0.0.1", port);
    // Each failed wait returns false at once, so callers should assert the result before using the
    // room.
    if (!Until({&a, &b}, [&] { return a.net->IsConnected() && b.net->IsConnected(); })) return false;
    a.net->CreateRoom(room, {maxPlayers, 0});
    if (!Until({&a, &b}, [&] { return a.net->InRoom(); })) return false;
    b.net->JoinRoom(room);
    // The join reaches the two peers at different moments. Waiting for a to count two players as
    // well means both know of each other when the test goes on.
    return Until({&a, &b}, [&] { return b.net->InRoom() && a.net->PlayerCount() == 2; });
}

}  // namespace nettest
