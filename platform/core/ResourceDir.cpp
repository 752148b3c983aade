/*
 * Finds the resource folder from the running program's own path, or falls back to the path fixed
 * at build time.
 */
#include "platform/core/ResourceDir.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::string InstalledResourceDirFor(const std::string& exePath) {
    if (exePath.empty()) return {};
    std::error_code ec;
    // Two parents up from the program: /opt/game/bin/play gives /opt/game, then
    // share/spinshot/resources below it.
    const fs::path dir = fs::path(exePath).parent_path().parent_path() / "share" / "spinshot" / "resources";
    // Scenes/Lobby.json marks a complete folder, not a stray empty one.
    if (fs::is_regular_file(dir / "Scenes" / "Lobby.json", ec)) return dir.lexically_normal().string();
    return {};
}

std::string FindResourceDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::string installed = InstalledResourceDirFor(exe.string());
        if (!installed.empty()) return installed;
    }
    return SPINSHOT_RESOURCE_DIR;
}

}  // namespace platform
