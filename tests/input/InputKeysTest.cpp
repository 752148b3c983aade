/*
 * Feeds made-up SDL events to Input and checks which keys, typed text and fire presses a frame
 * reports. The helper Frame closes the last frame, hands over the events and opens the next one,
 * after which the tests ask their questions. Presses, text and backspaces last for one frame,
 * while a held key stays held until its key-up event. The second half parses key binding files and
 * checks that a faulty one is refused with a message naming the place.
 */
#include <gtest/gtest.h>

#include <string>

#include "SdlEvents.h"
#include "platform/input/Input.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyBindings.h"

namespace {

using inputtest::Key;
using platform::Input;
using platform::InputDataError;
using platform::KeyBindings;

// Events must come between EndFrame and BeginFrame to count for the new frame. Called without
// events it lets one idle frame pass, and on a new Input the first EndFrame has no frame to close.
void Frame(Input& in, std::initializer_list<SDL_Event> events = {}) {
    in.EndFrame();
    for (const SDL_Event& e : events) in.HandleEvent(e);
    in.BeginFrame();
}

TEST(InputKeys, KeysAreFoundByTheirNameInAnyCase) {
    struct Case {
        SDL_Keycode sym;
        const char* lookup;
    };
    const Case cases[] = {{SDLK_SPACE, "space"},       {SDLK_UP, "UP"},         {SDLK_s, "s"},
                          {SDLK_LSHIFT, "Left Shift"}, {SDLK_KP_0, "keypad 0"}, {SDLK_RETURN, "Return"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookup);
        // A new Input for each case, so that a key from the case before is not still held.
        Input in;
        Frame(in, {Key(SDL_KEYDOWN, c.sym)});
        EXPECT_TRUE(in.KeyPressed(c.lookup));
        EXPECT_TRUE(in.KeyHeld(c.lookup));
        Frame(in);
        // With no new event the press is over, but the key stays down because no key-up has come.
        EXPECT_FALSE(in.KeyPressed(c.lookup));
        EXPECT_TRUE(in.KeyHeld(c.lookup));
        Frame(in, {Key(SDL_KEYUP, c.sym)});
        EXPECT_FALSE(in.KeyHeld(c.lookup));
    }
}

TEST(InputKeys, PressAndReleaseWithinOneFrameStillCountsAsPressed) {
    Input in;
    // Both events fall into one frame, so the key is already up when it is asked for. The press
    // has to be remembered by itself, or a quick tap would be lost.
    Frame(in, {Key(SDL_KEYDOWN, SDLK_k), Key(SDL_KEYUP, SDLK_k)});
    EXPECT_TRUE(in.KeyPressed("K"));
    EXPECT_FALSE(in.KeyHeld("K"));
    // PressedKeys gives names in lower case, while SDL calls this key "K".
    EXPECT_EQ(in.PressedKeys(), std::vector<std::string>{"k"});
}

TEST(InputKeys, RepeatsAreNoPressesButTypeBackspaces) {
    Input in;
    Frame(in, {Key(SDL_KEYDOWN, SDLK_SPACE), Key(SDL_KEYDOWN, SDLK_BACKSPACE)});
    EXPECT_EQ(in.Backspaces(), 1);
    // The third argument marks the event as an automatic repeat of a key that is held down.
    Frame(in, {Key(SDL_KEYDOWN, SDLK_SPACE, true), Key(SDL_KEYDOWN, SDLK_BACKSPACE, true),
               Key(SDL_KEYDOWN, SDLK_BACKSPACE, true), inputtest::Text("N"), inputtest::Text("é!")});
    EXPECT_FALSE(in.KeyPressed("Space"));
    // Space is a fire key of player 1, so holding it must not fire again and again.
    EXPECT_FALSE(in.FirePressed(1));
    // Two repeats make two; the one from the frame before is not added.
    EXPECT_EQ(in.Backspaces(), 2);
    // Text pieces are joined in the order they arrive, and a character of several bytes such as é
    // stays whole.
    EXPECT_EQ(in.TextTyped(), "Né!");
    Frame(in);
    EXPECT_EQ(in.TextTyped(), "");
    EXPECT_EQ(in.Backspaces(), 0);
}

TEST(InputKeys, EachDefaultFireKeyFiresOnlyItsPlayer) {
    struct Case {
        SDL_Keycode sym;
        int player;
    };
    const Case cases[] = {{SDLK_SPACE, 1}, {SDLK_s, 1}, {SDLK_UP, 2}, {SDLK_k, 2},
                          {SDLK_q, 3},     {SDLK_1, 3}, {SDLK_o, 4},  {SDLK_0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        // No bindings are set here, so a new Input must start with the default ones.
        Input in;
        Frame(in, {Key(SDL_KEYDOWN, c.sym)});
        for (int p = 1; p <= 4; ++p) EXPECT_EQ(in.FirePressed(p), p == c.player) << "player " << p;
        Frame(in);  // held, not pressed again
        EXPECT_FALSE(in.FirePressed(c.player));
    }
    Input in;
    Frame(in, {Key(SDL_KEYDOWN, SDLK_x)});
    // Players 0 and 5 are outside the range of 1 to 4 and must get false. The key x belongs to
    // nobody.
    for (int p = 0; p <= 5; ++p) EXPECT_FALSE(in.FirePressed(p));
}

TEST(InputKeys, TwoPlayersFireInTheSameFrame) {
    Input in;
    // Players may be left out of the list, and key names are accepted in mixed case. This replaces
    // the bindings the Input started with.
    in.SetKeyBindings(KeyBindings::Parse(R"({"players":[{"player":1,"keys":["left ctrl"]},
                                                    {"player":3,"keys":["Right Ctrl","Keypad Enter"]}]})",
                                         "custom.json"));
    Frame(in, {Key(SDL_KEYDOWN, SDLK_LCTRL), Key(SDL_KEYDOWN, SDLK_KP_ENTER), Key(SDL_KEYDOWN, SDLK_SPACE)});
    EXPECT_TRUE(in.FirePressed(1));
    EXPECT_FALSE(in.FirePressed(2));
    EXPECT_TRUE(in.FirePressed(3));
    EXPECT_FALSE(in.FirePressed(4));
}

#ifdef SPINSHOT_RESOURCE_DIR
// Built only when the resource directory is defined, since it reads the real file from there. A
// change to the default keys has to be made in both places.
TEST(KeyBindingsFile, ShippedKeysMatchTheBuiltInDefaults) {
    const KeyBindings shipped = KeyBindings::Load(std::string(SPINSHOT_RESOURCE_DIR) + "/Input/Keys.json");
    const KeyBindings defaults = KeyBindings::Defaults();
    for (int p = 1; p <= KeyBindings::kMaxPlayers; ++p) {
        EXPECT_EQ(shipped.Keys(p), defaults.Keys(p)) << "player " << p;
        // Two empty lists would also be equal, so this makes sure that there are keys to compare.
        EXPECT_FALSE(shipped.Keys(p).empty()) << "player " << p;
    }
}
#endif

TEST(KeyBindingsFile, BadFilesNameTheFileAndField) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Parse takes raw text, so even broken JSON must come out as an InputDataError with the file
    // name. Numbers are not rounded: player 1.5 is refused just like player 5. In the last case
    // "Space" and "space" count as the same key, and the message points to the second use and
    // names the first.
    const Case cases[] = {
        {R"({"players": [ )", "keys.json: not valid JSON"},
        {R"([1, 2])", "keys.json: (root): expected an object"},
        {R"({})", "keys.json: players: missing"},
        {R"({"players": [], "colour": 1})", "keys.json: colour: unknown field"},
        {R"({"players": {"player": 1}})", "keys.json: players: expected an array"},
        {R"({"players": [{"keys": ["A"]}]})", "keys.json: players[0].player: missing"},
        {R"({"players": [{"player": 5, "keys": ["A"]}]})",
         "keys.json: players[0].player: expected a whole number"},
        {R"({"players": [{"player": 1.5, "keys": ["A"]}]})",
         "keys.json: players[0].player: expected a whole number"},
        {R"({"players": [{"player": 1, "keys": ["A"]}, {"player": 1, "keys": ["B"]}]})",
         "keys.json: players[1].player: player 1 listed twice"},
        {R"({"players": [{"player": 2}]})", "keys.json: players[0].keys: missing"},
        {R"({"players": [{"player": 2, "keys": "A"}]})", "keys.json: players[0].keys: expected an array"},
        {R"({"players": [{"player": 2, "keys": ["A", "B", "C", "D", "E"]}]})",
         "keys.json: players[0].keys: at most 4"},
        {R"({"players": [{"player": 2, "keys": ["A", 7]}]})",
         "keys.json: players[0].keys[1]: expected a key name"},
        {R"({"players": [{"player": 2, "keys": ["Spcae"]}]})",
         "keys.json: players[0].keys[0]: unknown key name \"Spcae\""},
        {R"({"players": [{"player": 2, "keys": ["A"], "key": "B"}]})",
         "keys.json: players[0].key: unknown field"},
        {R"({"players": [{"player": 1, "keys": ["Space"]}, {"player": 2, "keys": ["Up", "space"]}]})",
         "keys.json: players[1].keys[1]: key \"space\" is already used by players[0].keys[0]"},
    };
    for (const Case& c : cases) {
        // Adds the JSON to a failure message, which would otherwise not tell which case it was.
        SCOPED_TRACE(c.json);
        try {
            KeyBindings::Parse(c.json, "keys.json");
            ADD_FAILURE() << "accepted";
        } catch (const InputDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(KeyBindingsFile, MissingFileIsAnErrorNamingIt) {
    try {
        KeyBindings::Load("/nonexistent/dir/Keys.json");
        ADD_FAILURE() << "accepted";
    } catch (const InputDataError& e) {
        // The whole path must appear in the message, not just the file name.
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/Keys.json"), std::string::npos) << e.what();
    }
}

}  // namespace
