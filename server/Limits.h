// Every limit that protects the room service, in one place, each checked at the door.
// Defaults suit a public node; tests and the command line may set tighter ones.
//
// "Per address" means per IPv4 address, whatever the port: one machine (or one NAT) cannot
// take more of the node than these, however many connections it opens. "Kept" data is what
// a room holds for later joiners: buffered calls and object creations.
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
    int helloTimeoutMs = 3000;               // a connection must say Hello by then (< peerTimeoutMs)
    int peerTimeoutMs = 10000;               // a silent peer is dropped after this
    int lobbyPushIntervalMs = 250;           // room lists at most four times a second
    std::size_t maxHeldWhileWaiting = 1024;  // messages kept while a room request waits for the directory

    // --- per address, at the door ---
    std::size_t maxConnectionsPerAddress = 64;      // connected peers from one address
    std::size_t maxHandshakesPerAddress = 16;       // connections from one address still shaking hands
    int handshakeTimeoutMs = 2000;                  // a connection that has not completed ENet's handshake by
                                                    // then is dropped (ENet alone would wait up to 30 s)
    std::size_t maxRoomsPerAddress = 64;            // rooms created from one address that still exist
    std::size_t maxKeptBytesPerRoom = 2u << 20;     // kept data of one room
    std::size_t maxKeptBytesPerAddress = 8u << 20;  // kept data sent from one address, all rooms
    std::size_t maxKeptBytes = 256u << 20;          // kept data on the node; past it a buffered call
                                                    // is relayed but not kept, and its sender told;
                                                    // creations may go a quarter beyond it
    int refusalLogIntervalMs = 10000;  // refusals of one kind from one address: one line, then one
                                       // summary per interval
};

}  // namespace server
