// libFuzzer target for the room service's message parser. Any packet must decode to a
// message or be refused with a reason; a message that decodes must encode back to bytes
// that decode again to the very same encoding. The server's first check (the codec) thus
// never crashes, reads out of bounds or loops, whatever a client sends; and its in-place
// check of state packets agrees with the decoder on every input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    proto::Message m;
    std::string error;
    bool decoded = proto::Decode(std::span<const uint8_t>(data, size), m, error);
    // The server's in-place check of state packets accepts exactly what the decoder does.
    if (size > 0 && data[0] == proto::TypeOf(proto::State{})) {
        std::vector<proto::ObjectId> ids;
        std::string why;
        bool peeked = proto::PeekState(std::span<const uint8_t>(data, size), ids, why);
        if (peeked != decoded) __builtin_trap();
        if (peeked && ids.size() != std::get<proto::State>(m).entries.size()) __builtin_trap();
    }
    if (!decoded) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::vector<uint8_t> once = proto::Encode(m);
    proto::Message again;
    if (!proto::Decode(once, again, error)) __builtin_trap();
    if (proto::Encode(again) != once) __builtin_trap();
    // A state payload is read the way the client reads it: it must stay inside its bytes.
    if (auto* st = std::get_if<proto::State>(&m))
        for (auto& e : st->entries) {
            proto::StreamReader r(e.data);
            while (r.ok() && !r.AtEnd()) {
                r.Int();
                if (!r.ok()) {
                    proto::StreamReader f(e.data);
                    f.Float();
                    break;
                }
            }
        }
    return 0;
}
