// A button: a tap that begins and ends inside its RectTransform calls onClick (and plays the
// press sound). A non-interactive button ignores taps and is drawn dimmed. Keys and
// controllers reach it too (UiSystem): it takes the focus unless `focusable` is false, a
// screen's `focusFirst` button has it when the screen opens, and Escape presses the `cancel`
// button of the screen or dialog on top.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiActions.h"

namespace platform {

template <class T>
class Fields;

class Button : public Component {
  public:
    bool interactable = true;
    std::string clickSound = "PressButton";
    bool focusable = true;
    bool focusFirst = false;
    bool cancel = false;
    std::function<void()> onClick;
    /// Calls bound in scene data ("onClick"), run after onClick.
    std::vector<UiCall> onClickCalls;
    static void Reflect(Fields<Button>& f);
    /// Runs the click as a tap would (used by the interface system and by tests).
    void Click();
};

}  // namespace platform
