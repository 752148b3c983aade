// Plain types of the engine's network client, shared by its headers.
#pragma once

#include <cstdint>
#include <string>

namespace platform::net {

/// A player of the current room: its number (1, 2, ... in the order players entered) and
/// whether it is this peer.
struct NetPlayer {
    int actorNumber = 0;
    bool isLocal = false;
    bool operator==(const NetPlayer&) const = default;
};

/// Who runs a remote call. All runs it on every peer of the room, this one at once; buffered,
/// also on peers that join later; MasterClient only on the room's master client. Settled is
/// the room's outcome: it runs on every peer, this one too, only once the room service has it
/// (it keeps it for a peer whose link is cut meanwhile, Network::Reclaim); in a room where
/// nobody else is left it runs nowhere. Outside a room every call runs here at once.
enum class RpcTarget { All, AllBuffered, MasterClient, Settled };

struct RoomOptions {
    int maxPlayers = 0;      // 0: no limit (the server's cap)
    int emptyRoomTtlMs = 0;  // 0: the room ends the moment its last player leaves
};

struct NetRoomInfo {
    std::string name;
    int playerCount = 0, maxPlayers = 0;
    bool isOpen = true;
};

enum class DisconnectCause {
    ClientRequest,  // Disconnect() was called
    Refused,        // the server refused or dropped us; the reason says why
    ConnectFailed,  // nobody answered
    Lost,           // the connection timed out or the server went away
};
const char* DisconnectCauseName(DisconnectCause c);

}  // namespace platform::net
