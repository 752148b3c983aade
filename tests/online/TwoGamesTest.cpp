// Two whole games in one process, one hosting and one joining by code, play an online match
// against a room service on a thread of the test, as two phones would. Each engine has its own
// managers (network, save, statistics, lobby, sounds), options and data folder: the loser and
// the winner are paid into their own saves, and neither engine ever reads the other's managers.
// A joiner whose link is cut, at the match's last moment or in its middle, ends the match as
// the host does: both with the same result, or both without one; while it asks the room service
// how the match ended, its screen says that the connection was lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "../flow/FlowTestSupport.h"
#include "NetFixtures.h"
#include "battle/SoundManager.h"
#include "flow/GameManager.h"
#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "flow/OnlineServices.h"
#include "menu/LobbyUI.h"
#include "platform/core/Storage.h"
#include "platform/net/Network.h"
#include "platform/net/Transport.h"
#include "progress/SaveManager.h"
#include "progress/StatManager.h"

namespace {

using flow::NetworkManager;
using progress::SaveManager;
using namespace std::chrono_literals;

// What the managers' Instance read as during this engine's own frames.
struct SeenInFrame : platform::Component {
    NetworkManager* network = nullptr;
    SaveManager* save = nullptr;
    progress::StatManager* stats = nullptr;
    battle::SoundManager* sounds = nullptr;
    menu::LobbyUI* lobby = nullptr;
    void Update() override {
        network = NetworkManager::Instance.get();
        save = SaveManager::Instance.get();
        stats = progress::StatManager::Instance.get();
        sounds = battle::SoundManager::Instance.get();
        if (menu::LobbyUI* l = menu::LobbyUI::Instance.get()) lobby = l;
    }
};

struct Peer {
    std::unique_ptr<platform::Engine> e;
    std::string dir;
    SeenInFrame* seen = nullptr;

    Peer(std::uint64_t seed, flow::GameOptions o) {
        e = flowtest::MakeGameEngine(seed);  // a data folder of its own
        dir = e->Config().dataDir;
        flow::GameOptions::Set(*e, o);
        e->LoadSceneNow("Lobby");
        platform::Object* probe = e->CreateObject("SeenInFrame");
        probe->DontDestroyOnLoad();
        seen = probe->AddComponent<SeenInFrame>();
    }
    ~Peer() {
        e.reset();
        std::filesystem::remove_all(dir);
    }
    platform::net::Network& Net() { return e->Service<platform::net::Network>(); }
    NetworkManager* Nm() { return NetworkManager::Instance.In(*e); }
    SaveManager* Save() { return SaveManager::Instance.In(*e); }
    void Step() { e->Tick(e->Config().frameStep); }
};

/// The default transport behind a switch: while cut, nothing moves either way (not even
/// acknowledgements), as in a partition. Healed, the connection that was cut is dead (the
/// service has dropped it, or soon will): it is abandoned without a goodbye and reported lost,
/// and the next Open starts a new one.
struct Cut {
    bool on = false;
};
class CutTransport : public platform::net::Transport {
  public:
    explicit CutTransport(std::shared_ptr<Cut> cut) : cut_(std::move(cut)) {}
    bool Open(const std::string& host, std::uint16_t port, std::string& error) override {
        return inner_->Open(host, port, error);
    }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool IsConnected() const override { return inner_->IsConnected(); }
    void Send(std::span<const std::uint8_t> bytes, std::uint8_t channel) override {
        if (!cut_->on) inner_->Send(bytes, channel);
    }
    void Poll(std::vector<platform::net::TransportEvent>& out) override {
        if (cut_->on) {
            wasCut_ = inner_->IsOpen();
            return;
        }
        if (wasCut_) {
            wasCut_ = false;
            abandoned_.push_back(std::exchange(inner_, platform::net::MakeDefaultTransport()));
            out.push_back({platform::net::TransportEvent::Kind::Disconnected, {}, 0, 0});
            return;
        }
        inner_->Poll(out);
    }
    std::uint32_t RoundTripMs() const override { return inner_->RoundTripMs(); }

  private:
    std::shared_ptr<Cut> cut_;
    std::unique_ptr<platform::net::Transport> inner_ = platform::net::MakeDefaultTransport();
    std::vector<std::unique_ptr<platform::net::Transport>> abandoned_;
    bool wasCut_ = false;
};

std::vector<nlohmann::json> Results(const std::string& out) {
    std::vector<nlohmann::json> results;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("match-result ", 0) == 0) results.push_back(nlohmann::json::parse(line.substr(13)));
    return results;
}

flow::GameOptions OnlineOptions(std::uint16_t port) {
    flow::GameOptions o;
    o.server = "127.0.0.1:" + std::to_string(port);
    o.autoplay = true;
    o.lives = 1;
    return o;
}

}  // namespace

TEST(TwoGames, PlayAnOnlineMatchInOneProcessEachWithItsOwnManagersAndSave) {
    nettest::ServerThread server;
    flow::GameOptions hostOpt = OnlineOptions(server.Port());
    hostOpt.host = true;
    Peer a(3, hostOpt);
    ASSERT_TRUE(nettest::WaitFor([&] { return a.Net().InRoom() && !a.Net().RoomName().empty(); }, 10000ms,
                                 [&] { a.Step(); }))
        << "the host made no room";

    flow::GameOptions joinOpt = OnlineOptions(server.Port());
    joinOpt.join = a.Net().RoomName();
    Peer b(4, joinOpt);
    a.Step();
    b.Step();

    // Each engine found its own managers: none of b's stood down for a's copy.
    for (Peer* p : {&a, &b}) {
        SCOPED_TRACE(p == &a ? "host" : "joiner");
        NetworkManager* nm = p->e->FindFirst<NetworkManager>();
        SaveManager* save = p->e->FindFirst<SaveManager>();
        menu::LobbyUI* lobby = p->e->FindFirst<menu::LobbyUI>();
        ASSERT_NE(nm, nullptr) << "the network manager stood down";
        ASSERT_NE(save, nullptr) << "the save manager stood down";
        ASSERT_NE(lobby, nullptr) << "the lobby stood down";
        EXPECT_EQ(p->seen->network, nm) << "the engine's frame read another engine's network manager";
        EXPECT_EQ(p->seen->save, save);
        EXPECT_EQ(p->seen->lobby, lobby);
        EXPECT_EQ(p->seen->stats, p->e->FindFirst<progress::StatManager>());
        EXPECT_EQ(p->seen->sounds, p->e->FindFirst<battle::SoundManager>());
        EXPECT_EQ(p->Nm(), nm);
        EXPECT_EQ(p->Save(), save);
    }
    ASSERT_NE(a.Nm(), b.Nm());
    const int crystalsA = a.Save()->crystalsCount, crystalsB = b.Save()->crystalsCount;

    // The match, both planets played by the computer with one life each, to its result.
    auto paid = [&] { return a.Save()->crystalsCount != crystalsA && b.Save()->crystalsCount != crystalsB; };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ended = nettest::WaitFor(paid, 90000ms, [&] {
        a.Step();
        b.Step();
    });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string log = testing::internal::GetCapturedStderr();
    // Two honest games: every call one of them makes is one the other takes.
    EXPECT_EQ(log.find("network: dropped '"), std::string::npos) << log;
    ASSERT_TRUE(ended) << "the match did not end on both peers; scenes " << a.e->SceneName() << " and "
                       << b.e->SceneName();

    EXPECT_NE(flow::GameManager::instance.In(*a.e), flow::GameManager::instance.In(*b.e));
    // Each peer reports the match from its own side: the same room and winner, itself as "me",
    // and the crystals it was paid (25 the winner, 1 the loser) in its own save.
    std::vector<nlohmann::json> results;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("match-result ", 0) == 0) results.push_back(nlohmann::json::parse(line.substr(13)));
    ASSERT_EQ(results.size(), 2u) << out;
    EXPECT_EQ(results[0]["room"], results[1]["room"]);
    EXPECT_EQ(results[0]["winner"], results[1]["winner"]) << "the peers disagree on who won";
    EXPECT_NE(results[0]["me"], results[1]["me"]);
    const int winner = results[0]["winner"];
    for (const auto& r : results) EXPECT_EQ(r["crystals"], r["me"] == winner ? 25 : 1) << r.dump();
    const int gainA = a.Save()->crystalsCount - crystalsA, gainB = b.Save()->crystalsCount - crystalsB;
    const int hostActor = a.Net().LocalPlayer().actorNumber;
    EXPECT_EQ(gainA, hostActor == winner ? 25 : 1) << "the host's save";
    EXPECT_EQ(gainB, hostActor == winner ? 1 : 25) << "the joiner's save";
    for (Peer* p : {&a, &b}) {
        EXPECT_EQ(p->seen->network, p->Nm());
        EXPECT_EQ(p->seen->save, p->Save());
        EXPECT_TRUE(std::filesystem::exists(p->dir)) << "nothing was saved in " << p->dir;
    }
}

TEST(TwoGames, AJoinerCutOffEndsTheMatchAsTheHostDoes) {
    // The joiner's link is cut the moment the host (the master client) ends the match, before
    // any of the end reaches the joiner; or in the middle of the match. Either way, once the
    // link is back, both peers show the same result, paid once each, or neither shows one.
    struct Case {
        const char* name;
        bool atTheEnd;
    } cases[] = {{"cut as the host ends the match", true}, {"cut in the middle of the match", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ServerThread server;
        flow::GameOptions hostOpt = OnlineOptions(server.Port());
        hostOpt.host = true;
        hostOpt.exitAfterMatch = true;
        Peer a(5, hostOpt);
        ASSERT_TRUE(nettest::WaitFor([&] { return a.Net().InRoom() && !a.Net().RoomName().empty(); }, 10000ms,
                                     [&] { a.Step(); }));
        flow::GameOptions joinOpt = OnlineOptions(server.Port());
        joinOpt.join = a.Net().RoomName();
        joinOpt.exitAfterMatch = true;
        Peer b(6, joinOpt);
        auto cut = std::make_shared<Cut>();
        b.Net().SetTransport(std::make_unique<CutTransport>(cut));
        const int crystalsA = a.Save()->crystalsCount, crystalsB = b.Save()->crystalsCount;

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool wasCut = false;
        std::optional<double> playing, cutAt;
        int settlingFrames = 0, wrongNoticeFrames = 0;
        const bool ended = nettest::WaitFor(
            [&] { return a.e->quitRequested && b.e->quitRequested; }, 120000ms,
            [&] {
                a.Step();
                NetworkManager* nm = a.Nm();
                auto* gm = flow::GameManager::instance.In(*a.e);
                if (!playing && a.e->SceneName() == "Fight" && gm && gm->playersInGame >= 2 && nm->isPlaying)
                    playing = a.e->Time();
                // The match's end went out in this frame of the host's: nothing of it has
                // reached the joiner, whose frame comes next.
                if (!wasCut && playing && (c.atTheEnd ? !nm->isPlaying : a.e->Time() - *playing > 0.5)) {
                    cut->on = wasCut = true;
                    cutAt = a.e->Time();
                }
                if (cut->on) {
                    // Frames no faster than the room service's own time, so that the cut
                    // lasts a while for it too.
                    std::this_thread::sleep_for(2ms);
                    if (a.e->Time() - *cutAt > 1.5) cut->on = false;
                }
                b.Step();
                // While the joiner asks how the match ended its screen says so, and only then.
                auto* bgm = flow::GameManager::instance.In(*b.e);
                const platform::Object* notice = bgm ? bgm->cutNotice.get() : nullptr;
                const bool shown = notice && notice->ActiveInHierarchy();
                const bool settling = b.e->Service<flow::OnlineSession>().settling;
                settlingFrames += settling;
                if (settling != shown) ++wrongNoticeFrames;
            });
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(wasCut) << "the match never reached the cut";
        EXPECT_GT(settlingFrames, 0) << "the joiner never asked how the match ended";
        EXPECT_EQ(wrongNoticeFrames, 0) << "of " << settlingFrames << " frames asking how the match ended, "
                                        << "the notice was wrong in " << wrongNoticeFrames;
        ASSERT_TRUE(ended) << "the peers did not both end; scenes " << a.e->SceneName() << " and "
                           << b.e->SceneName() << "\n"
                           << log;
        auto results = Results(out);
        const int gainA = a.Save()->crystalsCount - crystalsA, gainB = b.Save()->crystalsCount - crystalsB;
        // Both peers have the same result, paid once each, or neither has one.
        if (c.atTheEnd) {
            ASSERT_EQ(results.size(), 2u) << "one peer has a result the other does not\n" << out << log;
        }
        ASSERT_TRUE(results.size() == 0 || results.size() == 2) << out << log;
        if (results.size() == 2) {
            EXPECT_EQ(results[0]["winner"], results[1]["winner"]) << "the peers disagree on who won";
            EXPECT_EQ(results[0]["room"], results[1]["room"]);
            EXPECT_NE(results[0]["me"], results[1]["me"]);
            EXPECT_EQ(gainA + gainB, 26) << "paid " << gainA << " and " << gainB;
        } else {
            EXPECT_EQ(gainA + gainB, 0) << "paid " << gainA << " and " << gainB;
        }
    }
}
