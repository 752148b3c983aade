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
/// An exclusive lock on "<path>.lock" beside a data file, held for a read-merge-write that
/// another game on the same data folder may be doing too. Waits up to timeoutMs for it;
/// Held() is false when it could not be had (a read-only folder, say), and the caller goes
/// on without it.
class FileLock {
  public:
    explicit FileLock(const std::string& path, int timeoutMs = 3000);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

std::vector<uint8_t> readWholeFile(const std::string& path, size_t maxBytes = size_t{8} << 20);

}  // namespace progress
