// The figures a host scrapes: the Prometheus text at --metrics and the same in --check's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "NetFixtures.h"

using namespace nettest;

namespace {

/// GET path from 127.0.0.1:port; the whole answer, or "" when none came within a second.
std::string Get(std::uint16_t port, const std::string& path) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The timeout applies to each recv, not to the whole answer, and keeps a silent server from
    // blocking the test for good.
    timeval tv{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got, ask = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test process.
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(s, ask.data(), ask.size(), MSG_NOSIGNAL) == ssize_t(ask.size())) {
        char buf[4096];
        // No Content-Length is read: the answer ends when the server closes the connection (0) or
        // when recv fails or times out (-1).
        for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) got.append(buf, std::size_t(n));
    }
    ::close(s);
    return got;
}

/// The value of one sample ("name{labels}" as written), or -1.
double Sample(const std::string& text, const std::string& series) {
    // The newline before and the space after make the whole name match, so neither a "# " comment
    // line nor a longer name that starts the same is taken for the sample.
    auto at = text.find("\n" + series + " ");
    // The 2 skips that newline and space: for "spinshot_rooms", 14 characters long, the number
    // starts 16 after the match.
    return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size() + 2));
}

}  // namespace

TEST(Metrics, AHostScrapesPlayersRoomsRefusalsAndTheRelay) {
    auto port = FreePort();
    auto metricsPort = FreePort(SOCK_STREAM);
    ChildProcess node({SPINSHOT_SERVER_BIN, "--port", std::to_string(port), "--node", "scraped", "--metrics",
                       std::to_string(metricsPort)});
    std::string text;
    // Until the child process listens, Get returns "" and the wait goes on; the first answer that
    // comes stays in text for the checks below.
    ASSERT_TRUE(WaitFor([&] { return !(text = Get(metricsPort, "/metrics")).empty(); }, 5000ms));
    EXPECT_EQ(text.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    EXPECT_EQ(Sample(text, "spinshot_rooms"), 0);
    EXPECT_EQ(Sample(text, "spinshot_redis_shared"), 0);

    RawClient host, guest, rival, watcher;
    ASSERT_TRUE(host.Connect(port) && guest.Connect(port) && rival.Connect(port) && watcher.Connect(port));
    ASSERT_TRUE(host.Create("SCRAPE", 2));
    ASSERT_TRUE(guest.Join("SCRAPE"));
    // The name is taken, which gives the one room_exists refusal counted below. The rival stays
    // connected but is in neither room nor lobby, so it appears in neither player count.
    rival.Send(proto::CreateRoom{"SCRAPE", 2, 0});
    ASSERT_TRUE(rival.Expect<proto::RoomFailed>());
    watcher.Send(proto::JoinLobby{});
    ASSERT_TRUE(watcher.Expect<proto::RoomList>());
    for (int i = 0; i < 20; ++i) {
        host.Send(proto::Call{0, 5, proto::Target::Others, "Count", {proto::Value::Int(i)}});
        ASSERT_TRUE(guest.Expect<proto::Call>());
    }
    // Scrapes again until all 20 relayed calls are counted; the checks after it read the last
    // scrape.
    ASSERT_TRUE(WaitFor(
        [&] {
            text = Get(metricsPort, "/metrics");
            return Sample(text, "spinshot_relay_seconds_count") >= 20;
        },
        3000ms))
        << text;
    EXPECT_EQ(Sample(text, "spinshot_rooms"), 1);
    EXPECT_EQ(Sample(text, "spinshot_players{where=\"room\"}"), 2);
    EXPECT_EQ(Sample(text, "spinshot_players{where=\"lobby\"}"), 1);
    EXPECT_EQ(Sample(text, "spinshot_refusals_total{reason=\"room_exists\"}"), 1);
    EXPECT_GE(Sample(text, "spinshot_messages_received_total"), 20 + 5);
    EXPECT_GT(Sample(text, "spinshot_lobby_sent_bytes_total"), 0);
    // Histogram buckets are cumulative, so the one without an upper bound must hold every
    // observation.
    EXPECT_EQ(Sample(text, "spinshot_relay_seconds_bucket{le=\"+Inf\"}"),
              Sample(text, "spinshot_relay_seconds_count"));
    // Every sample line is a name, optional labels and a number.
    std::regex sample(R"(^[a-z_]+(\{[a-z]+="[^"]*"\})? [-+0-9.eInf]+$)");
    auto body = text.substr(text.find("\r\n\r\n") + 4);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1) {
        auto line = body.substr(start, end - start);
        if (line.rfind("# ", 0) != 0) {
            EXPECT_TRUE(std::regex_match(line, sample)) << line;
        }
    }
    EXPECT_EQ(Get(metricsPort, "/elsewhere").rfind("HTTP/1.0 404", 0), 0u);

    // --check says the same in one line.
    std::string cmd =
        std::string(SPINSHOT_SERVER_BIN) + " --check 127.0.0.1:" + std::to_string(port) + " 2>&1";
    // The command joins stderr to stdout, so the single newline expected at the end covers both
    // streams.
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(::pclose(p), 0) << out;
    // The trailing space keeps a larger number such as 10 from matching.
    EXPECT_NE(out.find("rooms=1 "), std::string::npos) << out;
    EXPECT_NE(out.find("in_rooms=2 "), std::string::npos) << out;
    EXPECT_NE(out.find("refusals=1 "), std::string::npos) << out;
    EXPECT_NE(out.find("redis=none"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}
