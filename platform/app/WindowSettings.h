// Settings-store keys of the window's own options, read every frame by the window and written
// by the game's settings screen.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kSoundVolumeKey = "SoundVolume";  // 0 to 100, 100 at first
inline constexpr const char* kMusicVolumeKey = "MusicVolume";  // 0 to 100, 60 at first
inline constexpr const char* kFullscreenKey = "Fullscreen";    // 0 or 1
/// The first window's size for a wanted size on a display whose usable height is displayH: at
/// most 90 % of that height, with the wanted shape (nothing smaller than 64 pixels).
inline void FitToDisplay(int& w, int& h, int displayH) {
    const int most = displayH * 9 / 10;
    if (displayH <= 0 || h <= most) return;
    w = w * most / h > 64 ? w * most / h : 64;
    h = most > 64 ? most : 64;
}
/// Whether a key (by SDL's name) pressed with Alt held or not turns full screen on or off: F11,
/// or Alt with Return or the keypad's Enter.
inline bool TogglesFullscreen(std::string_view key, bool alt) {
    return key == "F11" || (alt && (key == "Return" || key == "Keypad Enter"));
}
/// A seat's own fire key ("FireKey1" to "FireKey4"), added to the seat's keys from Keys.json.
inline std::string FireKeySetting(int seat) { return "FireKey" + std::to_string(seat); }

}  // namespace platform
