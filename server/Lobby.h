// What the lobby shows its players: a page of the region's rooms, the ones a search can join
// first, and what changed on that page since the last push. Every player in the lobby holds
// the same page, so one delta serves them all; a player that joins the lobby, comes back
// from a room or fell behind gets the page whole.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/Protocol.h"

namespace server {

class LobbyFeed {
  public:
    explicit LobbyFeed(std::size_t pageRooms) : pageRooms_(pageRooms) {}

    /// Ranks rooms (in creation order): open with one player waiting, then open with a free
    /// place, then the rest; keeps the first pageRooms of them as the new page and returns
    /// what changed since the previous one (delta true), with the counts.
    proto::RoomList Update(const std::vector<proto::RoomInfo>& rooms, std::uint32_t playersOnline,
                           std::uint32_t playersInRooms);
    /// The current page whole (delta false).
    const proto::RoomList& Page() const { return page_; }

    /// Order within a page: lower ranks first.
    static int Rank(const proto::RoomInfo& r);

  private:
    std::size_t pageRooms_;
    proto::RoomList page_;
    std::unordered_map<std::string, proto::RoomInfo> byName_;  // page_'s rooms
};

}  // namespace server
