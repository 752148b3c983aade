// The settings screen: sound and music volume, full screen, and each seat's fire key, all kept
// in the settings store (the window reads them every frame). A seat's key is changed by tapping
// its button and then pressing the new key; Escape keeps the old one. Where the device hands
// files to the player (a web page), the save can be taken out as a file (save1.ffr, as the
// desktop game writes it) and a save file brought in, read whole before it replaces anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
class Object;
class Text;
}  // namespace platform

namespace menu {

class SettingsUI : public platform::Component {
  public:
    platform::Ref<platform::Text> soundValue;
    platform::Ref<platform::Text> musicValue;
    platform::Ref<platform::Text> fullscreenValue;
    std::vector<platform::Ref<platform::Text>> keyValues;  // players 1 to 4
    platform::Ref<platform::Text> prompt;
    platform::Ref<platform::Object> saveFiles;  // the two save-file buttons, shown where they work
    static void Reflect(platform::Fields<SettingsUI>& f);

    /// Settings-store key of a seat's own fire key ("FireKey1" to "FireKey4"); empty: the default keys.
    static std::string FireKeySetting(int seat);

    void OnEnable() override;
    void Update() override;
    void SoundDown() { StepVolume(true, -10); }
    void SoundUp() { StepVolume(true, 10); }
    void MusicDown() { StepVolume(false, -10); }
    void MusicUp() { StepVolume(false, 10); }
    void ToggleFullscreen();
    void RebindSeat1() { Rebind(1); }
    void RebindSeat2() { Rebind(2); }
    void RebindSeat3() { Rebind(3); }
    void RebindSeat4() { Rebind(4); }
    /// Hands the save file to the player (a download in a web page).
    void ExportSave();
    /// Asks the player for a save file; Update takes it when it comes.
    void ImportSave();
    /// Replaces the progress with a save file's when it reads as one; says what happened on the
    /// screen either way (an unreadable file changes nothing). True when it was taken.
    bool TakeSaveFile(const std::vector<std::uint8_t>& bytes, const std::string& name);
    /// Takes a pressed key for the seat waiting for one; true when it was taken.
    bool TakeKey(const std::string& key);
    int WaitingSeat() const { return waitingSeat_; }

  private:
    void StepVolume(bool sound, int step);
    void Rebind(int seat);
    void Refresh();
    int waitingSeat_ = 0;
    std::string status_;  // what the last save-file action did, shown in the prompt line
    std::string logged_;  // the status last told to the log (--verbose)
};

void RegisterSettingsUI();

}  // namespace menu
