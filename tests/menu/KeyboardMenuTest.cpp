// The real menu played with keys and a controller, as the window loop runs it: the interface
// pass reads each frame's keys before the game does, so a key that moves the focus or presses
// a button never also fires a seat, and the fire keys still fire in battle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "battle/BattlePlanet.h"
#include "flow/GameManagerLocal2.h"
#include "platform/core/Storage.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/GameControllers.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiSystem.h"
#include "progress/SettingsKeys.h"

namespace {

using platform::InputEvent;
using platform::InputEventType;

// Puts the key, pointer and controller input on top of the menu rig. The rig's own Input is
// published through a global pointer for as long as the rig lives, so only one KeyRig may exist at
// a time.
struct KeyRig : menutest::MenuRig {
    KeyRig() {
        // Bindings and the current input are in place before LoadLobby, so code that asks for them
        // while the scene loads already finds them.
        input.SetKeyBindings(platform::KeyBindings::Defaults());
        platform::SetCurrentInput(&input);
        LoadLobby();
    }
    // The global pointer must not outlive the input member it points to.
    ~KeyRig() { platform::SetCurrentInput(nullptr); }

    // One frame as the window runs it.
    void Frame(const std::vector<InputEvent>& events = {}) {
        // The order matters: events are fed after the last frame is ended and before the next
        // begins, so a key counts as pressed in one frame only.
        input.EndFrame();
        for (const InputEvent& e : events) input.Feed(e);
        if (pads) PumpPads();
        input.BeginFrame();
        ui.FitCanvases(*engine, 540, 960);
        ui.HandleInput(*engine, input);
        // Time advances by the configured step, not by the clock, so Run(120) is the same stretch
        // of game time on any machine.
        engine->Tick(engine->Config().frameStep);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    // Presses and releases a key, then lets the screens settle.
    void Key(const char* name) {
        // Press and release go in separate frames, and four more follow, so one Key call advances
        // the game by six frames.
        Frame({InputEvent::Key(InputEventType::KeyDown, name)});
        Frame({InputEvent::Key(InputEventType::KeyUp, name)});
        Run(4);
    }
    void Keys(std::initializer_list<const char*> names) {
        for (const char* n : names) Key(n);
    }
    // Gives an empty string when nothing has the focus, which lets a test compare against "" to
    // check for no focus.
    std::string Focus() const {
        const platform::Object* o = ui.FocusedElement();
        return o ? o->name : "";
    }
    // An active screen under an inactive parent counts as hidden. A path that finds nothing also
    // gives false, so check the spelling of paths used with EXPECT_FALSE.
    bool Shown(const std::string& path) const {
        const platform::Object* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
    // Players count from 1 and the list from 0: player 2 is battlePlanets[1]. Outside a match, or
    // for a number out of range, the result is null.
    battle::BattlePlanet* Planet(int player) const {
        flow::GameManagerLocal2* m = flow::GameManagerLocal2::Instance.get();
        if (!m || player < 1 || static_cast<std::size_t>(player) > m->battlePlanets.size()) return nullptr;
        return m->battlePlanets[static_cast<std::size_t>(player - 1)].get();
    }
    // Needs pads to be set; Frame checks that first. The update turns the changed state of the
    // devices into SDL events, and the loop then empties the whole queue into input.
    void PumpPads() {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads->HandleEvent(e, input);
    }

    platform::Input input;
    platform::UiSystem ui;
    // Not owned. While it is null, Frame leaves the SDL event queue alone.
    platform::GameControllers* pads = nullptr;
};

TEST(KeyboardMenu, MainMenuToAMatchAgainstTheComputerAndItsPauseMenuByArrowsAndEnter) {
    KeyRig rig;
    rig.Key("Down");
    EXPECT_EQ(rig.Focus(), "Play") << "the first key shows the focus on the main button";
    // The bound of three presses makes a broken focus order fail the check below instead of
    // looping forever.
    for (int i = 0; i < 3 && rig.Focus() != "Shop"; ++i) {
        rig.Key("Down");
        EXPECT_NE(rig.Focus(), "Online") << "ONLINE waits for a nickname, so it is passed over";
    }
    EXPECT_EQ(rig.Focus(), "Shop");
    rig.Key("Tab");
    EXPECT_EQ(rig.Focus(), "SettingsButton");
    rig.Key("Right");
    EXPECT_EQ(rig.Focus(), "Quit");
    for (int i = 0; i < 3 && rig.Focus() != "Play"; ++i) rig.Key("Up");
    EXPECT_EQ(rig.Focus(), "Play");
    rig.Key("Return");
    EXPECT_TRUE(rig.Shown("Menu/LocalModes"));
    EXPECT_EQ(rig.Focus(), "Computer");
    rig.Keys({"Down", "Up", "Return"});
    ASSERT_TRUE(rig.Shown("Menu/AI2"));
    EXPECT_EQ(rig.Focus(), "Fight");
    rig.Key("Escape");
    EXPECT_TRUE(rig.Shown("Menu/LocalModes")) << "Escape goes back";
    // The first Return opens the AI2 screen again, the second presses its Fight button.
    rig.Keys({"Return", "Return"});
    rig.Run(3);
    ASSERT_EQ(rig.engine->SceneName(), "Fight2AI");

    rig.Run(120);
    battle::BattlePlanet* me = rig.Planet(1);
    ASSERT_NE(me, nullptr);
    // Shots() goes down when a shot is fired, hence the "less than" below.
    const int before = me->Shots();
    rig.Key("Space");
    EXPECT_LT(me->Shots(), before) << "Space fires in battle";
    EXPECT_EQ(rig.Focus(), "") << "the pause button takes no focus";

    rig.Key("Escape");
    EXPECT_EQ(rig.engine->timeScale, 0) << "Escape pauses";
    EXPECT_EQ(rig.Focus(), "ResumeButton");
    rig.Key("Escape");
    EXPECT_EQ(rig.engine->timeScale, 1) << "Escape resumes, once: the pause menu and the match both saw it";
    // Pauses a second time, then Down moves from ResumeButton to ExitButton.
    rig.Keys({"Escape", "Down"});
    EXPECT_EQ(rig.Focus(), "ExitButton");
    rig.Key("Return");
    rig.Run(3);
    EXPECT_EQ(rig.engine->SceneName(), "Lobby");
}

TEST(KeyboardMenu, TwoPlayersGetReadyByKeysAndTheArrowKeyFiresPlayerTwoInBattle) {
    KeyRig rig;
    // Down shows the focus on Play, Return opens LocalModes on Computer, Down moves on to the
    // split button and Return opens SplitModes.
    rig.Keys({"Down", "Return", "Down", "Return"});
    ASSERT_TRUE(rig.Shown("Menu/SplitModes"));
    EXPECT_EQ(rig.Focus(), "Two");
    rig.Key("Return");
    ASSERT_TRUE(rig.Shown("Menu/Split2"));
    EXPECT_EQ(rig.Focus(), "Ready1");
    rig.Key("Return");
    // Player 2's ready button faces the top seat, on the other half of the screen.
    for (int i = 0; i < 12 && rig.Focus() != "Ready2"; ++i) rig.Key("Tab");
    ASSERT_EQ(rig.Focus(), "Ready2");
    rig.Key("Return");
    rig.Run(3);
    ASSERT_EQ(rig.engine->SceneName(), "Fight2Local");
    rig.Run(120);
    battle::BattlePlanet* p2 = rig.Planet(2);
    ASSERT_NE(p2, nullptr);
    const int before = p2->Shots();
    rig.Key("Up");
    EXPECT_LT(p2->Shots(), before) << "Up is player 2's fire key in battle, not the menu's";
}

TEST(KeyboardMenu, TheNicknameIsTypedAndEscapeClosesTheShopsDialogBeforeTheShop) {
    KeyRig rig;
    rig.Keys({"Down", "Up"});
    ASSERT_EQ(rig.Focus(), "Name");
    auto* field = rig.Get<platform::InputField>("Menu/ModeSelect/NameBox/Name");
    EXPECT_TRUE(field->focused);
    // Typed text arrives as a single event with no release, so one Frame is enough where a key
    // needs two.
    rig.Frame({InputEvent::Typed("Ada")});
    rig.Key("Return");
    EXPECT_EQ(field->text, "Ada");
    EXPECT_FALSE(field->focused);
    for (int i = 0; i < 4 && rig.Focus() != "Shop"; ++i) rig.Key("Down");
    rig.Key("Return");
    ASSERT_TRUE(rig.Shown("Menu/SkinSelect"));
    EXPECT_EQ(progress::settings::Get(progress::settings::kNickName).value_or(""), "Ada");
    EXPECT_EQ(rig.Focus(), "Ok");
    rig.Keys({"Up", "Return"});  // the skin above OK costs crystals this player has not got
    ASSERT_TRUE(rig.Shown("Menu/SkinSelect/BuyPopup"));
    EXPECT_EQ(rig.Focus(), "Close") << "BUY is dimmed: not enough crystals";
    EXPECT_TRUE(rig.Shown("Menu/SkinSelect/BuyPopup/Panel/BuyHint"));
    for (const char* k : {"Up", "Left", "Tab", "Down"}) {
        rig.Key(k);
        EXPECT_EQ(rig.Focus(), "Close") << k << ": the focus stays in the dialog";
    }
    rig.Key("Escape");
    EXPECT_FALSE(rig.Shown("Menu/SkinSelect/BuyPopup"));
    EXPECT_TRUE(rig.Shown("Menu/SkinSelect")) << "Escape closed the dialog only";
    rig.Key("Escape");
    EXPECT_TRUE(rig.Shown("Menu/ModeSelect"));
}

TEST(KeyboardMenu, AControllersDpadAndButtonsWorkTheMenu) {
    // A virtual controller, plugged in through SDL like a real one.
    KeyRig rig;
    platform::GameControllers pads;
    rig.pads = &pads;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With the full set of axes and buttons, SDL's controller button constants serve directly as
    // the virtual button numbers in press.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // These frames pass the "device added" event to pads, which has to open the controller before
    // the lookup below can find it.
    rig.Run(2);
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr) << "the controller was not opened: " << SDL_GetError();
    // Works like Key: one frame held, then five released, the first of which delivers the release.
    auto press = [&](SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(stick, b, 1);
        rig.Frame();
        SDL_JoystickSetVirtualButton(stick, b, 0);
        rig.Run(5);
    };
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(rig.Focus(), "Play");
    for (int i = 0; i < 3 && rig.Focus() != "Shop"; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(rig.Focus(), "Shop");
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(rig.Shown("Menu/SkinSelect"));
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(rig.Shown("Menu/ModeSelect")) << "B goes back";
    press(SDL_CONTROLLER_BUTTON_A);  // PLAY has the focus again
    EXPECT_TRUE(rig.Shown("Menu/LocalModes"));
    // Further frames would then skip the controller, so the device can be detached.
    rig.pads = nullptr;
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
