// ENet datagrams made by hand, for tests and tools that must speak to the room service the
// way no ENet client would (connection requests that are never completed).
#pragma once

#include <cstdint>
#include <vector>

namespace nettest {

/// An ENet connection request (52 bytes), as a client's first datagram, asking for channels.
inline std::vector<std::uint8_t> ConnectDatagram(std::uint32_t connectId, std::uint32_t channels = 2) {
    std::vector<std::uint8_t> d;
    auto u8 = [&](std::uint8_t v) { d.push_back(v); };
    auto u16 = [&](std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(std::uint16_t(v >> 16));
        u16(std::uint16_t(v));
    };
    u16(0x8000 | 0x0FFF);  // sent-time flag, no peer yet
    u16(0);                // sent time
    u8(0x80 | 2);          // CONNECT, to be acknowledged
    u8(0xFF);              // channel
    u16(1);                // reliable sequence number
    u16(0);                // outgoing peer id
    u8(0xFF);              // incoming session
    u8(0xFF);              // outgoing session
    u32(1400);             // MTU
    u32(32768);            // window
    u32(channels);
    u32(0);     // incoming bandwidth
    u32(0);     // outgoing bandwidth
    u32(5000);  // throttle interval, acceleration, deceleration
    u32(2);
    u32(2);
    u32(connectId);
    u32(0);  // data
    return d;
}

}  // namespace nettest
