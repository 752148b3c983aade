/*
 * Builds the lobby's page of rooms and the difference from the page before. Update fills a new
 * page rank by rank, compares it with the stored one by room name, then replaces page_ and byName_
 * together so that both describe the same page.
 */
#include "server/Lobby.h"

#include <algorithm>

namespace server {

int LobbyFeed::Rank(const proto::RoomInfo& r) {
    // Tested first: a one-place room holding its one player is full (2), not waiting (0).
    if (!r.open || r.players >= r.maxPlayers) return 2;
    return r.players == 1 ? 0 : 1;
}

proto::RoomList LobbyFeed::Update(const std::vector<proto::RoomInfo>& rooms, std::uint32_t playersOnline,
                                  std::uint32_t playersInRooms) {
    // The page without sorting everything: the first rooms of each rank, in the order given.
    std::size_t limit = std::min(pageRooms_, proto::kMaxListItems);
    proto::RoomList page;
    // With a limit of 2 and rooms ranked 1, 0, 2, 0, the page holds the second and the fourth.
    for (int rank = 0; rank < 3 && page.rooms.size() < limit; ++rank)
        for (auto& r : rooms) {
            if (page.rooms.size() >= limit) break;
            if (Rank(r) == rank) page.rooms.push_back(r);
        }
    page.playersOnline = playersOnline;
    page.playersInRooms = playersInRooms;
    page.roomCount = std::uint32_t(rooms.size());

    proto::RoomList delta;
    delta.delta = true;
    delta.playersOnline = playersOnline;
    delta.playersInRooms = playersInRooms;
    delta.roomCount = page.roomCount;
    std::unordered_map<std::string, proto::RoomInfo> byName;
    byName.reserve(page.rooms.size());
    for (auto& r : page.rooms) {
        byName.emplace(r.name, r);
        auto old = byName_.find(r.name);
        if (old == byName_.end() || !(old->second == r)) delta.rooms.push_back(r);
    }
    // A room that still exists but was crowded off the page is reported as removed too.
    for (auto& r : page_.rooms)
        if (!byName.count(r.name)) delta.removed.push_back(r.name);
    page_ = std::move(page);
    byName_ = std::move(byName);
    return delta;
}

}  // namespace server
