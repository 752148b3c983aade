// Controllers sit at the seats in the order they are plugged in and fire for their seat.
#include <gtest/gtest.h>

#include "platform/input/GameControllers.h"
#include "platform/input/Input.h"
#include "platform/input/InputEvent.h"
#include "platform/input/KeyBindings.h"
#include "platform/input/KeyNames.h"

using namespace platform;

TEST(GameControllers, SeatsFollowThePlugOrderAndAFreedSeatIsTakenByTheNextController) {
    ControllerSeats s;
    EXPECT_EQ(s.Add(10), 1);
    EXPECT_EQ(s.Add(11), 2);
    // A result of 0 means no seat was given, here because 11 already has one and below because the
    // four seats are full.
    EXPECT_EQ(s.Add(11), 0) << "a controller sits once";
    EXPECT_EQ(s.Add(12), 3);
    EXPECT_EQ(s.Add(13), 4);
    EXPECT_EQ(s.Add(14), 0) << "four seats";
    EXPECT_EQ(s.Remove(11), 2);
    EXPECT_EQ(s.SeatOf(11), 0);
    EXPECT_EQ(s.Remove(11), 0);
    // Controller 14 was turned away earlier and has to be added again; it gets the lowest free
    // seat, 2, and the others stay where they are.
    EXPECT_EQ(s.Add(14), 2);
    EXPECT_EQ(s.SeatOf(10), 1);
}

TEST(GameControllers, FaceButtonsFireForTheirSeatAndStartPauses) {
    EXPECT_EQ(GameControllers::KeyFor(3, SDL_CONTROLLER_BUTTON_A), "Pad3");
    EXPECT_EQ(GameControllers::KeyFor(1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "Pad1");
    EXPECT_EQ(GameControllers::KeyFor(2, SDL_CONTROLLER_BUTTON_START), "Escape");
    // An empty name stands for a button that does nothing.
    EXPECT_EQ(GameControllers::KeyFor(2, SDL_CONTROLLER_BUTTON_DPAD_UP), "");
    EXPECT_EQ(GameControllers::KeyFor(0, SDL_CONTROLLER_BUTTON_A), "") << "a controller without a seat";
    EXPECT_TRUE(IsKnownKeyName("Pad4"));
    EXPECT_FALSE(IsKnownKeyName("Pad5"));

    Input in;
    in.SetKeyBindings(KeyBindings::Defaults());
    // The event goes in before BeginFrame, and FirePressed is asked between BeginFrame and
    // EndFrame. Seat 2's key must fire for player 2 and nobody else.
    in.Feed(InputEvent::Key(InputEventType::KeyDown, "Pad2"));
    in.BeginFrame();
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(in.FirePressed(p), p == 2) << "player " << p;
    in.EndFrame();
}
