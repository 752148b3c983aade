// Settings-store keys of the window's own options, read every frame by the window and written
// by the game's settings screen.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kSoundVolumeKey = "SoundVolume";  // 0 to 100, 100 at first
inline constexpr const char* kMusicVolumeKey = "MusicVolume";  // 0 to 100, 60 at first
inline constexpr const char* kFullscreenKey = "Fullscreen";    // 0 or 1
/// A seat's own fire key ("FireKey1" to "FireKey4"), added to the seat's keys from Keys.json.
inline std::string FireKeySetting(int seat) { return "FireKey" + std::to_string(seat); }

}  // namespace platform
