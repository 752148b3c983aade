#include "platform/ui/Button.h"

#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace platform {

void Button::Reflect(Fields<Button>& f) {
    f("interactable", &Button::interactable);
    f("clickSound", &Button::clickSound);
    f("focusable", &Button::focusable);
    f("focusFirst", &Button::focusFirst);
    f("cancel", &Button::cancel);
    f("onClick", &Button::onClickCalls);
}

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return;
    Sound::Play(engine(), clickSound);
    // The handlers may destroy or hide this button; keep what they need first.
    auto calls = onClickCalls;
    std::string who = "button \"" + object()->name + "\"";
    if (onClick) {
        auto fn = onClick;
        fn();
    }
    UiActions::Run(calls, "", who);
}

}  // namespace platform
