#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "SdlEvents.h"
#include "platform/input/Input.h"

namespace platform {
// Readable failure output.
inline void PrintTo(const Touch& t, std::ostream* os) {
    *os << "{id " << t.id << ' ' << TouchPhaseName(t.phase) << " at " << t.x << ',' << t.y << " d " << t.dx
        << ',' << t.dy << '}';
}
}  // namespace platform

namespace {

using inputtest::Finger;
using inputtest::MouseButton;
using inputtest::MouseMotion;
using platform::Input;
using platform::kMouseTouchId;
using platform::Touch;
using platform::TouchPhase;

constexpr SDL_TouchID kScreen = 3;

// Runs one frame: feeds the events, publishes them and returns the touches.
std::vector<Touch> Frame(Input& in, std::initializer_list<SDL_Event> events = {}) {
    in.EndFrame();
    for (const SDL_Event& e : events) in.HandleEvent(e);
    in.BeginFrame();
    return in.Touches();
}

TEST(InputTouch, SynthesisedEventsAreDroppedSoATapCountsOnce) {
    Input in(540, 960);
    // A real finger tap, followed by the mouse events SDL would make from it.
    EXPECT_TRUE(in.HandleEvent(Finger(SDL_FINGERDOWN, kScreen, 11, 0.5f, 0.25f)));
    EXPECT_FALSE(in.HandleEvent(MouseMotion(270, 240, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(in.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_TOUCH_MOUSEID)));
    // A real mouse click, followed by the finger event SDL would make from it.
    EXPECT_TRUE(in.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 54, 96)));
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f)));
    in.BeginFrame();

    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.Touches()[0], (Touch{0, TouchPhase::Began, 270.0f, 240.0f, 0.0f, 0.0f}));
    EXPECT_EQ(in.Touches()[1], (Touch{kMouseTouchId, TouchPhase::Began, 54.0f, 96.0f, 0.0f, 0.0f}));

    // The synthesised lifts are dropped as well; each real lift ends one touch.
    const auto t =
        Frame(in, {MouseButton(SDL_MOUSEBUTTONUP, 270, 240, SDL_TOUCH_MOUSEID),
                   Finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f),
                   Finger(SDL_FINGERUP, kScreen, 11, 0.5f, 0.25f), MouseButton(SDL_MOUSEBUTTONUP, 54, 96)});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_EQ(t[1].phase, TouchPhase::Ended);
    EXPECT_TRUE(Frame(in).empty());
}

TEST(InputTouch, TapWithinOneFrameIsSeenAsBeganThenEnded) {
    Input in(540, 960);
    auto t = Frame(
        in, {Finger(SDL_FINGERDOWN, kScreen, 5, 0.2f, 0.5f), Finger(SDL_FINGERMOTION, kScreen, 5, 0.3f, 0.5f),
             Finger(SDL_FINGERUP, kScreen, 5, 0.3f, 0.5f)});
    ASSERT_EQ(t.size(), 1u);
    // Began where the finger landed; the finger counts as down in this frame.
    EXPECT_EQ(t[0], (Touch{0, TouchPhase::Began, 108.0f, 480.0f, 0.0f, 0.0f}));
    EXPECT_EQ(in.FingersDown(), 1);

    t = Frame(in);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (Touch{0, TouchPhase::Ended, 162.0f, 480.0f, 54.0f, 0.0f}));
    EXPECT_EQ(in.FingersDown(), 0);
    EXPECT_TRUE(Frame(in).empty());
}

TEST(InputTouch, TwoClicksWithinOneFrameAreTwoTaps) {
    Input in(100, 100);
    Frame(in, {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), MouseButton(SDL_MOUSEBUTTONUP, 10, 10),
               MouseButton(SDL_MOUSEBUTTONDOWN, 60, 70), MouseButton(SDL_MOUSEBUTTONUP, 60, 70)});
    std::vector<std::pair<TouchPhase, float>> seen;
    for (int f = 0; f < 5; ++f) {
        for (const Touch& t : in.Touches()) seen.emplace_back(t.phase, t.x);
        Frame(in);
    }
    const std::vector<std::pair<TouchPhase, float>> expected = {{TouchPhase::Began, 10.0f},
                                                                {TouchPhase::Ended, 10.0f},
                                                                {TouchPhase::Began, 60.0f},
                                                                {TouchPhase::Ended, 60.0f}};
    EXPECT_EQ(seen, expected);
}

TEST(InputTouch, PhasesAndDeltasFollowTheFinger) {
    Input in(200, 400);
    Frame(in, {Finger(SDL_FINGERDOWN, kScreen, 1, 0.5f, 0.5f)});
    // Several moves in one frame add up to one delta.
    auto t = Frame(in, {Finger(SDL_FINGERMOTION, kScreen, 1, 0.55f, 0.5f),
                        Finger(SDL_FINGERMOTION, kScreen, 1, 0.75f, 0.25f)});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (Touch{0, TouchPhase::Moved, 150.0f, 100.0f, 50.0f, -100.0f}));

    t = Frame(in);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (Touch{0, TouchPhase::Stationary, 150.0f, 100.0f, 0.0f, 0.0f}));

    // A move back to the same place is no movement.
    t = Frame(in, {Finger(SDL_FINGERMOTION, kScreen, 1, 0.75f, 0.25f)});
    EXPECT_EQ(t[0].phase, TouchPhase::Stationary);

    t = Frame(in, {Finger(SDL_FINGERUP, kScreen, 1, 0.25f, 0.25f)});
    EXPECT_EQ(t[0], (Touch{0, TouchPhase::Ended, 50.0f, 100.0f, -100.0f, 0.0f}));
}

TEST(InputTouch, FingersDownCountsTouchesThatAreNotLifted) {
    Input in(100, 100);
    Frame(in,
          {Finger(SDL_FINGERDOWN, kScreen, 100, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, kScreen, 200, 0.2f, 0.2f),
           Finger(SDL_FINGERDOWN, kScreen, 300, 0.3f, 0.3f)});
    EXPECT_EQ(in.FingersDown(), 3);

    auto t = Frame(in, {Finger(SDL_FINGERUP, kScreen, 200, 0.2f, 0.2f)});
    EXPECT_EQ(in.TouchCount(), 3);
    EXPECT_EQ(in.FingersDown(), 2);
    // Touches keep the order they began in; SDL finger ids map to small ids.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].id, 0);
    EXPECT_EQ(t[1].id, 1);
    EXPECT_EQ(t[1].phase, TouchPhase::Ended);
    EXPECT_EQ(t[2].id, 2);

    // The freed id is given to the next finger; it comes after the older ones.
    t = Frame(in, {Finger(SDL_FINGERDOWN, kScreen, 400, 0.9f, 0.9f)});
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].id, 1);
    EXPECT_EQ(t[2].phase, TouchPhase::Began);
    EXPECT_EQ(in.FingersDown(), 3);

    Frame(in, {Finger(SDL_FINGERUP, kScreen, 100, 0, 0), Finger(SDL_FINGERUP, kScreen, 300, 0, 0),
               Finger(SDL_FINGERUP, kScreen, 400, 0, 0)});
    EXPECT_EQ(in.FingersDown(), 0);
    EXPECT_TRUE(Frame(in).empty());
}

TEST(InputTouch, StrayEventsAreIgnored) {
    Input in(100, 100);
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERMOTION, kScreen, 9, 0.5f, 0.5f)));  // finger never went down
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERUP, kScreen, 9, 0.5f, 0.5f)));
    EXPECT_FALSE(in.HandleEvent(MouseMotion(50, 50)));  // mouse moves without a button held
    EXPECT_FALSE(in.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, 0, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(in.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 50, 50)));
    // A finger with no usable position is refused and keeps no id.
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERDOWN, kScreen, 4, std::nanf(""), 0.5f)));
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERUP, kScreen, 4, 0.5f, 0.5f)));
    EXPECT_TRUE(in.HandleEvent(Finger(SDL_FINGERDOWN, kScreen, 9, 0.5f, 0.5f)));
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERDOWN, kScreen, 9, 0.6f, 0.5f)));  // already down
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.Touches()[0].id, 0);
    EXPECT_EQ(in.Touches()[0].x, 50.0f);
}

TEST(InputTouch, MouseDragActsAsOneFingerAndStaysInsideTheWindow) {
    Input in(300, 600);
    Frame(in, {MouseButton(SDL_MOUSEBUTTONDOWN, 150, 300)});
    auto t = Frame(in, {MouseMotion(-40, 700)});  // dragged out of the window while held
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (Touch{kMouseTouchId, TouchPhase::Moved, 0.0f, 600.0f, -150.0f, 300.0f}));
}

TEST(InputTouch, WindowResizeRescalesTouchPositions) {
    Input in(100, 100);
    Frame(in, {Finger(SDL_FINGERDOWN, kScreen, 1, 0.5f, 0.25f)});
    EXPECT_EQ(in.Touches()[0].x, 50.0f);
    auto t = Frame(in, {inputtest::Window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 800)});
    EXPECT_EQ(in.WindowWidth(), 400);
    EXPECT_EQ(t[0].x, 200.0f);
    EXPECT_EQ(t[0].y, 200.0f);
    // Mouse pixels are read against the new size too.
    Frame(in, {MouseButton(SDL_MOUSEBUTTONDOWN, 100, 400)});
    ASSERT_EQ(in.TouchCount(), 2);
    EXPECT_EQ(in.Touches()[1].x, 100.0f);
    EXPECT_EQ(in.Touches()[1].y, 400.0f);
}

TEST(InputTouch, FocusLossCancelsTouchesAndReleasesKeys) {
    Input in(100, 100);
    Frame(in, {Finger(SDL_FINGERDOWN, kScreen, 1, 0.5f, 0.5f), MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10),
               inputtest::Key(SDL_KEYDOWN, SDLK_SPACE)});
    EXPECT_TRUE(in.KeyHeld("Space"));
    auto t = Frame(in, {inputtest::Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(t[1].phase, TouchPhase::Canceled);
    EXPECT_EQ(in.FingersDown(), 0);
    EXPECT_FALSE(in.KeyHeld("Space"));
    // The lifts that arrive after the focus came back belong to no touch.
    EXPECT_FALSE(in.HandleEvent(Finger(SDL_FINGERUP, kScreen, 1, 0.5f, 0.5f)));
    EXPECT_FALSE(in.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 10, 10)));
    EXPECT_TRUE(Frame(in).empty());
}

}  // namespace
