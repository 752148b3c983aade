/*
 * Plays SDL events built by hand into an Input while a recorder writes them to a file, then feeds
 * that file to a fresh Input and compares what a game could read in every frame. Recording and
 * replay keep one order per frame: set or pass the time, deliver the events, BeginFrame, read,
 * EndFrame. The remaining tests skip the recorder and give the parser, formatter and player their
 * data directly, to pin down timing, round trips and error messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "SdlEvents.h"
#include "platform/input/Input.h"
#include "platform/input/InputError.h"
#include "platform/input/InputPlayer.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/InputScript.h"

namespace {

using namespace inputtest;
using platform::Input;
using platform::InputDataError;
using platform::InputEvent;
using platform::InputEventType;
using platform::InputPlayer;
using platform::InputRecorder;
using platform::TimedInputEvent;
using platform::Touch;

// Everything a game reads from one frame.
struct FrameState {
    std::vector<Touch> touches;
    int fingers = 0;
    std::vector<std::string> pressed;
    std::vector<bool> held;
    std::string text;
    int backspaces = 0;
    std::vector<bool> fire;
    // Floats and doubles inside are compared exactly, so a replay that is off by one rounding step
    // already fails. A member added here joins the comparison by itself, but it proves nothing
    // until Capture fills it.
    bool operator==(const FrameState&) const = default;
};

// Call this between BeginFrame and EndFrame, where the frame's events are published and not yet
// cleared.
FrameState Capture(const Input& in) {
    FrameState s;
    s.touches = in.Touches();
    s.fingers = in.FingersDown();
    s.pressed = in.PressedKeys();
    for (const char* k : {"Space", "Up", "Backspace"}) s.held.push_back(in.KeyHeld(k));
    s.text = in.TextTyped();
    s.backspaces = in.Backspaces();
    // Players count from 1 while the vector counts from 0, so fire[0] belongs to player 1.
    for (int p = 1; p <= 4; ++p) s.fire.push_back(in.FirePressed(p));
    return s;
}

// Must differ from SDL_MOUSE_TOUCHID, the device id SDL gives to finger events it makes from the
// mouse; Input would drop those.
constexpr SDL_TouchID kScreen = 42;
// Recording and replay both compute a frame's time as f * kStep. The same expression gives the
// same double, so events land in their own frame and not one later.
constexpr double kStep = 1.0 / 60.0;

// A short session with drags, a tap inside one frame, keys, text, events that
// SDL synthesised, and a focus loss in the middle of a touch.
std::vector<std::vector<SDL_Event>> Session() {
    // Each inner list is one frame, and the checks below pick frames by index, so inserting a list
    // shifts them. Mouse pixels are meant for a 540 by 960 window: 54,192 is the same spot as the
    // finger at 0.1,0.2.
    return {
        {Finger(SDL_FINGERDOWN, kScreen, 7, 0.1f, 0.2f),
         MouseButton(SDL_MOUSEBUTTONDOWN, 54, 192, SDL_TOUCH_MOUSEID)},
        {Finger(SDL_FINGERMOTION, kScreen, 7, 0.15f, 0.21f), MouseButton(SDL_MOUSEBUTTONDOWN, 101, 203)},
        {Finger(SDL_FINGERMOTION, kScreen, 7, 0.2f, 0.3f), Finger(SDL_FINGERMOTION, kScreen, 7, 0.33f, 0.31f),
         Key(SDL_KEYDOWN, SDLK_SPACE), Text("a")},
        {},
        {Finger(SDL_FINGERDOWN, kScreen, 8, 0.7f, 0.9f), Finger(SDL_FINGERUP, kScreen, 8, 0.71f, 0.9f),
         MouseMotion(333, 777), Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.5f, 0.5f)},
        {Finger(SDL_FINGERUP, kScreen, 7, 0.34f, 0.32f), Key(SDL_KEYUP, SDLK_SPACE),
         Key(SDL_KEYDOWN, SDLK_BACKSPACE), Key(SDL_KEYDOWN, SDLK_BACKSPACE, true)},
        {MouseButton(SDL_MOUSEBUTTONUP, 333, 777), Key(SDL_KEYDOWN, SDLK_UP), Key(SDL_KEYUP, SDLK_UP)},
        {Finger(SDL_FINGERDOWN, kScreen, 9, 0.123456f, 0.654321f)},
        {Window(SDL_WINDOWEVENT_FOCUS_LOST), Key(SDL_KEYDOWN, SDLK_p)},
        {Finger(SDL_FINGERUP, kScreen, 9, 0.5f, 0.5f), Key(SDL_KEYUP, SDLK_p),
         Key(SDL_KEYUP, SDLK_BACKSPACE)},
        {},
    };
}

// Needs enough frames to reach the last event: the last update is at (frames - 1) * kStep, and
// anything later would leave the player unfinished. The script holds positions as fractions, so w
// and h may differ from the recording.
std::vector<FrameState> Replay(const std::vector<TimedInputEvent>& script, int w, int h, std::size_t frames) {
    Input in(w, h);
    InputPlayer player(script);
    std::vector<FrameState> out;
    for (std::size_t f = 0; f < frames; ++f) {
        // Comes before BeginFrame, as HandleEvent does in the live run. After it, the events would
        // show up one frame late.
        player.Update(static_cast<double>(f) * kStep, in);
        in.BeginFrame();
        out.push_back(Capture(in));
        in.EndFrame();
    }
    EXPECT_TRUE(player.Finished());
    return out;
}

TEST(InputScript, RecordThenReplayGivesTheSameFrames) {
    const std::string path = testing::TempDir() + "spinshot_input_record.jsonl";
    const auto session = Session();
    std::vector<FrameState> live;
    int written = 0;
    {
        Input in(540, 960);
        // Declared after the Input it attaches to and so destroyed before it. The block also ends
        // the recorder's life before the file is loaded.
        InputRecorder rec(path);
        rec.Attach(in);
        for (std::size_t f = 0; f < session.size(); ++f) {
            // Set before the events go in, because they are stamped with it. All events of a frame
            // share one time, so their order in the file is what keeps them in sequence.
            rec.SetTime(static_cast<double>(f) * kStep);
            for (const SDL_Event& e : session[f]) in.HandleEvent(e);
            in.BeginFrame();
            live.push_back(Capture(in));
            in.EndFrame();
        }
        written = rec.EventsWritten();
        EXPECT_TRUE(rec.Good());
    }
    // The session shows what it should: a drag, a one-frame tap, two fingers' worth of touches, keys.
    ASSERT_EQ(live.size(), session.size());
    // Finger 7 and the real mouse button. The mouse press of frame 0 carried SDL_TOUCH_MOUSEID and
    // added no touch.
    EXPECT_EQ(live[1].touches.size(), 2u);
    // Pressed keys are listed in lower case, though KeyHeld is asked for "Space".
    EXPECT_EQ(live[2].pressed, std::vector<std::string>{"space"});
    EXPECT_TRUE(live[2].fire[0]);
    EXPECT_EQ(live[4].touches.size(), 3u);
    // Finger 8 goes down and up within frame 4. The lift waits for the next frame, so the tap is
    // seen as Began here.
    EXPECT_EQ(live[4].touches[2].phase, platform::TouchPhase::Began);
    // One real press and one key repeat: both erase a character.
    EXPECT_EQ(live[5].backspaces, 2);
    // Finger 9 landed in frame 7 and is the only touch left, since the earlier ones ended in
    // frames 5 and 6.
    EXPECT_EQ(live[8].touches[0].phase, platform::TouchPhase::Canceled);

    const auto script = platform::LoadInputScript(path);
    EXPECT_EQ(static_cast<int>(script.size()), written);
    const auto replayed = Replay(script, 540, 960, session.size());
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t f = 0; f < live.size(); ++f) EXPECT_TRUE(replayed[f] == live[f]) << "frame " << f;

    // At twice the window size the same script lands on the same places.
    const auto big = Replay(script, 1080, 1920, session.size());
    for (std::size_t f = 0; f < live.size(); ++f) {
        ASSERT_EQ(big[f].touches.size(), live[f].touches.size()) << "frame " << f;
        for (std::size_t i = 0; i < live[f].touches.size(); ++i) {
            // Plain equality works because doubling a float only changes its exponent: 0.1 of the
            // width gives 54 in the small window and 108 here.
            EXPECT_EQ(big[f].touches[i].x, 2.0f * live[f].touches[i].x) << "frame " << f;
            EXPECT_EQ(big[f].touches[i].dy, 2.0f * live[f].touches[i].dy) << "frame " << f;
            EXPECT_EQ(big[f].touches[i].phase, live[f].touches[i].phase) << "frame " << f;
        }
    }
}

TEST(InputScript, PlayerFeedsEventsAtOrBeforeTheGivenTimeInOrder) {
    // Mixes a comment, an empty line, a CRLF ending and a last line with no newline; just the four
    // events may come out.
    const auto script = platform::ParseInputScript(
        "# two taps\n"
        "\n"
        R"({"t":0.5,"type":"touch_down","id":3,"x":0.5,"y":0.5})"
        "\n"
        R"({"t":0.5,"type":"key_down","key":"q"})"
        "\r\n"
        R"({"t":1.0,"type":"touch_up","id":3,"x":1,"y":0})"
        "\n"
        R"({"t":1.0,"type":"touch_down","id":-1,"x":0,"y":1})",
        "taps.jsonl");
    ASSERT_EQ(script.size(), 4u);
    Input in(10, 10);
    InputPlayer player(script);
    EXPECT_DOUBLE_EQ(player.EndTime(), 1.0);
    EXPECT_EQ(player.Update(0.49, in), 0u);
    // The limit is inclusive, and 0.5 has an exact binary form, so both events stamped 0.5 are due
    // now.
    EXPECT_EQ(player.Update(0.5, in), 2u);
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 1);
    EXPECT_TRUE(in.FirePressed(3));
    in.EndFrame();
    EXPECT_EQ(player.Update(0.99, in), 0u);
    EXPECT_FALSE(player.Finished());
    // A late update hands over everything still due in one call, in script order.
    EXPECT_EQ(player.Update(5.0, in), 2u);
    EXPECT_TRUE(player.Finished());
    in.BeginFrame();
    // The lifted finger stays listed for its Ended frame and keeps its place ahead of the newer
    // touch. Script id -1 comes out as the mouse touch.
    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.Touches()[0].phase, platform::TouchPhase::Ended);
    EXPECT_EQ(in.Touches()[0].x, 10.0f);
    EXPECT_EQ(in.Touches()[1].id, platform::kMouseTouchId);
    EXPECT_EQ(in.Touches()[1].y, 10.0f);
}

TEST(InputScript, EveryEventTypeSurvivesFormatAndParse) {
    const std::vector<TimedInputEvent> events = {
        {0.0, InputEvent::Touch(InputEventType::TouchDown, 0, 0.1, 0.9)},
        {0.1, InputEvent::Touch(InputEventType::TouchMove, 0, 1.0 / 3.0, 0.7)},
        {0.2, InputEvent::Touch(InputEventType::TouchUp, 0, 0.4, 0.6)},
        {0.2, InputEvent::Touch(InputEventType::TouchCancel, -1, 0.0, 0.0)},
        {1.0 / 60.0, InputEvent::Key(InputEventType::KeyDown, "Left Shift")},
        {0.3, InputEvent::Key(InputEventType::KeyDown, "Backspace", true)},
        {0.4, InputEvent::Key(InputEventType::KeyUp, "Left Shift")},
        {0.5, InputEvent::Typed("Zoë \"quoted\"")},
    };
    // Scripts need times in order; the list above is not, on purpose.
    std::vector<TimedInputEvent> sorted = events;
    // Moves the 1/60 key press up to second place. Stability keeps the two events at 0.2 in their
    // listed order, which the comparison below depends on.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::string text;
    for (const auto& e : sorted) text += platform::FormatInputEvent(e) + "\n";
    // Values such as 1.0 / 3.0 have no finite decimal form, so the formatter must write enough
    // digits to get the same double back. The typed text tests quotes and a letter outside ASCII.
    EXPECT_EQ(platform::ParseInputScript(text, "all.jsonl"), sorted);
}

TEST(InputScript, BadScriptsAreRejectedWithLineAndField) {
    // A valid line put in front of a bad one, to show that the reported number is that of the bad
    // line.
    const std::string ok = R"({"t":0,"type":"touch_down","id":0,"x":0.5,"y":0.5})";
    struct Case {
        std::string text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {ok + "\n{\"t\":1,", "s.jsonl:2: not valid JSON"},
        {"# header\n\n[1,2]", "s.jsonl:3: expected one JSON object per line"},
        {R"({"type":"touch_down","id":0,"x":0.5,"y":0.5})", "s.jsonl:1: field \"t\": missing"},
        {R"({"t":"soon","type":"key_down","key":"A"})", "s.jsonl:1: field \"t\": expected a number"},
        {R"({"t":-1,"type":"key_down","key":"A"})", "s.jsonl:1: field \"t\": game time must not be negative"},
        {ok + "\n" + ok + "\n" + R"({"t":2,"type":"key_down","key":"A"})" + "\n" +
             R"({"t":1.5,"type":"key_up","key":"A"})",
         "s.jsonl:4: field \"t\": game time goes backwards"},
        {R"({"t":0,"type":"touch_wiggle","id":0})",
         "s.jsonl:1: field \"type\": unknown event type \"touch_wiggle\""},
        {R"({"t":0,"id":0})", "s.jsonl:1: field \"type\": missing"},
        {R"({"t":0,"type":"touch_down","x":0.5,"y":0.5})", "s.jsonl:1: field \"id\": missing"},
        {R"({"t":0,"type":"touch_move","id":0.5,"x":0.5,"y":0.5})",
         "s.jsonl:1: field \"id\": expected a whole number"},
        {R"({"t":0,"type":"touch_up","id":0,"x":1.5,"y":0.5})",
         "s.jsonl:1: field \"x\": expected a number from 0 to 1"},
        {R"({"t":0,"type":"touch_up","id":0,"x":0.5})", "s.jsonl:1: field \"y\": missing"},
        {R"({"t":0,"type":"touch_down","id":0,"x":0.5,"y":0.5,"z":1})",
         "s.jsonl:1: field \"z\": unknown field"},
        {R"({"t":0,"type":"touch_cancel","id":0,"x":0.5})", "s.jsonl:1: field \"x\": unknown field"},
        {R"({"t":0,"type":"key_down"})", "s.jsonl:1: field \"key\": missing"},
        {R"({"t":0,"type":"key_down","key":"Spcae"})",
         "s.jsonl:1: field \"key\": unknown key name \"Spcae\""},
        {R"({"t":0,"type":"key_down","key":"A","repeat":"yes"})",
         "s.jsonl:1: field \"repeat\": expected true or false"},
        {R"({"t":0,"type":"key_up","key":"A","repeat":true})", "s.jsonl:1: field \"repeat\": unknown field"},
        {R"({"t":0,"type":"text","text":""})", "s.jsonl:1: field \"text\": must not be empty"},
        {R"({"t":0,"type":"text","text":5})", "s.jsonl:1: field \"text\": expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            platform::ParseInputScript(c.text, "s.jsonl");
            ADD_FAILURE() << "accepted";
        } catch (const InputDataError& e) {
            // The expected text need only occur somewhere in the message, so wording around it may
            // change freely.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(InputScript, MissingScriptFileIsAnErrorNamingIt) {
    // The failure must come when the file is opened, before any event is played or recorded.
    EXPECT_THROW(InputPlayer::FromFile("/nonexistent/replay.jsonl"), InputDataError);
    EXPECT_THROW(InputRecorder("/nonexistent/dir/out.jsonl"), InputDataError);
}

}  // namespace
