#pragma once
// Whole-file I/O for the data files. A save never leaves a half-written file:
// the bytes go to "<path>.tmp" in the same folder, are flushed to disk, and
// the temp file is renamed over `path`, so `path` holds the old or the new
// content in whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace progress {

// Throws std::runtime_error naming the path on failure; the old file stays
// as it was and the temp file is removed.
void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The whole content of `path`. Throws std::runtime_error naming the path when
// it cannot be read or is larger than `maxBytes`.
std::vector<uint8_t> readWholeFile(const std::string& path, size_t maxBytes = size_t{8} << 20);

}  // namespace progress
