#pragma once
// Input scripts: one JSON object per line, each an event at a game time, e.g.
//   {"t":0.5,"type":"touch_down","id":0,"x":0.25,"y":0.75}
// Blank lines and lines starting with '#' are skipped. README.md in this
// folder lists every event type and field. Bad scripts throw InputDataError
// with file, line and field.

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvent.h"

namespace platform {

// `source` names the text in error messages (usually the file path).
std::vector<TimedInputEvent> ParseInputScript(std::string_view text, const std::string& source);
std::vector<TimedInputEvent> LoadInputScript(const std::string& path);

// One script line for the event, without the line break.
std::string FormatInputEvent(const TimedInputEvent& event);

// Script names of the event types ("touch_down", ...).
const char* InputEventTypeName(InputEventType type);

}  // namespace platform
