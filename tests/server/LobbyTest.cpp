// The lobby's page and its deltas: a player who got the page once and every delta since holds
// exactly the page a newcomer gets, whatever happened to the rooms meanwhile.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "server/Lobby.h"

namespace {

// Keys the rooms by name so that two lists compare equal whatever their order; the order of the
// page is checked separately below.
std::map<std::string, proto::RoomInfo> Held(const std::vector<proto::RoomInfo>& rooms) {
    std::map<std::string, proto::RoomInfo> out;
    for (auto& r : rooms) out[r.name] = r;
    return out;
}

}  // namespace

TEST(Lobby, DeltasKeepAPlayerOnTheSamePageAsANewcomer) {
    // The fixed seed replays the same rounds on each run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(7);
    server::LobbyFeed feed(20);
    std::vector<proto::RoomInfo> rooms;
    int next = 0;
    std::map<std::string, proto::RoomInfo> held = Held(feed.Update(rooms, 0, 0).rooms);
    for (int round = 0; round < 300; ++round) {
        // Rooms come, fill, close, empty and go, several at a time.
        for (int k = 0; k < 4; ++k) {
            // Drawn before the operation is chosen. With no rooms it is 0, and the cases that
            // index with it test for an empty list first.
            auto pick = rooms.empty() ? 0 : rng() % rooms.size();
            // Two of the five outcomes add a room and one erases one, so 1,200 steps leave about
            // 240 rooms, far more than the page of 20 can show.
            switch (rng() % 5) {
                case 0:
                case 1:
                    rooms.push_back(
                        {"R" + std::to_string(next++), std::uint16_t(rng() % 3), 2, rng() % 4 != 0});
                    break;
                case 2:
                    if (!rooms.empty()) rooms.erase(rooms.begin() + long(pick));
                    break;
                case 3:
                    if (!rooms.empty()) rooms[pick].players = std::uint16_t(rng() % 3);
                    break;
                case 4:
                    if (!rooms.empty()) rooms[pick].open = !rooms[pick].open;
                    break;
            }
        }
        auto delta = feed.Update(rooms, std::uint32_t(round), 1);
        ASSERT_TRUE(delta.delta);
        // Removals are applied first, and each must name a room the player holds at that moment.
        for (auto& name : delta.removed)
            ASSERT_EQ(held.erase(name), 1u) << "removed a room not held: " << name;
        for (auto& r : delta.rooms) held[r.name] = r;
        ASSERT_EQ(held, Held(feed.Page().rooms)) << "round " << round;
        ASSERT_FALSE(feed.Page().delta);
        EXPECT_EQ(delta.roomCount, rooms.size());
        EXPECT_EQ(delta.playersOnline, std::uint32_t(round));
        // The page: at most its size, every joinable room before any other.
        const auto& page = feed.Page().rooms;
        ASSERT_LE(page.size(), 20u);
        for (std::size_t k = 1; k < page.size(); ++k)
            ASSERT_LE(server::LobbyFeed::Rank(page[k - 1]), server::LobbyFeed::Rank(page[k]));
        // Counts the rank 0 rooms in the whole list: with 7 of them the page must show 7, with 25
        // it must show 20.
        std::size_t waiting = 0;
        for (auto& r : rooms) waiting += server::LobbyFeed::Rank(r) == 0;
        ASSERT_EQ(std::size_t(std::count_if(page.begin(), page.end(),
                                            [](auto& r) { return server::LobbyFeed::Rank(r) == 0; })),
                  std::min<std::size_t>(waiting, 20));
    }
}

TEST(Lobby, NothingChangedMeansAnEmptyDelta) {
    server::LobbyFeed feed(10);
    std::vector<proto::RoomInfo> rooms{{"A", 1, 2, true}, {"B", 2, 2, true}};
    EXPECT_EQ(feed.Update(rooms, 1, 2).rooms.size(), 2u);
    // Same rooms and same figures as the call before, so there is nothing to send.
    auto again = feed.Update(rooms, 1, 2);
    EXPECT_TRUE(again.rooms.empty());
    EXPECT_TRUE(again.removed.empty());
}
