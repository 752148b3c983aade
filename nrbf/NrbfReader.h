#pragma once
// Reads one MS-NRBF stream into a Document. Safe on hostile input: nothing is
// instantiated by type name, every length and count is checked against the
// bytes that remain, and malformed streams end in a FormatError naming the
// offset; bytes after the MessageEnd record are ignored.

#include <cstddef>
#include <cstdint>
#include <span>

#include "nrbf/NrbfValue.h"

namespace nrbf {

struct ReadLimits {
    size_t maxArrayElements = 1u << 20;  // all array slots of the stream together
    size_t maxClassMembers = 1u << 16;   // all members of all class records (metadata) together
    int maxNesting = 64;                 // records nested in place inside other records
};

// Parses `bytes` (header to MessageEnd), resolves every member reference and
// refuses undefined or duplicate ids, unknown record types and reference cycles.
// The returned Document's `root` is the header's root object. Throws FormatError.
Document readDocument(std::span<const uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace nrbf
