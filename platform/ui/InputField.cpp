/*
 * Edits one line of UTF-8 text, counting and cutting by character while storing bytes. Typed input
 * passes through Type into SetText, which applies the limit, refreshes the label and reports
 * changes; Blur reports the end of editing. In both, the code callback runs before the calls bound
 * in scene data.
 */
#include "platform/ui/InputField.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the others counts
// characters.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int CountChars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Removes the last character (a whole UTF-8 sequence).
void PopChar(std::string& s) {
    while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    // Removes the lead byte; for "é" (C3 A9) the loop has already dropped A9.
    if (!s.empty()) s.pop_back();
}

// The first n characters of s.
std::string CutChars(const std::string& s, int n) {
    std::size_t i = 0;
    int count = 0;
    while (i < s.size()) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            if (count == n) break;
            ++count;
        }
        ++i;
    }
    return s.substr(0, i);
}

}  // namespace

void InputField::Reflect(Fields<InputField>& f) {
    f("text", &InputField::text);
    f("placeholder", &InputField::placeholder);
    f("characterLimit", &InputField::characterLimit);
    f("interactable", &InputField::interactable);
    f("textComponent", &InputField::textComponent);
    f("onValueChanged", &InputField::onValueChangedCalls);
    f("onEndEdit", &InputField::onEndEditCalls);
}

int InputField::Length() const { return CountChars(text); }

void InputField::Start() {
    if (Text* label = textComponent.get()) label->text = text;
}

void InputField::OnDisable() { Blur(); }

void InputField::Focus() {
    if (!interactable || focused) return;
    for (InputField* other : engine().FindAll<InputField>(true))
        if (other != this && other->focused) other->Blur();
    focused = true;
}

void InputField::Blur() {
    if (!focused) return;
    // Cleared before the handlers run, so a Blur from inside one returns at once.
    focused = false;
    std::string who = "input field \"" + object()->name + "\"";
    // Copied first, because a handler may destroy this field or replace its callbacks.
    auto calls = onEndEditCalls;
    std::string value = text;
    if (onEndEdit) {
        auto fn = onEndEdit;
        fn(value);
    }
    UiActions::Run(calls, value, who);
}

void InputField::SetText(const std::string& value) {
    std::string next = characterLimit > 0 ? CutChars(value, characterLimit) : value;
    if (Text* label = textComponent.get()) label->text = next;
    // The label is refreshed even for equal text, but handlers run only on a change, so setting
    // the same text from a handler does not recurse.
    if (next == text) return;
    text = std::move(next);
    std::string who = "input field \"" + object()->name + "\"";
    auto calls = onValueChangedCalls;
    std::string copy = text;
    if (onValueChanged) {
        auto fn = onValueChanged;
        fn(copy);
    }
    UiActions::Run(calls, copy, who);
}

void InputField::Type(const std::string& typed, int backspaces) {
    if (!focused || !interactable) return;
    std::string next = text;
    // Backspaces apply before the typed text: "abc" with one backspace and "d" becomes "abd",
    // reported as a single change.
    for (int i = 0; i < backspaces && !next.empty(); ++i) PopChar(next);
    for (unsigned char c : typed) {
        if (c < 0x20 || c == 0x7F) continue;  // control characters never enter the text
        next.push_back(static_cast<char>(c));
    }
    SetText(next);
}

}  // namespace platform
