/*
 * Replaces and reads data files whole, and serialises processes that share one through a lock
 * file. A write goes to a temp file, is flushed, and is then renamed over the target, in that
 * order, so a failure before the rename leaves the target as it was. Failures are thrown with the
 * path in front, except in FileLock, which just stays unheld.
 */
#include "progress/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define PROGRESS_POSIX_FILES 1
#endif

namespace progress {

namespace {

// The caller passes errno in, because later calls such as close() may overwrite it; 0 means there
// is no system reason to add.
[[noreturn]] void failPath(const std::string& path, const std::string& what, int err) {
    std::string msg = path + ": " + what;
    if (err != 0) msg += std::string(" (") + std::strerror(err) + ")";
    throw std::runtime_error(msg);
}

#ifdef PROGRESS_POSIX_FILES
void writeAllAndSync(const std::string& temp, std::span<const uint8_t> bytes) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) failPath(temp, "cannot create", errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts
        // at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            failPath(temp, "cannot write", err);
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        failPath(temp, "cannot flush to disk", err);
    }
    if (::close(fd) != 0) failPath(temp, "cannot close", errno);
}

void syncFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename itself has happened; this only hardens it
    ::fsync(fd);
    ::close(fd);
}
#else
void writeAllAndSync(const std::string& temp, std::span<const uint8_t> bytes) {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) failPath(temp, "cannot create", 0);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.flush();
    if (!f) failPath(temp, "cannot write", 0);
}
void syncFolderOf(const std::string&) {}
#endif

}  // namespace

void writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    // Keeping the temp file beside the target keeps both on one file system, which rename() needs.
    const std::string temp = path + ".tmp";
    try {
        writeAllAndSync(temp, bytes);
    } catch (...) {
        std::remove(temp.c_str());
        throw;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        std::remove(temp.c_str());
        failPath(path, "cannot replace with the new content", err);
    }
    syncFolderOf(path);
}

FileLock::FileLock(const std::string& path, int timeoutMs) {
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Each round tries the lock without blocking, then sleeps 5 ms; the default 3000 allows 600
    // sleeps, and a timeout of 0 still makes one attempt.
    for (int waited = 0;; waited += 5) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= timeoutMs) break;
        ::usleep(5000);
    }
    ::close(fd);
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::vector<uint8_t> readWholeFile(const std::string& path, size_t maxBytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) failPath(path, "cannot open", errno);
    std::vector<uint8_t> bytes;
    char buffer[16384];
    // The last, short read sets the stream's fail state but still delivers bytes, so they are
    // appended before the loop condition is tested again. The size check comes before the append;
    // a file of exactly maxBytes passes.
    while (f) {
        f.read(buffer, sizeof buffer);
        const auto n = static_cast<size_t>(f.gcount());
        if (bytes.size() + n > maxBytes)
            failPath(path, "is larger than " + std::to_string(maxBytes) + " bytes", 0);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // Reaching the end also ends the loop, so bad() is what separates a real read error from it.
    if (f.bad()) failPath(path, "cannot read", errno);
    return bytes;
}

}  // namespace progress
