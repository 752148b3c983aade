/*
 * Turns the events an Input reports to its listener into script lines on a file or a caller's
 * stream.
 */
#include "platform/input/InputRecorder.h"

#include <ostream>

#include "platform/input/Input.h"
#include "platform/input/InputError.h"
#include "platform/input/InputScript.h"

namespace platform {

// file_ is declared before out_, so the stream exists when out_ takes its pointer.
InputRecorder::InputRecorder(const std::string& path)
    : file_(std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc)), out_(file_.get()) {
    if (!*file_) throw InputDataError(path + ": cannot open for writing an input script");
}

InputRecorder::InputRecorder(std::ostream& out) : out_(&out) {}

InputRecorder::~InputRecorder() { Detach(); }

void InputRecorder::Attach(Input& input) {
    // Releases the Input watched before, whose listener would otherwise still call this recorder.
    Detach();
    attached_ = &input;
    input.SetListener([this](const InputEvent& e) { Record(e); });
}

void InputRecorder::Detach() {
    if (attached_) attached_->SetListener(nullptr);
    attached_ = nullptr;
}

void InputRecorder::Record(const InputEvent& event) {
    *out_ << FormatInputEvent(TimedInputEvent{time_, event}) << '\n';
    out_->flush();
    ++written_;
}

bool InputRecorder::Good() const { return out_->good(); }

}  // namespace platform
