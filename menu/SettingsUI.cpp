/*
 * Drives a screen that keeps its values in the settings store and redraws its labels from there.
 * Button actions change the store, the waiting seat or the status line and then call Refresh,
 * which is the one place that writes the labels. Two jobs finish later, in Update: a key press for
 * the seat set by Rebind, and a save file asked for by ImportSave. The waiting seat is 0 when no
 * key is awaited, and it changes together with the hold on the interface's keys.
 */
#include "menu/SettingsUI.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/app/WindowSettings.h"
#include "platform/core/Device.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/KeyNames.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiActions.h"
#include "platform/ui/UiSystem.h"
#include "progress/SaveManager.h"

namespace menu {

namespace {
// An unset reference is skipped, so a screen may leave out a label.
void SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
    if (platform::Text* label = t.get()) label->text = s;
}
}  // namespace

// waitingSeat_, status_ and logged_ are not listed: they are run-time state that starts from the
// header's initialisers.
void SettingsUI::Reflect(platform::Fields<SettingsUI>& f) {
    f("soundValue", &SettingsUI::soundValue);
    f("musicValue", &SettingsUI::musicValue);
    f("fullscreenValue", &SettingsUI::fullscreenValue);
    f("keyValues", &SettingsUI::keyValues);
    f("prompt", &SettingsUI::prompt);
    f("saveFiles", &SettingsUI::saveFiles);
}

// The platform:: qualifier is needed: without it the call would find this member and recurse
// without end.
std::string SettingsUI::FireKeySetting(int seat) { return platform::FireKeySetting(seat); }

namespace {

// While a seat waits for its key, the menu's arrows and Enter are keys like any other.
void HoldKeys(platform::Component* owner) {
    // The owner is this screen while a seat waits, and null once the wait is over.
    if (platform::UiSystem* ui = platform::UiSystem::Current()) ui->CaptureKeys(owner);
}

}  // namespace

void SettingsUI::OnEnable() {
    // Drops a wait or message left from an earlier showing, so the screen opens with the plain
    // hint.
    waitingSeat_ = 0;
    HoldKeys(nullptr);
    status_.clear();
    if (platform::Object* o = saveFiles.get())
        o->SetActive(platform::Use<platform::DeviceFiles>(engine()).CanExchange());
    Refresh();
}

void SettingsUI::ExportSave() {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // The file holds what the screens show, even before the first match wrote one.
    if (sm && !sm->SaveProgress()) {
        status_ = "The save could not be written: see the message above";
        Refresh();
        return;
    }
    // Reads back the file just written, so what is handed over is the same as what is on disk.
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!platform::ReadFile(progress::SaveManager::FilePath(), bytes, std::size_t{8} << 20))
        status_ = "There is no save yet";
    else if (!platform::Use<platform::DeviceFiles>(engine()).Offer("save1.ffr", bytes, error))
        status_ = "The save could not be handed over: " + error;
    else
        status_ = "Your save is in your downloads as save1.ffr";
    Refresh();
}

void SettingsUI::ImportSave() {
    // The answer does not come from this call: Update polls TakePicked for it, and the status
    // stands until then.
    platform::Use<platform::DeviceFiles>(engine()).Pick(".ffr");
    status_ = "Pick a save file (save1.ffr)";
    Refresh();
}

bool SettingsUI::TakeSaveFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    if (!sm) return false;
    // Read through the same loader as at start-up, from a file of its own beside the save, so
    // that the save itself is replaced only by something that reads whole.
    const std::string picked = progress::SaveManager::FilePath() + ".picked";
    std::string error;
    bool taken = false;
    if (!platform::WriteFileAtomic(picked, bytes.data(), bytes.size(), &error)) {
        status_ = "The file could not be kept: " + error;
    } else {
        // Loading fills this separate value, so a file that does not read leaves sm as it was;
        // only Apply changes the progress in memory, and SaveProgress then puts it on disk.
        progress::SaveManager::GameSave save = sm->ToGameSave();
        if (progress::LoadDataFile(picked, save)) {
            sm->Apply(save);
            taken = sm->SaveProgress();
            status_ =
                taken ? "Save loaded from " + name + ": " + std::to_string(sm->crystalsCount) + " crystals"
                      : "The save could not be written: see the message above";
        } else {
            status_ = name + " is not a save of this game: your progress is unchanged";
        }
    }
    // Neither the copy nor an unreadable one moved aside stays in the data folder.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(picked).parent_path();
    const std::string stem = std::filesystem::path(picked).filename().string();
    // rfind at position 0 is a starts-with test: it matches the copy itself and names that add a
    // suffix to it. This runs after a failed write too.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind(stem, 0) == 0) std::filesystem::remove(entry.path(), ec);
    Refresh();
    return taken;
}

void SettingsUI::StepVolume(bool sound, int step) {
    const char* key = sound ? platform::kSoundVolumeKey : platform::kMusicVolumeKey;
    // The defaults, 100 and 60, must agree with those in Refresh, or the first step would start
    // from another number than the one shown. Clamping before and after the step keeps a stray
    // stored value usable: 130 counts as 100, so a step of -10 gives 90, while 95 plus 10 stops at
    // 100.
    const int now = std::clamp(platform::Settings().GetInt(key, sound ? 100 : 60), 0, 100);
    platform::Settings().SetInt(key, std::clamp(now + step, 0, 100));
    Refresh();
}

void SettingsUI::ToggleFullscreen() {
    // A missing value reads as 0, so the first toggle stores 1; a value other than 0 counts as on
    // and goes to 0.
    platform::Settings().SetInt(platform::kFullscreenKey,
                                platform::Settings().GetInt(platform::kFullscreenKey, 0) ? 0 : 1);
    Refresh();
}

void SettingsUI::Rebind(int seat) {
    // Choosing a second seat while one waits moves the wait to it; the first seat keeps its stored
    // key.
    waitingSeat_ = seat;
    HoldKeys(this);
    status_.clear();
    Refresh();
}

bool SettingsUI::TakeKey(const std::string& key) {
    // Returns false only when no seat waits. A refused or unknown key leaves the setting alone but
    // still ends the wait and returns true.
    if (waitingSeat_ == 0) return false;
    // Escape keeps the old key; P pauses a match, so it cannot fire.
    const std::string k = platform::NormaliseKeyName(key);
    // The normalised name serves only for the comparison; the key is stored as it was passed in.
    if (k != "escape" && k != "p" && platform::IsKnownKeyName(key))
        platform::Settings().SetString(FireKeySetting(waitingSeat_), key);
    waitingSeat_ = 0;
    HoldKeys(nullptr);
    Refresh();
    return true;
}

void SettingsUI::Update() {
    std::vector<std::uint8_t> bytes;
    std::string name, error;
    // Polled before the check for a waiting seat, so a picked file is taken even while a key is
    // awaited.
    if (platform::Use<platform::DeviceFiles>(engine()).TakePicked(bytes, name, error)) {
        if (!error.empty()) {
            status_ = "The file could not be read: " + error;
            Refresh();
        } else {
            // No Refresh is needed here for a loaded or rejected file: TakeSaveFile does its own.
            TakeSaveFile(bytes, name);
        }
    }
    if (waitingSeat_ == 0) return;
    platform::Input* in = platform::CurrentInput();
    if (!in || in->PressedKeys().empty()) return;
    // When several keys go down in the same frame, only the first in the list is used.
    TakeKey(in->PressedKeys().front());
}

void SettingsUI::Refresh() {
    auto& s = platform::Settings();
    SetText(soundValue, std::to_string(std::clamp(s.GetInt(platform::kSoundVolumeKey, 100), 0, 100)) + "%");
    SetText(musicValue, std::to_string(std::clamp(s.GetInt(platform::kMusicVolumeKey, 60), 0, 100)) + "%");
    SetText(fullscreenValue, s.GetInt(platform::kFullscreenKey, 0) ? "ON" : "OFF");
    // Seats count from 1 and the labels from 0, so seat 4 uses keyValues[3]; with only three
    // labels, 4 <= 3 fails and that seat is skipped.
    for (int seat = 1; seat <= 4; ++seat) {
        const std::string own = s.GetString(FireKeySetting(seat), "");
        std::string shown = seat == waitingSeat_ ? "press a key..." : own.empty() ? "default keys" : own;
        if (static_cast<std::size_t>(seat) <= keyValues.size())
            SetText(keyValues[static_cast<std::size_t>(seat - 1)],
                    "Player " + std::to_string(seat) + ": " + shown);
    }
    // A waiting seat comes before the status, and the status before the hint.
    SetText(prompt, waitingSeat_ ? "Press the new fire key for player " + std::to_string(waitingSeat_) +
                                       " (Escape keeps the old one)"
                    : !status_.empty() ? status_
                                       : "Tap a player to change their fire key");
    // Refresh runs often, so a message is logged only when it changes. An emptied status is
    // remembered as well, which lets the same message be logged again later.
    if (status_ != logged_) {
        logged_ = status_;
        if (!status_.empty()) platform::LogInfo("menu: settings: " + status_);
    }
}

void RegisterSettingsUI() {
    using platform::UiActions;
    platform::ComponentRegistry::Get().Add<SettingsUI>("SettingsUI");
    // Actions are bound to methods without parameters, so each seat and each volume direction has
    // its own small wrapper.
    UiActions::Register<SettingsUI>("SettingsUI.SoundDown", &SettingsUI::SoundDown);
    UiActions::Register<SettingsUI>("SettingsUI.SoundUp", &SettingsUI::SoundUp);
    UiActions::Register<SettingsUI>("SettingsUI.MusicDown", &SettingsUI::MusicDown);
    UiActions::Register<SettingsUI>("SettingsUI.MusicUp", &SettingsUI::MusicUp);
    UiActions::Register<SettingsUI>("SettingsUI.ToggleFullscreen", &SettingsUI::ToggleFullscreen);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat1", &SettingsUI::RebindSeat1);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat2", &SettingsUI::RebindSeat2);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat3", &SettingsUI::RebindSeat3);
    UiActions::Register<SettingsUI>("SettingsUI.RebindSeat4", &SettingsUI::RebindSeat4);
    UiActions::Register<SettingsUI>("SettingsUI.ExportSave", &SettingsUI::ExportSave);
    UiActions::Register<SettingsUI>("SettingsUI.ImportSave", &SettingsUI::ImportSave);
}

}  // namespace menu
