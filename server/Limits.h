// Every limit that protects the room service, in one place, each checked at the door.
// Defaults suit a public node; tests and the command line may set tighter ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace server {

struct Limits {
    std::size_t maxClients = 4000;           // connected peers on one node (ENet allows 4095)
    std::size_t maxMessageBytes = 4096;      // one packet
    std::size_t maxTextBytes = 256;          // one text argument of a remote call
    std::size_t maxBufferedPerRoom = 1024;   // buffered calls kept for later joiners
    std::size_t maxObjectsPerRoom = 1024;    // live network objects of one room
    std::size_t maxRoomsPerClient = 4;       // rooms a client created that still exist
    std::size_t maxRooms = 20000;            // rooms on one node
    std::uint16_t maxPlayersPerRoom = 64;    // also the cap of rooms created "without limit"
    std::uint32_t maxEmptyTtlMs = 300000;    // how long an empty room may be kept
    double messagesPerSecond = 200;          // sustained rate per client
    double messageBurst = 400;               // and the burst above it
    int helloTimeoutMs = 5000;               // a connection must say Hello by then
    int peerTimeoutMs = 10000;               // a silent peer is dropped after this
    int lobbyPushIntervalMs = 250;           // room lists at most four times a second
    std::size_t maxHeldWhileWaiting = 1024;  // messages kept while a room request waits for the directory
};

}  // namespace server
