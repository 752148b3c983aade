// The settings screen keeps the volumes, full screen and each seat's fire key in the settings store.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "menu/SettingsUI.h"
#include "platform/app/WindowSettings.h"
#include "platform/core/Storage.h"
#include "platform/ui/Text.h"

namespace {

// Drives the settings screen through its handlers and checks both the texts it shows and the
// values it leaves in platform::Settings(). The rig loads the lobby, presses the settings button
// and runs a frame, so that Screen() has one SettingsUI to find. The window test at the end needs
// no rig and calls the platform functions directly.
struct SettingsRig : menutest::MenuRig {
    SettingsRig() {
        LoadLobby();
        Lobby().OnSettingsButton();
        Frames(1);
    }
    menu::SettingsUI& Screen() {
        auto all = engine->FindAll<menu::SettingsUI>();
        EXPECT_EQ(all.size(), 1u);
        return *all.front();
    }
};

TEST(SettingsScreen, VolumesStepByTenWithinZeroToAHundredAndFullScreenToggles) {
    SettingsRig rig;
    menu::SettingsUI& s = rig.Screen();
    EXPECT_EQ(s.soundValue->text, "100%");
    EXPECT_EQ(s.musicValue->text, "60%");
    s.SoundUp();
    // The fallback of -1 lies outside 0 to 100, so a volume that was never stored cannot pass.
    EXPECT_EQ(platform::Settings().GetInt(platform::kSoundVolumeKey, -1), 100) << "never above 100";
    // Six presses take 60 down to 0, the other six push against the limit.
    for (int i = 0; i < 12; ++i) s.MusicDown();
    EXPECT_EQ(platform::Settings().GetInt(platform::kMusicVolumeKey, -1), 0) << "never below 0";
    EXPECT_EQ(s.musicValue->text, "0%");
    s.MusicUp();
    EXPECT_EQ(platform::Settings().GetInt(platform::kMusicVolumeKey, -1), 10);
    EXPECT_EQ(s.fullscreenValue->text, "OFF");
    s.ToggleFullscreen();
    EXPECT_EQ(platform::Settings().GetInt(platform::kFullscreenKey, 0), 1);
    EXPECT_EQ(s.fullscreenValue->text, "ON");
}

TEST(SettingsScreen, ASeatTakesTheNextKeyPressedAndEscapeOrAnUnknownKeyKeepsTheOldOne) {
    SettingsRig rig;
    menu::SettingsUI& s = rig.Screen();
    EXPECT_FALSE(s.TakeKey("J")) << "no seat waits for a key";
    s.RebindSeat3();
    EXPECT_EQ(s.WaitingSeat(), 3);
    EXPECT_TRUE(s.TakeKey("J"));
    EXPECT_EQ(platform::Settings().GetString(platform::FireKeySetting(3), ""), "J");
    EXPECT_EQ(s.keyValues[2]->text, "Player 3: J");
    // TakeKey() returns true even for a refused key and stops the waiting, so each round has to
    // ask for seat 3 again.
    for (const char* kept : {"Escape", "P", "NoSuchKey"}) {
        s.RebindSeat3();
        EXPECT_TRUE(s.TakeKey(kept));
        EXPECT_EQ(platform::Settings().GetString(platform::FireKeySetting(3), ""), "J") << kept;
    }
    EXPECT_EQ(s.WaitingSeat(), 0);
}

}  // namespace

TEST(WindowSettings, TheFirstWindowFitsItsDisplayAndTheFullScreenKeys) {
    struct Fit {
        int w, h, displayH, wantW, wantH;
    };
    // The rows agree with a limit of nine tenths of the display: 768 gives 691, and the width
    // follows the shape, 691 * 540 / 960 = 388. A display height of 0 leaves the size alone, and
    // one of 50 stops at 64 by 64.
    for (const Fit& f :
         {Fit{540, 960, 768, 388, 691}, Fit{540, 960, 1080, 540, 960}, Fit{960, 540, 600, 960, 540},
          Fit{540, 960, 0, 540, 960}, Fit{540, 960, 50, 64, 64}}) {
        int w = f.w, h = f.h;
        platform::FitToDisplay(w, h, f.displayH);
        EXPECT_EQ(w, f.wantW) << f.displayH;
        EXPECT_EQ(h, f.wantH) << f.displayH;
    }
    struct Key {
        const char* name;
        bool alt, toggles;
    };
    for (const Key& k : {Key{"F11", false, true}, Key{"Return", true, true}, Key{"Keypad Enter", true, true},
                         Key{"Return", false, false}, Key{"Escape", false, false}, Key{"F", true, false}})
        EXPECT_EQ(platform::TogglesFullscreen(k.name, k.alt), k.toggles) << k.name << " alt " << k.alt;
}
