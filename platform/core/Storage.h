// The data folder, file helpers and the key-value settings store.
//
// The data folder is the engine's (EngineConfig::dataDir, --data-dir); by default
// $XDG_DATA_HOME/spinshot, else ~/.local/share/spinshot. The settings store keeps int and string values by
// key in settings.json there; every change is written at once, through a temporary file that is renamed over
// the old one, so a crash mid-write loses nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The default data folder by the desktop convention.
std::string DefaultDataDir();
/// The current engine's data folder (created on first write); with no engine alive the default.
std::string DataDir();
class Engine;

bool FileExists(const std::string& path);

/// The largest file of each kind the game reads; a larger one is refused with its name and
/// the cap, before it is read, so that a huge file cannot take the memory it would need.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;      // settings.json
inline constexpr std::size_t kMaxTemplateFileBytes = 4u << 20;      // templates and scenes
inline constexpr std::size_t kMaxDataFileBytes = 1u << 20;          // key bindings, sound and music recipes,
                                                                    // shapes, physics layers, region lists
inline constexpr std::size_t kMaxInputScriptFileBytes = 64u << 20;  // recorded or written input scripts

/// Reads a whole file of at most maxBytes bytes; false when it cannot be read or is larger.
/// error (when given) then says why, naming the file, and the cap for a larger one.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes,
              std::string* error = nullptr);
bool ReadTextFile(const std::string& path, std::string& out, std::size_t maxBytes,
                  std::string* error = nullptr);
/// Writes bytes to path through a temporary file in the same folder, flushed to disk and
/// renamed over the old file: afterwards the old or the new content is whole. On failure
/// returns false with a message in error, and the old file is untouched.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size,
                     std::string* error = nullptr);
/// Removes "<path>.tmp", the leftover of a WriteFileAtomic (or save) that was killed midway;
/// path itself is whole either way. Call it before the file is first read.
void RemoveStaleTemp(const std::string& path);
/// Moves an unreadable file aside as "<path>.unreadable-N" and returns the new name ("" on failure).
std::string MoveAside(const std::string& path);

class SettingsStore {
  public:
    /// Opens the store kept in file (missing file: empty store). A corrupt or unreadable file
    /// is moved aside with one warning, and the store starts empty; when it cannot be moved
    /// (or file is a folder) the store keeps its values in memory only and writes nothing.
    explicit SettingsStore(std::string file);

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int def = 0) const;
    std::string GetString(std::string_view key, const std::string& def = "") const;
    void SetInt(std::string_view key, int v);
    void SetString(std::string_view key, const std::string& v);
    void DeleteKey(std::string_view key);
    const std::string& File() const { return file_; }
    /// A number that changes whenever a value may have changed, and that no other store of
    /// the process shares: a per-frame reader skips its work while it stays the same.
    std::uint64_t Stamp() const { return stamp_; }

  private:
    void Save();
    void Touch();
    std::string file_;
    std::uint64_t stamp_ = 0;
    bool writable_ = true;  // false when file_ holds something this store could not read
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, std::string, std::less<>> strings_;
};

/// The settings store of engine's data folder (opened on first use, one per engine).
SettingsStore& Settings(Engine& engine);
/// The current engine's settings store (a logic_error when no engine is running).
SettingsStore& Settings();

/// Analytics sink: one custom event with a name and named integers (kept in their order),
/// appended as one JSON line to analytics.jsonl in the data folder (and echoed to standard
/// error with --verbose).
struct Analytics {
    static void CustomEvent(const std::string& name,
                            const std::vector<std::pair<std::string, long long>>& params = {});
    static std::string File();
};

}  // namespace platform
