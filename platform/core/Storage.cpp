/*
 * Reads and writes whole files, keeps int and string settings as JSON, and appends analytics
 * events to a log. The settings store reads its file once, in the constructor, and then answers
 * from two maps; a change goes into a map first and then, through Save and WriteFileAtomic, to
 * disk. Reading reports failures by text and also through errno, which the store's constructor
 * uses to word its warning. Settings and Analytics both find their folder through the current
 * engine; with none, Analytics uses the default folder while Settings throws.
 */
#include "platform/core/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "spinshot/Version.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// An engine's settings store, opened from its data folder on first use.
struct EngineSettings {
    // The path is put together once, when the store is made; the store keeps its own copy of it.
    explicit EngineSettings(Engine& e) : store(e.Config().dataDir + "/settings.json") {}
    SettingsStore store;
};
}  // namespace

// A variable that is set but empty counts as unset: with XDG_DATA_HOME="" and HOME=/home/u the
// result is /home/u/.local/share/spinshot. The last resort is relative to the working directory.
std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/spinshot";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/spinshot";
    return "./spinshot-data";
}

std::string DataDir() {
    const Engine* e = Engine::CurrentOrNull();
    return e ? e->Config().dataDir : DefaultDataDir();
}

// False for a folder too, and for a path that cannot be examined: the error_code form reports
// instead of throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

namespace {
// A read error (a folder, a device that refuses) throws from inside the stream buffer. The cap
// is checked on the size first and again while reading, for a file that grows or has no size.
template <class Bytes>
bool ReadAll(const std::string& path, Bytes& out, std::size_t maxBytes, std::string* error) {
    // Clears out, so that a caller who gets false is not left with part of a file.
    auto fail = [&](const std::string& why) {
        out.clear();
        if (error) *error = path + ": " + why;
        return false;
    };
    auto tooLarge = [&] {
        // Lets the SettingsStore constructor tell a file over the cap from one that could not be
        // read.
        errno = EFBIG;
        return fail("larger than " + std::to_string(maxBytes) + " bytes, the most this file may have");
    };
    // Cleared so that an error left by an earlier call is not given as the reason the open failed.
    errno = 0;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        auto size = fs::file_size(path, ec);
        // A file of exactly maxBytes is accepted. When the size cannot be had, the check in the
        // read loop decides.
        if (!ec && size > maxBytes) return tooLarge();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(std::string("cannot open the file") +
                    (errno ? std::string(": ") + std::strerror(errno) : ""));
    out.clear();
    try {
        char buf[65536];
        while (in) {
            // The last read usually comes up short and sets the fail state, but gcount still gives
            // the bytes it got, and they are appended before the loop ends.
            in.read(buf, sizeof buf);
            auto got = static_cast<std::size_t>(in.gcount());
            // Checked before the insert, so out does not grow past the cap: with maxBytes 100000
            // the first 65536 bytes are kept, and a second full chunk would make 131072 and is
            // refused.
            if (out.size() + got > maxBytes) return tooLarge();
            out.insert(out.end(), buf, buf + got);
        }
    } catch (const std::exception&) {
        return fail("cannot read the file");
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) return fail("cannot read the file");
    return true;
}
}  // namespace

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes,
              std::string* error) {
    return ReadAll(path, out, maxBytes, error);
}

bool ReadTextFile(const std::string& path, std::string& out, std::size_t maxBytes, std::string* error) {
    return ReadAll(path, out, maxBytes, error);
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what + ": " + std::strerror(errno);
        return false;
    };
    fs::path p(path);
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, the open below fails and
    // reports it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // One write may take less than asked. Of 10000 bytes it may take 4096; the next call then
        // starts at byte 4096 with 5904 left.
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            // Interrupted by a signal before anything was written: try again.
            if (errno == EINTR) continue;
            // close and unlink can change errno, and fail turns errno into the message, so it is
            // kept across them.
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Must come before the rename; otherwise a crash could leave the new name on content that had
    // not reached the disk.
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot flush to disk");
    }
    ::close(fd);
    // The old file is untouched up to here, and rename swaps in the new one in a single step.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("cannot replace the file");
    }
    // Make the rename itself durable.
    std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    // A failure here does not fail the write: the new content is already in place under its name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void RemoveStaleTemp(const std::string& path) {
    const std::string tmp = path + ".tmp";
    std::error_code ec;
    // symlink_status does not follow links, so a link under this name is left alone, and a missing
    // file is simply skipped.
    if (fs::is_regular_file(fs::symlink_status(tmp, ec))) fs::remove(tmp, ec);
}

std::string MoveAside(const std::string& path) {
    // Takes the first free number from 1 to 999: if "-1" exists, the file becomes "-2". The check
    // matters because rename would replace an existing file. A rename that fails ends the search
    // at once.
    for (int i = 1; i < 1000; ++i) {
        std::string target = path + ".unreadable-" + std::to_string(i);
        if (FileExists(target)) continue;
        std::error_code ec;
        fs::rename(path, target, ec);
        return ec ? std::string() : target;
    }
    return {};
}

void SettingsStore::Touch() {
    // One counter for all stores of the process, atomic so that stores on different threads get
    // different stamps. It starts at 1, so 0 is not a stamp a finished store hands out.
    static std::atomic<std::uint64_t> next{1};
    stamp_ = next++;
}

SettingsStore::SettingsStore(std::string file) : file_(std::move(file)) {
    Touch();
    RemoveStaleTemp(file_);
    std::error_code ec;
    const auto st = fs::status(file_, ec);
    // A missing file leaves the maps empty and the store writable; the first change creates the
    // file.
    if (ec || !fs::exists(st)) return;
    if (fs::is_directory(st)) {
        // Nothing can be written there either: play on with defaults and leave the folder be.
        writable_ = false;
        LogWarning(file_ +
                   ": is a folder, not a settings file; playing with default settings, "
                   "which are not kept");
        return;
    }
    std::string text, why;
    if (!ReadTextFile(file_, text, kMaxSettingsFileBytes, &why)) {
        // Unreadable (no permission, or far too large): the player's choices may still be in
        // there, so the file is never written over; it is moved aside when that is possible.
        const int err = errno;
        // errno was copied first because moving the file makes system calls that can change it.
        std::string moved = MoveAside(file_);
        writable_ = !moved.empty();
        LogWarning((err == EFBIG ? why
                                 : file_ + ": settings file cannot be read" +
                                       (err ? std::string(" (") + std::strerror(err) + ")" : std::string())) +
                   "; " +
                   (moved.empty() ? std::string("left as it is and not written to")
                                  : "kept as " + fs::path(moved).filename().string()) +
                   ", playing with default settings");
        return;
    }
    try {
        auto j = ParseJsonText(text);
        // Valid JSON of another shape takes the same way out as broken JSON, through the handler
        // below.
        if (!j.is_object()) throw std::runtime_error("expected an object");
        if (j.contains("ints"))
            for (auto& [k, v] : j.at("ints").items())
                if (v.is_number_integer()) ints_[k] = v.get<int>();
        if (j.contains("strings"))
            for (auto& [k, v] : j.at("strings").items())
                if (v.is_string()) strings_[k] = v.get<std::string>();
    } catch (const std::exception& e) {
        // The error may come after some entries were taken over; the store starts from defaults,
        // not from half a file.
        ints_.clear();
        strings_.clear();
        std::string moved = MoveAside(file_);
        writable_ = !moved.empty();
        LogWarning(file_ + ": settings file is unreadable (" + e.what() + "); kept as " +
                   (moved.empty() ? std::string("is") : moved) + ", starting with default settings");
    }
}

bool SettingsStore::HasKey(std::string_view key) const {
    return ints_.find(key) != ints_.end() || strings_.find(key) != strings_.end();
}

// Looks at the ints only: a key that holds a string gives def.
int SettingsStore::GetInt(std::string_view key, int def) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? def : it->second;
}

std::string SettingsStore::GetString(std::string_view key, const std::string& def) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? def : it->second;
}

// A value of one type replaces one of the other under the same key. Setting the value a key
// already has returns before Save and costs no disk write, though the stamp still moves.
void SettingsStore::SetInt(std::string_view key, int v) {
    Touch();
    std::string k(key);
    strings_.erase(k);
    auto it = ints_.find(k);
    if (it != ints_.end() && it->second == v) return;
    ints_[k] = v;
    Save();
}

void SettingsStore::SetString(std::string_view key, const std::string& v) {
    Touch();
    std::string k(key);
    ints_.erase(k);
    auto it = strings_.find(k);
    if (it != strings_.end() && it->second == v) return;
    strings_[k] = v;
    Save();
}

void SettingsStore::DeleteKey(std::string_view key) {
    Touch();
    std::string k(key);
    // erase returns how many entries went, so deleting an unknown key writes nothing.
    if (ints_.erase(k) + strings_.erase(k) > 0) Save();
}

// Writes both maps in full each time. If that fails the values stay in memory, and the next change
// tries to write them all again.
void SettingsStore::Save() {
    if (!writable_) return;
    nlohmann::json j;
    j["ints"] = nlohmann::json::object();
    j["strings"] = nlohmann::json::object();
    for (auto& [k, v] : ints_) j["ints"][k] = v;
    for (auto& [k, v] : strings_) j["strings"][k] = v;
    std::string text = j.dump(2) + "\n";
    std::string err;
    if (!WriteFileAtomic(file_, text.data(), text.size(), &err)) LogError("cannot save settings: " + err);
}

SettingsStore& Settings(Engine& engine) { return engine.Service<EngineSettings>().store; }
SettingsStore& Settings() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) throw std::logic_error("the settings belong to an engine, and none is running");
    return Settings(*e);
}

std::string Analytics::File() { return DataDir() + "/analytics.jsonl"; }

void Analytics::CustomEvent(const std::string& name,
                            const std::vector<std::pair<std::string, long long>>& params) {
    nlohmann::ordered_json j;
    j["event"] = name;
    j["version"] = SPINSHOT_VERSION;
    if (Engine::HasCurrent()) j["time"] = Engine::Current().RealTime();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // A name given twice keeps its first place and takes the last value.
    for (auto& [k, v] : params) p[k] = v;
    j["params"] = p;
    // dump() without an indent puts no line breaks in the text, so each event stays on one line.
    std::string line = j.dump() + "\n";
    LogInfo("analytics: " + j.dump());
    const std::string dir = DataDir(), file = dir + "/analytics.jsonl";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out) {
        LogWarningOnce("cannot write analytics events to " + file);
        return;
    }
    out << line;
}

}  // namespace platform
