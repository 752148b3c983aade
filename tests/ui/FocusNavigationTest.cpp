// Keys and controllers move a focus over the buttons and text inputs a tap could reach, press
// them, and go back; the keys they use are taken from the frame, the others left to the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiRig.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiDrawList.h"

namespace {

using platform::Button;
using platform::InputEvent;
using platform::InputEventType;
using platform::InputField;
using platform::Object;
using platform::Vec2;
using uitest::Rig;

struct Keys {
    explicit Keys(Rig& r) : rig(r) {}
    // One frame in which the keys go down (and a second in which they come up).
    void Press(std::initializer_list<const char*> names) {
        std::vector<InputEvent> down, up;
        for (const char* n : names) {
            down.push_back(InputEvent::Key(InputEventType::KeyDown, n));
            up.push_back(InputEvent::Key(InputEventType::KeyUp, n));
        }
        Feed(down);
        pressedAfterUi.clear();
        for (const char* n : names)
            if (rig.input.KeyPressed(n)) pressedAfterUi.push_back(n);
        Feed(up);
    }
    void Feed(const std::vector<InputEvent>& events) {
        rig.input.EndFrame();
        for (const InputEvent& e : events) rig.input.Feed(e);
        rig.input.BeginFrame();
        rig.ui.Layout(*rig.engine, rig.width, rig.height);
        rig.ui.HandleInput(*rig.engine, rig.input);
        rig.engine->Tick(rig.engine->Config().frameStep);
    }
    std::string Focus() const {
        const Object* o = rig.ui.FocusedElement();
        return o ? o->name : "";
    }
    Rig& rig;
    std::vector<std::string> pressedAfterUi;  // the keys the game still saw as pressed
};

Button* MakeButton(Rig& rig, const char* name, Vec2 centre, std::vector<std::string>& clicks,
                   Object* parent = nullptr, Vec2 size = {160, 80}) {
    Object* o = rig.Element(name, centre, size, parent);
    o->AddComponent<platform::Image>();
    auto* b = o->AddComponent<Button>();
    b->onClick = [&clicks, name] { clicks.push_back(name); };
    return b;
}

// A menu of two rows and a lone button below:   A  B
//                                               C  D
//                                                 E (wide)
struct Grid {
    explicit Grid(Rig& rig) {
        a = MakeButton(rig, "A", {170, 300}, clicks);
        b = MakeButton(rig, "B", {370, 310}, clicks);  // a little lower: still A's row
        c = MakeButton(rig, "C", {170, 450}, clicks);
        d = MakeButton(rig, "D", {370, 450}, clicks);
        e = MakeButton(rig, "E", {270, 600}, clicks, nullptr, {400, 80});
    }
    std::vector<std::string> clicks;
    Button *a, *b, *c, *d, *e;
};

TEST(UiFocus, ArrowsMoveByPlaceTabByReadingOrderAndEnterPresses) {
    Rig rig;
    Grid g(rig);
    g.d->focusFirst = true;
    Keys k(rig);
    EXPECT_EQ(k.Focus(), "") << "no focus shows before a key";

    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "D") << "the first key shows the focus on the screen's first button";
    EXPECT_TRUE(k.pressedAfterUi.empty()) << "and the key is taken";
    struct Step {
        const char* key;
        const char* to;
    };
    const Step steps[] = {{"Up", "B"},    {"Up", "B"},    {"Left", "A"}, {"Down", "C"}, {"Down", "E"},
                          {"Right", "E"}, {"Up", "C"},    {"Tab", "D"},  {"Tab", "E"},  {"Tab", "A"},
                          {"Tab", "B"},   {"Right", "B"}, {"Down", "D"}};
    for (const Step& s : steps) {
        k.Press({s.key});
        EXPECT_EQ(k.Focus(), s.to) << "after " << s.key;
    }
    rig.input.Feed(InputEvent::Key(InputEventType::KeyDown, "Left Shift"));
    k.Press({"Tab"});
    EXPECT_EQ(k.Focus(), "C") << "Shift+Tab goes back";
    rig.input.Feed(InputEvent::Key(InputEventType::KeyUp, "Left Shift"));
    EXPECT_TRUE(g.clicks.empty());
    k.Press({"Return"});
    EXPECT_EQ(g.clicks, std::vector<std::string>{"C"});
    EXPECT_TRUE(k.pressedAfterUi.empty());

    // Non-interactive and non-focusable buttons are passed over.
    g.e->interactable = false;
    g.d->focusable = false;
    k.Press({"Right"});
    EXPECT_EQ(k.Focus(), "B") << "D takes no focus";
    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "B") << "E is dimmed, and C lies more to the side than below";

    // A tap hides the ring (and presses what it hits); the next key shows it again.
    rig.Tap({170, 300});
    EXPECT_EQ(k.Focus(), "");
    EXPECT_EQ(g.clicks, (std::vector<std::string>{"C", "A"}));
    k.Press({"Up"});
    EXPECT_EQ(k.Focus(), "B") << "where it was";
}

TEST(UiFocus, KeysAreLeftToTheGameWhereNothingTakesTheFocus) {
    Rig rig;
    std::vector<std::string> clicks;
    Button* pause = MakeButton(rig, "Pause", {270, 60}, clicks);
    pause->focusable = false;  // the battle's pause button: Escape and P pause already
    Keys k(rig);
    k.Press({"Up", "Space", "Return", "Tab", "Escape"});
    EXPECT_EQ(k.pressedAfterUi, (std::vector<std::string>{"Up", "Space", "Return", "Tab", "Escape"}));
    EXPECT_EQ(k.Focus(), "");
    EXPECT_TRUE(clicks.empty());

    // With a button to reach, the navigation keys are the menu's; the fire key stays the game's.
    MakeButton(rig, "Resume", {270, 480}, clicks)->cancel = true;
    k.Press({"Up", "Space"});
    EXPECT_EQ(k.pressedAfterUi, std::vector<std::string>{"Space"});
    k.Press({"Return"});
    EXPECT_EQ(clicks, std::vector<std::string>{"Resume"});
    k.Press({"Escape"});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Resume", "Resume"})) << "Escape presses the cancel button";
    EXPECT_TRUE(k.pressedAfterUi.empty()) << "so the game does not see the Escape too";
}

TEST(UiFocus, ADialogOnTopKeepsTheFocusAndEscapePressesItsCancelButton) {
    Rig rig;
    std::vector<std::string> clicks;
    MakeButton(rig, "Back", {100, 60}, clicks)->cancel = true;
    MakeButton(rig, "Buy", {270, 500}, clicks);
    Keys k(rig);
    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "Buy") << "a cancel button is not the first focus";

    // The dialog: a panel over the whole screen that blocks taps, with two buttons.
    Object* dialog = rig.Element("Dialog", {270, 480}, {540, 960});
    dialog->AddComponent<platform::Image>();
    Button* ok = MakeButton(rig, "Ok", {270, 300}, clicks, dialog);
    Button* close = MakeButton(rig, "Close", {270, 700}, clicks, dialog);
    close->cancel = true;
    ok->onClick = [&] {
        clicks.push_back("Ok");
        dialog->SetActive(false);
    };
    close->onClick = [&] {
        clicks.push_back("Close");
        dialog->SetActive(false);
    };
    k.Feed({});
    EXPECT_EQ(k.Focus(), "Ok") << "the focus moves into the dialog that opened over it";
    for (const char* key : {"Up", "Left", "Tab", "Tab"}) {
        k.Press({key});
        EXPECT_TRUE(k.Focus() == "Ok" || k.Focus() == "Close") << key << " left the dialog: " << k.Focus();
    }
    k.Press({"Escape"});
    EXPECT_EQ(clicks, std::vector<std::string>{"Close"}) << "the dialog's cancel, not the screen's Back";
    EXPECT_EQ(k.Focus(), "Buy") << "back on the screen once the dialog is gone";
    k.Press({"Escape"});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Close", "Back"}));
}

TEST(UiFocus, TheFocusReachesListEntriesOutOfViewAndScrollsThemIn) {
    Rig rig;
    std::vector<std::string> clicks;
    Object* view = rig.Element("View", {270, 480}, {540, 200});
    view->AddComponent<platform::Image>();
    Object* content = rig.Element("Content", {0, 0}, {1600, 200}, view);
    auto* crt = content->GetComponent<platform::RectTransform>();
    crt->pivot = {0, 0};
    auto* sr = view->AddComponent<platform::ScrollRect>();
    sr->content = platform::MakeRef(crt);
    for (int i = 0; i < 8; ++i) {
        static const char* names[] = {"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7"};
        MakeButton(rig, names[i], {100.0f + 200.0f * i, 100}, clicks, content);
    }
    Keys k(rig);
    k.Press({"Right"});
    EXPECT_EQ(k.Focus(), "I0");
    for (int i = 1; i < 8; ++i) k.Press({"Right"});
    EXPECT_EQ(k.Focus(), "I7") << "entries outside the view are reachable";
    const platform::UiRect r = rig.engine->FindObject("Canvas")
                                   ->Find("View/Content/I7")
                                   ->GetComponent<platform::RectTransform>()
                                   ->Rect();
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, 540.5f) << "the list scrolled the focused entry into view";
    k.Press({"Return"});
    EXPECT_EQ(clicks, std::vector<std::string>{"I7"});

    // The ring is drawn round the focused element, above everything else.
    const platform::UiDrawList list =
        platform::BuildDrawList(*rig.engine, {}, 0, false, rig.ui.FocusedElement());
    ASSERT_FALSE(list.items.empty());
    const platform::UiDrawItem& ring = list.items.back();
    EXPECT_EQ(ring.source, rig.ui.FocusedElement());
    EXPECT_GT(ring.border, 0);
    EXPECT_GT(ring.rect.w, r.w) << "round it, not on it";
}

TEST(UiFocus, ATextInputWithTheFocusTakesTheTypingUntilEnter) {
    Rig rig;
    std::vector<std::string> clicks;
    Object* o = rig.Element("Name", {270, 300}, {300, 60});
    auto* field = o->AddComponent<InputField>();
    std::string ended;
    field->onEndEdit = [&](const std::string& t) { ended = t; };
    MakeButton(rig, "Play", {270, 500}, clicks)->focusFirst = true;
    Keys k(rig);
    k.Press({"Tab"});
    EXPECT_EQ(k.Focus(), "Play");
    k.Press({"Up"});
    EXPECT_EQ(k.Focus(), "Name");
    EXPECT_TRUE(field->focused) << "the focus on a text input starts editing";
    k.Feed({InputEvent::Typed("Ada")});
    k.Press({"Return"});
    EXPECT_EQ(field->text, "Ada");
    EXPECT_EQ(ended, "Ada") << "Enter ends the editing";
    EXPECT_FALSE(field->focused);
    EXPECT_TRUE(clicks.empty()) << "and presses nothing else";
    k.Press({"Return"});
    EXPECT_TRUE(field->focused) << "Enter on it edits again";
    k.Press({"Down"});
    EXPECT_FALSE(field->focused) << "moving away ends the editing";
    EXPECT_EQ(k.Focus(), "Play");

    // A field a tap is editing is where the first key shows the focus.
    rig.Tap({270, 300});
    EXPECT_TRUE(field->focused);
    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "Name");
    EXPECT_TRUE(field->focused);
    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "Play");
    EXPECT_FALSE(field->focused);
}

TEST(UiFocus, AControllersMenuButtonsNavigateAndTakeTheFireKeySentWithThem) {
    Rig rig;
    std::vector<std::string> clicks;
    MakeButton(rig, "Back", {100, 60}, clicks)->cancel = true;
    MakeButton(rig, "One", {270, 400}, clicks);
    MakeButton(rig, "Two", {270, 600}, clicks);
    Keys k(rig);
    k.Press({"Pad2 Down"});
    EXPECT_EQ(k.Focus(), "One");
    k.Press({"Pad2 Down"});
    EXPECT_EQ(k.Focus(), "Two");
    k.Press({"Pad2", "Pad2 A"});  // what the controller sends for A
    EXPECT_EQ(clicks, std::vector<std::string>{"Two"});
    EXPECT_TRUE(k.pressedAfterUi.empty()) << "the seat does not fire with the same press";
    k.Press({"Pad2", "Pad2 B"});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Two", "Back"}));
    EXPECT_TRUE(k.pressedAfterUi.empty());
}

TEST(UiFocus, AScreenWaitingForAKeyGetsEveryKey) {
    Rig rig;
    std::vector<std::string> clicks;
    MakeButton(rig, "Seat1", {270, 400}, clicks);
    Object* owner = rig.Element("Settings", {0, 0}, {1, 1});
    platform::Component* capture = owner->GetComponent<platform::RectTransform>();
    Keys k(rig);
    rig.ui.CaptureKeys(capture);
    k.Press({"Down", "Return"});
    EXPECT_EQ(k.pressedAfterUi, (std::vector<std::string>{"Down", "Return"}));
    EXPECT_EQ(k.Focus(), "");
    owner->SetActive(false);  // the screen closed while it waited
    k.Press({"Down"});
    EXPECT_EQ(k.Focus(), "Seat1");
}

}  // namespace
