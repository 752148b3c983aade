/*
 * Edits the stored settings and mirrors them in text labels. Each change writes to the settings
 * store and then calls Refresh, which reads everything back, so the labels hold no state of their
 * own. Changing a fire key takes two steps: Rebind notes the seat in waitingSeat_, then Update
 * polls the input until it can hand a key to TakeKey. A waitingSeat_ of 0 means no seat is
 * waiting.
 */
#include "menu/SettingsUI.h"

#include <algorithm>

#include "platform/app/WindowSettings.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/KeyNames.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiActions.h"

namespace menu {

namespace {
// A label that is not linked is skipped.
void SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* label = t.get()) label->text = s;
}
}  // namespace

void SettingsUI::Reflect(platform::Fields<SettingsUI>& f) {
    f("soundValue", &SettingsUI::soundValue);
    f("musicValue", &SettingsUI::musicValue);
    f("fullscreenValue", &SettingsUI::fullscreenValue);
    f("keyValues", &SettingsUI::keyValues);
    f("prompt", &SettingsUI::prompt);
}

std::string SettingsUI::FireKeySetting(int seat) { return platform::FireKeySetting(seat); }

void SettingsUI::OnEnable() {
    // Drops a key change that was left unfinished when the screen was last closed.
    waitingSeat_ = 0;
    Refresh();
}

void SettingsUI::StepVolume(bool sound, int step) {
    const char* key = sound ? platform::kSoundVolumeKey : platform::kMusicVolumeKey;
    // The defaults, 100 for sound and 60 for music, must match those in Refresh, or the first step
    // would start from a number the player never saw. The stored value is clamped before stepping,
    // so a stored 250 stepped by -10 gives 90 rather than staying at 100.
    const int now = std::clamp(platform::Settings().GetInt(key, sound ? 100 : 60), 0, 100);
    platform::Settings().SetInt(key, std::clamp(now + step, 0, 100));
    Refresh();
}

void SettingsUI::ToggleFullscreen() {
    // Any nonzero value counts as on and becomes 0; a missing value counts as off and becomes 1.
    platform::Settings().SetInt(platform::kFullscreenKey,
                                platform::Settings().GetInt(platform::kFullscreenKey, 0) ? 0 : 1);
    Refresh();
}

void SettingsUI::Rebind(int seat) {
    // Choosing another seat while one is waiting simply moves the wait to the new seat.
    waitingSeat_ = seat;
    Refresh();
}

bool SettingsUI::TakeKey(const std::string& key) {
    if (waitingSeat_ == 0) return false;
    // Escape keeps the old key; P pauses a match, so it cannot fire.
    const std::string k = platform::NormaliseKeyName(key);
    // The normalised name is used for the comparison, but the name is stored as it was received.
    if (k != "escape" && k != "p" && platform::IsKnownKeyName(key))
        platform::Settings().SetString(FireKeySetting(waitingSeat_), key);
    // The wait ends whether or not the key was accepted, and the result is true in both cases: a
    // refused key is used up and the seat keeps its old setting.
    waitingSeat_ = 0;
    Refresh();
    return true;
}

void SettingsUI::Update() {
    if (waitingSeat_ == 0) return;
    platform::Input* in = platform::CurrentInput();
    if (!in || in->PressedKeys().empty()) return;
    // When several keys are pressed together, the first in the list is the one taken.
    TakeKey(in->PressedKeys().front());
}

void SettingsUI::Refresh() {
    auto& s = platform::Settings();
    // Clamping here too keeps an out-of-range stored value from being displayed: 250 shows as
    // 100%.
    SetText(soundValue, std::to_string(std::clamp(s.GetInt(platform::kSoundVolumeKey, 100), 0, 100)) + "%");
    SetText(musicValue, std::to_string(std::clamp(s.GetInt(platform::kMusicVolumeKey, 60), 0, 100)) + "%");
    SetText(fullscreenValue, s.GetInt(platform::kFullscreenKey, 0) ? "ON" : "OFF");
    for (int seat = 1; seat <= 4; ++seat) {
        const std::string own = s.GetString(FireKeySetting(seat), "");
        // The waiting text takes precedence over a stored key, so the seat being changed stands
        // out.
        std::string shown = seat == waitingSeat_ ? "press a key..." : own.empty() ? "default keys" : own;
        // Seats count from 1 and labels from 0, so seat 4 needs at least four entries; a shorter
        // list just shows fewer seats.
        if (static_cast<std::size_t>(seat) <= keyValues.size())
            SetText(keyValues[static_cast<std::size_t>(seat - 1)],
                    "Player " + std::to_string(seat) + ": " + shown);
    }
    SetText(prompt, waitingSeat_ ? "Press the new fire key for player " + std::to_string(waitingSeat_) +
                                       " (Escape keeps the old one)"
                                 : "Tap a player to change their fire key");
}

void RegisterSettingsUI() {
    using platform::UiActions;
    // Uses the shared registry directly, so callers need not pass one.
    platform::ComponentRegistry::Get().Add<SettingsUI>("SettingsUI");
    UiActions::Register<SettingsUI>("SettingsUI.SoundDown", &SettingsUI::SoundDown);
    UiActions::Register<SettingsUI>("SettingsUI.SoundUp", &SettingsUI::SoundUp);
    UiActions::Register<SettingsUI>("SettingsUI.MusicDown", &SettingsUI::MusicDown);
    UiActions::Register<SettingsUI>("SettingsUI.MusicUp", &SettingsUI::MusicUp);
    UiActions::Register<SettingsUI>("SettingsUI.ToggleFullscreen", &SettingsUI::ToggleFullscreen);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat1", &SettingsUI::RebindSeat1);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat2", &SettingsUI::RebindSeat2);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat3", &SettingsUI::RebindSeat3);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat4", &SettingsUI::RebindSeat4);
}

}  // namespace menu
