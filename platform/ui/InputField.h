// A one-line text input: tap to focus, type (capitals with shift), backspace deletes; the
// text is kept within characterLimit. onValueChanged runs on every change, onEndEdit when
// focus leaves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiActions.h"

namespace platform {

template <class T>
class Fields;
class Text;

class InputField : public Component {
  public:
    std::string text;
    std::string placeholder;
    int characterLimit = 16;
    bool interactable = true;
    Ref<Text> textComponent;  // the label that shows the text
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    /// Calls bound in scene data ("onValueChanged", "onEndEdit"); they receive the text.
    std::vector<UiCall> onValueChangedCalls;
    std::vector<UiCall> onEndEditCalls;
    static void Reflect(Fields<InputField>& f);

    bool focused = false;
    void Focus();
    void Blur();
    /// Applies typed text and backspaces (the interface system calls this each frame).
    void Type(const std::string& typed, int backspaces);
    /// Replaces the text (cut to characterLimit), updating the label; runs onValueChanged
    /// when it changed.
    void SetText(const std::string& value);
    /// Number of characters (not bytes) of the text.
    int Length() const;
    void Start() override;
    void OnDisable() override;
};

}  // namespace platform
