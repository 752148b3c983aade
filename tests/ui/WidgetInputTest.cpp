#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiRig.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

namespace {

using platform::Button;
using platform::InputEvent;
using platform::InputEventType;
using platform::InputField;
using platform::ScrollRect;
using platform::Vec2;
using uitest::Rig;

Button* MakeButton(Rig& rig, const char* name, Vec2 centre, int& clicks, platform::Object* parent = nullptr) {
    platform::Object* o = rig.Element(name, centre, {200, 80}, parent);
    o->AddComponent<platform::Image>();
    auto* b = o->AddComponent<Button>();
    b->onClick = [&clicks] { ++clicks; };
    return b;
}

TEST(UiButton, InteractiveClicksOncePerTapAndNonInteractiveIgnoresTaps) {
    Rig rig;
    int onClicks = 0, offClicks = 0;
    MakeButton(rig, "On", {270, 300}, onClicks);
    Button* off = MakeButton(rig, "Off", {270, 600}, offClicks);
    off->interactable = false;

    rig.Down({270, 300});
    for (int i = 0; i < 5; ++i) rig.Frame();  // holding the finger does not repeat the click
    EXPECT_EQ(onClicks, 0);
    rig.Up({275, 305});
    EXPECT_EQ(onClicks, 1);
    rig.Tap({200, 320});
    EXPECT_EQ(onClicks, 2);

    rig.Tap({270, 600});
    EXPECT_EQ(offClicks, 0);
    off->Click();  // code clicks obey the same rule
    EXPECT_EQ(offClicks, 0);
    // The disabled button still belongs to the interface: the arena must not see the tap.
    rig.Down({270, 600}, 3);
    EXPECT_TRUE(rig.ui.TouchConsumed(3));
    rig.Up({270, 600}, 3);
    EXPECT_TRUE(rig.ui.TouchConsumed(3)) << "still consumed in the frame it ends";

    off->interactable = true;
    rig.Tap({270, 600});
    EXPECT_EQ(offClicks, 1);
    EXPECT_EQ(onClicks, 2);
}

TEST(UiButton, TapMustBeginAndEndInside) {
    Rig rig;
    int clicks = 0;
    MakeButton(rig, "B", {270, 480}, clicks);
    // Slides off the button before lifting.
    rig.Down({270, 480});
    rig.Move({270, 700});
    rig.Up({270, 700});
    EXPECT_EQ(clicks, 0);
    // Begins elsewhere and is lifted on the button.
    rig.Down({270, 100});
    rig.Move({270, 480});
    rig.Up({270, 480});
    EXPECT_EQ(clicks, 0);
    // Leaves and comes back before lifting: still a tap of this button.
    rig.Down({270, 480});
    rig.Move({270, 700});
    rig.Move({280, 490});
    rig.Up({280, 490});
    EXPECT_EQ(clicks, 1);
    // Cancelled touches never click.
    rig.Down({270, 480});
    rig.Frame({InputEvent::Touch(InputEventType::TouchCancel, 0, 0.5, 0.5)});
    EXPECT_EQ(clicks, 1);
}

TEST(UiButton, TopmostElementTakesTheTap) {
    Rig rig;
    int lower = 0, upper = 0;
    MakeButton(rig, "Lower", {270, 480}, lower);
    MakeButton(rig, "Upper", {300, 480}, upper);  // later sibling: drawn above Lower
    rig.Tap({180, 480});                          // only Lower here
    rig.Tap({300, 480});                          // both: Upper is on top
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);

    // A canvas with a higher sorting order covers both; a disabled button on it blocks.
    platform::Object* top = rig.engine->CreateObject("Popup");
    auto* c = top->AddComponent<platform::Canvas>();
    c->sortingOrder = 5;
    platform::Object* o = rig.engine->CreateObject("Shade", top);
    auto* rt = o->AddComponent<platform::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {300, 480};
    rt->sizeDelta = {100, 100};
    o->AddComponent<Button>()->interactable = false;
    rig.Tap({300, 480});
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 1);
    // Plain labels let taps through to what lies below.
    o->SetActive(false);
    platform::Object* label = rig.engine->CreateObject("Label", top);
    auto* lrt = label->AddComponent<platform::RectTransform>();
    lrt->anchorMin = lrt->anchorMax = {0, 0};
    lrt->anchoredPosition = {300, 480};
    label->AddComponent<platform::Text>()->text = "hello";
    rig.Tap({300, 480});
    EXPECT_EQ(upper, 2);
    EXPECT_FALSE(rig.ui.TouchOverInterface(*rig.engine, {500, 100}));
}

TEST(UiImage, TurnedImageIsDrawnAndTappedTurnedAboutItsPivot) {
    Rig rig;
    int clicks = 0;
    // A long thin bar, 200 x 80 at (270, 480), turned a quarter: it now stands upright.
    Button* b = MakeButton(rig, "Bar", {270, 480}, clicks);
    auto* img = b->object()->GetComponent<platform::Image>();
    img->rotation = 90;
    rig.Tap({270 + 90, 480});  // on the bar before the turn, beside it after
    EXPECT_EQ(clicks, 0);
    rig.Tap({270, 480 - 90});  // beside it before, on it after
    EXPECT_EQ(clicks, 1);
    rig.Tap({270, 480});
    EXPECT_EQ(clicks, 2);

    const platform::UiDrawList list = platform::BuildDrawList(*rig.engine, {}, 0);
    ASSERT_FALSE(list.items.empty());
    EXPECT_FLOAT_EQ(list.items[0].rotation, 90);
    EXPECT_FLOAT_EQ(list.items[0].pivot.x, 270);
    EXPECT_FLOAT_EQ(list.items[0].pivot.y, 480);

    // Counter-clockwise on screen (y down): the right end goes up, about a corner pivot too.
    const Vec2 up = platform::UiRotateAbout({370, 480}, {270, 480}, 90);
    EXPECT_NEAR(up.x, 270, 1e-3);
    EXPECT_NEAR(up.y, 380, 1e-3);
    const Vec2 corner = platform::UiRotateAbout({270, 480}, {170, 440}, 180);
    EXPECT_NEAR(corner.x, 70, 1e-3);
    EXPECT_NEAR(corner.y, 400, 1e-3);
}

TEST(UiButton, DrawnDimmedWhenNotInteractable) {
    Rig rig;
    int clicks = 0;
    Button* b = MakeButton(rig, "B", {270, 480}, clicks);
    b->object()->GetComponent<platform::Image>()->color = {0.2f, 0.6f, 1, 1};
    auto colour = [&] {
        const platform::UiDrawList list = platform::BuildDrawList(*rig.engine, {}, 0);
        for (const auto& it : list.items)
            if (it.source == b->object()) return it.color;
        ADD_FAILURE() << "button not drawn";
        return platform::Color{};
    };
    const platform::Color on = colour();
    b->interactable = false;
    const platform::Color off = colour();
    EXPECT_LT(off.b, on.b);
    EXPECT_LT(off.r + off.g + off.b, 0.6f * (on.r + on.g + on.b)) << "darker";
    EXPECT_EQ(off.a, on.a) << "as opaque as before: nothing behind it shows through";
    EXPECT_LT(std::abs(off.r - off.b), std::abs(on.r - on.b)) << "greyed out";
}

struct FieldRig : Rig {
    FieldRig() {
        platform::Object* o = Element("Name", {270, 400}, {300, 60});
        field = o->AddComponent<InputField>();
        label = engine->CreateObject("Text", o)->AddComponent<platform::Text>();
        auto* rt = label->object()->AddComponent<platform::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        field->textComponent = platform::MakeRef(label);
        field->characterLimit = 6;
        field->onValueChanged = [this](const std::string& s) { changes.push_back(s); };
        field->onEndEdit = [this](const std::string& s) { ended.push_back(s); };
    }
    void Type(const std::string& text, int backspaces = 0) {
        std::vector<InputEvent> events;
        for (int i = 0; i < backspaces; ++i)
            events.push_back(InputEvent::Key(InputEventType::KeyDown, "Backspace", i > 0));
        if (!text.empty()) events.push_back(InputEvent::Typed(text));
        input.EndFrame();
        for (auto& e : events) input.Feed(e);
        input.BeginFrame();
        ui.Layout(*engine, width, height);
        ui.HandleInput(*engine, input);
        engine->Tick(engine->Config().frameStep);
        if (backspaces > 0) {
            input.EndFrame();
            for (int i = 0; i < backspaces; ++i)
                input.Feed(InputEvent::Key(InputEventType::KeyUp, "Backspace"));
        }
    }
    InputField* field;
    platform::Text* label;
    std::vector<std::string> changes, ended;
};

TEST(UiInputField, TypingBackspaceCapitalsAndLimit) {
    FieldRig rig;
    rig.Type("ignored");  // not focused yet
    EXPECT_EQ(rig.field->text, "");
    rig.Tap({270, 400});
    ASSERT_TRUE(rig.field->focused);

    rig.Type("Jo");  // capitals come as typed text
    rig.Type("hn");
    EXPECT_EQ(rig.field->text, "John");
    EXPECT_EQ(rig.label->text, "John");
    rig.Type("", 1);
    EXPECT_EQ(rig.field->text, "Joh");
    rig.Type("\xC3\xA9");  // one two-byte character
    EXPECT_EQ(rig.field->Length(), 4);
    rig.Type("", 1);  // removes the whole character
    EXPECT_EQ(rig.field->text, "Joh");
    rig.Type("ANNESSON");  // cut at the limit of 6 characters
    EXPECT_EQ(rig.field->text, "JohANN");
    rig.Type("X");
    EXPECT_EQ(rig.field->text, "JohANN");
    rig.Type("", 10);  // more backspaces than characters
    EXPECT_EQ(rig.field->text, "");
    EXPECT_EQ(rig.changes,
              (std::vector<std::string>{"Jo", "John", "Joh", "Joh\xC3\xA9", "Joh", "JohANN", ""}));
    EXPECT_TRUE(rig.ended.empty());

    // A tap elsewhere ends editing; typing then goes nowhere.
    rig.Type("Ada");
    rig.Tap({270, 800});
    EXPECT_FALSE(rig.field->focused);
    EXPECT_EQ(rig.ended, std::vector<std::string>{"Ada"});
    rig.Type("Z");
    EXPECT_EQ(rig.field->text, "Ada");

    // Return ends editing too; a non-interactive field does not take focus.
    rig.Tap({270, 400});
    rig.Frame({InputEvent::Key(InputEventType::KeyDown, "Return")});
    EXPECT_FALSE(rig.field->focused);
    EXPECT_EQ(rig.ended.size(), 2u);
    rig.field->interactable = false;
    rig.Tap({270, 400});
    EXPECT_FALSE(rig.field->focused);
}

struct ScrollRig : Rig {
    // A 540-wide view at the top of the screen over 1800 units of content.
    ScrollRig() {
        platform::Object* view = Element("View", {270, 200}, {540, 300});
        scroll = view->AddComponent<ScrollRect>();
        platform::Object* c = engine->CreateObject("Content", view);
        content = c->AddComponent<platform::RectTransform>();
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        content->sizeDelta = {1800, 300};
        scroll->content = platform::MakeRef(content);
        scroll->onMove = [this](Vec2 p) { moves.push_back(p); };
    }
    Button* Card(int index, int& clicks) {
        return MakeButton(*this, "Card", {180.0f + 360.0f * static_cast<float>(index), 150}, clicks,
                          content->object());
    }
    ScrollRect* scroll;
    platform::RectTransform* content;
    std::vector<Vec2> moves;
};

TEST(UiScrollRect, FollowsTheFingerReportsEveryMoveAndClampsAtTheEnds) {
    ScrollRig rig;
    rig.scroll->inertia = false;
    rig.Down({400, 200});
    rig.Move({404, 200});  // below the drag threshold: nothing moves yet
    EXPECT_TRUE(rig.moves.empty());
    rig.Move({350, 210});
    rig.Move({300, 230});
    rig.Move({250, 230});
    ASSERT_EQ(rig.moves.size(), 3u);
    // Window pixels are canvas units here; positions pass through normalised touches.
    EXPECT_NEAR(rig.moves[0].x, -50, 1e-3);
    EXPECT_NEAR(rig.moves[1].x, -100, 1e-3);
    EXPECT_NEAR(rig.moves[2].x, -150, 1e-3);
    EXPECT_FLOAT_EQ(rig.content->anchoredPosition.y, 0) << "horizontal only";
    EXPECT_TRUE(rig.scroll->dragging);
    rig.Up({250, 230});
    EXPECT_FALSE(rig.scroll->dragging);

    // Dragged far right: the content's left edge stops at the view's.
    rig.Down({100, 200});
    rig.Move({500, 200});
    EXPECT_FLOAT_EQ(rig.content->anchoredPosition.x, 0);
    rig.Move({520, 200});  // already at the end: no move to report
    EXPECT_FLOAT_EQ(rig.moves.back().x, 0);
    const std::size_t reported = rig.moves.size();
    rig.Up({520, 200});
    EXPECT_EQ(rig.moves.size(), reported);

    // Dragged far left: its right edge stops at the view's right edge.
    rig.Down({530, 200});
    for (int x = 500; x >= 0; x -= 100) rig.Move({static_cast<float>(x), 200});
    rig.Up({0, 200});
    rig.Down({530, 200});
    for (int x = 500; x >= 0; x -= 100) rig.Move({static_cast<float>(x), 200});
    rig.Down({530, 200});  // ignored: that finger is already down
    rig.Up({0, 200});
    rig.Down({530, 200});
    for (int x = 500; x >= 0; x -= 100) rig.Move({static_cast<float>(x), 200});
    rig.Up({0, 200});
    EXPECT_FLOAT_EQ(rig.content->anchoredPosition.x, -(1800 - 540));
    EXPECT_FLOAT_EQ(rig.moves.back().x, -(1800 - 540));
}

TEST(UiScrollRect, GlidesAfterReleaseAndStopsAtTheEnd) {
    ScrollRig rig;
    rig.Down({500, 200});
    for (int x = 460; x >= 300; x -= 40) rig.Move({static_cast<float>(x), 200});
    rig.Up({260, 200});
    // The lift itself moves the content to the finger; the frame's glide follows at once.
    ASSERT_FALSE(rig.moves.empty());
    EXPECT_NEAR(rig.moves[rig.moves.size() - 2].x, -240, 1e-3);
    const float released = rig.content->anchoredPosition.x;
    EXPECT_LT(released, -240);
    EXPECT_LT(rig.scroll->velocity.x, -1000) << "40 units per frame is 2400 per second";
    rig.engine->RunFor(0.2);
    const float later = rig.content->anchoredPosition.x;
    EXPECT_LT(later, released - 50) << "keeps going after the finger left";
    rig.engine->RunFor(3);
    EXPECT_EQ(rig.scroll->velocity.x, 0) << "slowed down to a stop";
    EXPECT_LE(rig.content->anchoredPosition.x, later);
    EXPECT_GE(rig.content->anchoredPosition.x, -(1800 - 540));

    // A fast fling ends exactly at the end of the list.
    rig.Down({530, 200});
    rig.Move({400, 200});
    rig.Move({200, 200});
    rig.Move({0, 200});
    rig.Up({0, 200});
    rig.engine->RunFor(3);
    EXPECT_FLOAT_EQ(rig.content->anchoredPosition.x, -(1800 - 540));
    EXPECT_FLOAT_EQ(rig.moves.back().x, -(1800 - 540));
}

TEST(UiScrollRect, DragOverACardScrollsInsteadOfClicking) {
    ScrollRig rig;
    rig.scroll->inertia = false;
    int clicks = 0;
    rig.Card(0, clicks);  // canvas x 80..280, y 160..240
    rig.Card(1, clicks);
    rig.Down({180, 200});
    rig.Move({120, 200});
    rig.Up({120, 200});
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(rig.content->anchoredPosition.x, -60, 1e-3);
    rig.Tap({180, 200});  // card 0 still covers this point
    EXPECT_EQ(clicks, 1);
    // The part of a card outside the view takes no taps. With the view narrowed to 70..470
    // and the content at -100, card 1 spans 410..610.
    rig.scroll->object()->GetComponent<platform::RectTransform>()->sizeDelta.x = 400;
    rig.content->anchoredPosition.x = -100;
    rig.Tap({500, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(rig.ui.TouchOverInterface(*rig.engine, {500, 200}));
    rig.Tap({440, 200});
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(rig.ui.TouchOverInterface(*rig.engine, {80, 200})) << "the view itself blocks the arena";
}

}  // namespace
